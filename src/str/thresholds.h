// Sizes the primitives choose their paths by, shared by the C++ and the
// assembly files of the area (so only macros).
#pragma once

// From this many bytes on a copy or fill between areas that lie apart is
// left to the string instructions when the processor says they are fast.
#define STR_CB_REP_THRESHOLD 2048
