// The predecessor runtime's directory search, one per thread: its result
// record and its two calls (include/io.h).
#pragma once

#include <io.h>
