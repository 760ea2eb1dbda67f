// (stub: the module joins with its own change)
#pragma once

namespace sprite {}
