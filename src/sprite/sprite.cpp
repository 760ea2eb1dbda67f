#include "sprite/sprite.h"
