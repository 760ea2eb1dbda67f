#include "delay/delay.h"
