// Planted behind the display door (door_planted.cmake puts it in
// src/host/kit/ of a copy of the tree): a relative path to a private header.
#pragma once

#include "../../platform/internal.h"
