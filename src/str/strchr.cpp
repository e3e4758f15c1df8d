// strchr, index, strchrnul, strrchr and rindex.
//
// The SSE2 versions of strchr and strchrnul are those of scan_sse2.S; the
// word loops here serve processors without SSE2.
#include "str.h"

using namespace str;

namespace {

// Stops at the first ch or at the terminator, whichever comes first, so the result is never null
// and callers must look at the byte there.
const char *findOrEndWords(const char *psz, char ch)
{
    const char *p = psz;
    // Single bytes up to a 4-byte boundary: an aligned word lies within one page, so reading a few
    // bytes past the terminator cannot fault.
    for (; (uintptr_t)p & 3; p++)
        if (*p == ch || !*p)
            return p;
    uint32_t uPattern = (uint8_t)ch * kOnes;
    for (;; p += 4) {
        uint32_t u = *(const AliasU32 *)p;
        // The XOR turns bytes equal to ch into zero, so one zero-byte test serves both cases.
        if (hasZeroByte(u) || hasZeroByte(u ^ uPattern))
            break;
    }
    while (*p != ch && *p)
        p++;
    return p;
}

inline const char *findOrEnd(const char *psz, int ch)
{
    return (cpu() & kCpuSse2) ? __libc_str_strchrnulSse2(psz, ch) : findOrEndWords(psz, (char)ch);
}

char *strchrWords(const char *psz, int ch)
{
    const char *p = findOrEndWords(psz, (char)ch);
    return *p == (char)ch ? (char *)p : nullptr;
}

char *strchrnulWords(const char *psz, int ch)
{
    return (char *)findOrEndWords(psz, (char)ch);
}

}  // namespace

STR_RESOLVE(_std_strchr, __libc_str_strchrSse2, strchrWords)
STR_RESOLVE(__strchrnul, __libc_str_strchrnulSse2, strchrnulWords)

extern "C" {

char *_std_strchr(const char *psz, int ch) STR_BOUND(_std_strchr);
char *__strchrnul(const char *psz, int ch) STR_BOUND(__strchrnul);

char *_std_index(const char *psz, int ch)
{
    return _std_strchr(psz, ch);
}

char *_std_strrchr(const char *psz, int ch)
{
    const char *pLast = nullptr;
    for (;;) {
        const char *p = findOrEnd(psz, ch);
        // Tested before the end check, so that a ch of 0 yields the terminator's address.
        if (*p == (char)ch)
            pLast = p;
        if (!*p)
            return (char *)pLast;
        psz = p + 1;
    }
}

char *_std_rindex(const char *psz, int ch)
{
    return _std_strrchr(psz, ch);
}

}  // extern "C"
