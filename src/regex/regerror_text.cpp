// The texts of the regular-expression error codes: one block of
// NUL-terminated strings and the offset of each, as callers read them.
#include "regex_internal.h"

#include <string.h>

// Maps an error code to its message and copies what fits into the caller's buffer. One macro feeds
// both the constexpr copy, from which the offsets are computed at compile time, and the exported
// block, so the offsets hold for both. The code is the index, so the texts must stay in numeric
// order of the codes.
#define RE_ERROR_TEXTS                        \
    "Success\0"                               \
    "No match\0"                              \
    "Invalid regular expression\0"            \
    "Invalid collation character\0"           \
    "Invalid character class name\0"          \
    "Trailing backslash\0"                    \
    "Invalid back reference\0"                \
    "Unmatched [ or [^\0"                     \
    "Unmatched ( or \\(\0"                    \
    "Unmatched \\{\0"                         \
    "Invalid content of \\{\\}\0"             \
    "Invalid range end\0"                     \
    "Memory exhausted\0"                      \
    "Invalid preceding regular expression\0"  \
    "Premature end of regular expression\0"   \
    "Regular expression too big\0"            \
    "Unmatched ) or \\)"

namespace {

constexpr char kTexts[] = RE_ERROR_TEXTS;
constexpr int kCodes = 17;

struct Offsets {
    size_t a[kCodes];
    constexpr Offsets() : a(), end(0)
    {
        size_t off = 0;
        for (int i = 0; i < kCodes; i++) {
            // "Success" takes 7 bytes and a NUL, so the second text starts at 8 and the third,
            // after "No match", at 17.
            a[i] = off;
            while (kTexts[off] != '\0')
                off++;
            off++;
        }
        end = off;
    }
    size_t end;
};

constexpr Offsets kOffsets;
// The last text has no written NUL because the literal adds its own; an extra text or NUL would
// leave end short of the array size.
static_assert(kOffsets.end == sizeof(kTexts), "every code has one text");

// A code outside the table is a caller's mistake, not a reason to end the
// process: it gets a text of its own.
constexpr char kUnknown[] = "Unknown error";

}  // namespace

extern "C" {
constinit const char __re_error_msgid[] = RE_ERROR_TEXTS;
constinit const size_t __re_error_msgid_idx[kCodes] = {
    kOffsets.a[0],  kOffsets.a[1],  kOffsets.a[2],  kOffsets.a[3],  kOffsets.a[4],  kOffsets.a[5],
    kOffsets.a[6],  kOffsets.a[7],  kOffsets.a[8],  kOffsets.a[9],  kOffsets.a[10], kOffsets.a[11],
    kOffsets.a[12], kOffsets.a[13], kOffsets.a[14], kOffsets.a[15], kOffsets.a[16]};
}

size_t re_error_text(int errcode, char *errbuf, size_t errbuf_size)
{
    // Codes 0 to 16 index the table; negative ones and those from 17 up get kUnknown.
    const char *msg = errcode >= 0 && errcode < kCodes ? __re_error_msgid + __re_error_msgid_idx[errcode]
                                                       : kUnknown;
    size_t cb = strlen(msg) + 1;
    if (errbuf_size != 0 && errbuf != nullptr) {
        if (cb > errbuf_size) {
            // With a size of 4, "No match" is cut to "No " and a NUL.
            memcpy(errbuf, msg, errbuf_size - 1);
            errbuf[errbuf_size - 1] = '\0';
        } else {
            memcpy(errbuf, msg, cb);
        }
    }
    // The full size is returned even after a cut or without a buffer, so a caller can ask first
    // and allocate afterwards.
    return cb;
}
