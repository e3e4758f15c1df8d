// The strict high-memory mode (knob strict.highmem): services that are
// 16-bit code underneath on OS/2 refuse arguments at or above 512 MB, so a
// caller that forgot to copy one below the line fails here as it would
// there instead of working by luck.
#pragma once

#include "layer.h"

namespace layer {

inline bool strictHigh(const volatile void *pv)
{
    return knobs().fStrictHighMem && uintptr_t(pv) >= kLine512MB;
}

template <typename... T>
inline bool strictHigh(const volatile void *pv, T... rest)
{
    return strictHigh(pv) || strictHigh(rest...);
}

}  // namespace layer
