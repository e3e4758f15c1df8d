// Private header of the string and memory primitives.
//
// The primitives are the library's innermost loops: gcc must never turn one
// of their loops back into a call of the function being defined, so loop
// pattern recognition is off for every file of this area.
#pragma once
#pragma GCC optimize("no-tree-loop-distribute-patterns")

#include "libc.h"
#include "str_types.h"

namespace str {

// Processor features the primitives choose their loops by.  Read once, on
// the first call that asks, and cached (the race is harmless: every thread
// computes the same value).
enum : unsigned {
    kCpuKnown = 0x01,   // the word has been filled
    kCpuSse2  = 0x02,   // 16-byte vector loops
    kCpuErms  = 0x04,   // fast rep movsb / rep stosb
    kCpuMmx   = 0x08,
    kCpuSse   = 0x10,   // prefetchnta, movntq, sfence
    kCpuSsse3 = 0x20,   // palignr
};
extern "C" __attribute__((visibility("hidden"))) unsigned __libc_str_gfCpu;
unsigned cpuDetect();
static inline unsigned cpu()
{
    unsigned f = __atomic_load_n(&__libc_str_gfCpu, __ATOMIC_RELAXED);
    if (__builtin_expect(f == 0, 0))
        f = cpuDetect();
    return f;
}

// The exported primitives that have a vector version are bound once, when
// the loader resolves them, to the version this processor runs, so that a
// call pays no test of the processor (the processor is asked once: cpuid
// is slow where a hypervisor answers it).  STR_RESOLVE(name, sse2, generic)
// defines name's resolver; name is then declared with STR_BOUND(name).
#define STR_RESOLVE(name, sse2, generic)                                        \
    extern "C" {                                                                \
    static __typeof__(name) *name##_resolve()                                   \
    {                                                                           \
        return (::str::cpu() & ::str::kCpuSse2) ? sse2 : generic;                \
    }                                                                           \
    }
// STR_RESOLVE_ERMS adds a version for processors with fast string moves.
#define STR_RESOLVE_ERMS(name, erms, sse2, generic)                             \
    extern "C" {                                                                \
    static __typeof__(name) *name##_resolve()                                   \
    {                                                                           \
        unsigned f = ::str::cpu();                                              \
        if (!(f & ::str::kCpuSse2))                                             \
            return generic;                                                     \
        return (f & ::str::kCpuErms) ? erms : sse2;                             \
    }                                                                           \
    }
#define STR_BOUND(name) __attribute__((ifunc(#name "_resolve")))

// The SSE2 versions in the assembly files (copy_sse2.S, fill_sse2.S,
// compare_sse2.S, scan_sse2.S).
extern "C" {
__attribute__((visibility("hidden"))) void *__libc_str_memcpySse2(void *pvDst, const void *pvSrc, size_t cb);
__attribute__((visibility("hidden"))) void *__libc_str_memcpyErms(void *pvDst, const void *pvSrc, size_t cb);
__attribute__((visibility("hidden"))) void *__libc_str_memmoveSse2(void *pvDst, const void *pvSrc, size_t cb);
__attribute__((visibility("hidden"))) void *__libc_str_memmoveErms(void *pvDst, const void *pvSrc, size_t cb);
__attribute__((visibility("hidden"))) void *__libc_str_memmoveSsse3(void *pvDst, const void *pvSrc, size_t cb);
__attribute__((visibility("hidden"))) void *__libc_str_memmoveSsse3Erms(void *pvDst, const void *pvSrc, size_t cb);
__attribute__((visibility("hidden"))) void *__libc_str_memsetSse2(void *pv, int ch, size_t cb);
__attribute__((visibility("hidden"))) void *__libc_str_memsetErms(void *pv, int ch, size_t cb);
__attribute__((visibility("hidden"))) int __libc_str_memcmpSse2(const void *pv1, const void *pv2, size_t cb);
__attribute__((visibility("hidden"))) int __libc_str_strcmpSse2(const char *psz1, const char *psz2);
__attribute__((visibility("hidden"))) int __libc_str_strcmpFrom(const char *psz1, const char *psz2);
__attribute__((visibility("hidden"))) int __libc_str_strcmpAfter64(const char *psz1, const char *psz2);
__attribute__((visibility("hidden"))) size_t __libc_str_strlenSse2(const char *psz);
__attribute__((visibility("hidden"))) char *__libc_str_strchrSse2(const char *psz, int ch);
__attribute__((visibility("hidden"))) char *__libc_str_strchrnulSse2(const char *psz, int ch);
__attribute__((visibility("hidden"))) void *__libc_str_memchrSse2(const void *pv, int ch, size_t cb);
}


// Word helpers of the generic (pre-SSE2) loops.
constexpr uint32_t kOnes  = 0x01010101u;
constexpr uint32_t kHighs = 0x80808080u;
typedef uint32_t __attribute__((may_alias)) AliasU32;
static inline bool hasZeroByte(uint32_t u) { return ((u - kOnes) & ~u & kHighs) != 0; }
static inline uint32_t unalignedLoad32(const void *pv)
{
    uint32_t u;
    __builtin_memcpy(&u, pv, 4);
    return u;
}

}  // namespace str

// Exported entry points that other files of the area call.
extern "C" {
void *_std_memcpy(void *pvDst, const void *pvSrc, size_t cb);
void *_std_memmove(void *pvDst, const void *pvSrc, size_t cb);
void *_std_memset(void *pvDst, int ch, size_t cb);
int   _std_memcmp(const void *pv1, const void *pv2, size_t cb);
void *_std_memchr(const void *pv, int ch, size_t cb);
size_t _std_strlen(const char *psz);
size_t __strnlen(const char *psz, size_t cchMax);
char *__strchrnul(const char *psz, int ch);
char *_std_strchr(const char *psz, int ch);
int   _std_strnicmp(const char *psz1, const char *psz2, size_t cch);
int   _std_strcmp(const char *psz1, const char *psz2);
int   _std_strncmp(const char *psz1, const char *psz2, size_t cch);
}
