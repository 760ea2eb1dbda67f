#include "mouse/mouse.h"
