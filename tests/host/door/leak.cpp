// Planted: reaches the private header only through leak.h.
#include "leak.h"
