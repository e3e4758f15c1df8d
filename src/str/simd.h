// 16-byte vector helpers for the SSE2 loops, on gcc's vector extensions
// (functions using them carry the sse2 target attribute).
#pragma once

#include "str_types.h"

namespace str::simd {

typedef char     V16  __attribute__((vector_size(16)));
typedef char     V16U __attribute__((vector_size(16), aligned(1)));

#define STR_SSE2 __attribute__((target("sse2")))

STR_SSE2 static inline V16 load(const void *pv) { return *(const V16 *)pv; }
STR_SSE2 static inline V16 loadu(const void *pv) { return *(const V16U *)pv; }
STR_SSE2 static inline void store(void *pv, V16 v) { *(V16 *)pv = v; }
STR_SSE2 static inline void storeu(void *pv, V16 v) { *(V16U *)pv = v; }
STR_SSE2 static inline V16 splat(char ch) { return V16{} + ch; }
// One bit per byte: bit i set when byte i of v has its top bit set.
STR_SSE2 static inline unsigned mask(V16 v) { return (unsigned)__builtin_ia32_pmovmskb128(v); }
STR_SSE2 static inline unsigned maskEq(V16 a, V16 b) { return mask(a == b); }
STR_SSE2 static inline V16 minu(V16 a, V16 b) { return (V16)__builtin_ia32_pminub128((V16)a, (V16)b); }

}  // namespace str::simd
