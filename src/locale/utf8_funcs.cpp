// The conversion set of UTF-8 code sets.  Wide characters are UCS-2: a
// sequence of any length up to six bytes is read, a value beyond 0xffff
// becomes 0xffff, and every 16-bit value is written in one to three bytes.
#include "mbstate.h"
#include <errno.h>

namespace {

using locale::stateOf;
using locale::Utf8State;

// The decoder stores at most 5 here (lead byte 0xfc and up), so a larger count than this in a
// state did not come from it.
constexpr unsigned kWantMax = 6;

void reset(Utf8State &st)
{
    st.ch = st.want = st.lbound = 0;
}

// The state is cleared before the error return, so the next call starts at a fresh character
// instead of going on with the broken one.
size_t fail(Utf8State &st, int iErrno)
{
    reset(st);
    errno = iErrno;
    return (size_t)-1;
}

// The bytes written for wc (one to three) into pch.
size_t encode(char *pch, unsigned wc)
{
    if (wc < 0x80) {
        pch[0] = (char)wc;
        return 1;
    }
    if (wc < 0x800) {
        pch[0] = (char)(0xc0 | wc >> 6);
        pch[1] = (char)(0x80 | (wc & 0x3f));
        return 2;
    }
    // 0x20ac becomes e2 82 ac. Surrogate units get no special treatment: each is written as three
    // bytes of its own.
    pch[0] = (char)(0xe0 | wc >> 12);
    pch[1] = (char)(0x80 | ((wc >> 6) & 0x3f));
    pch[2] = (char)(0x80 | (wc & 0x3f));
    return 3;
}

// Must agree with encode, because the counting pass of utf8Wcsnrtombs promises the sizes that
// encode then writes.
inline size_t encodedLength(unsigned wc)
{
    return wc < 0x80 ? 1 : wc < 0x800 ? 2 : 3;
}

// The well-formed two- and three-byte characters, read in place by the
// string conversions from the initial state; 0 for anything else, which
// goes to mbrtowc.
inline size_t quickDecode(const unsigned char *pb, size_t cb, unsigned &wc)
{
    unsigned b = pb[0];
    // Leads 0xc0 and 0xc1 are left out because they can only yield values below 0x80, which
    // utf8Mbrtowc rejects as over-long.
    if (b >= 0xc2 && b < 0xe0) {
        if (cb < 2 || (pb[1] & 0xc0) != 0x80)
            return 0;
        wc = (b & 0x1f) << 6 | (pb[1] & 0x3f);
        return 2;
    }
    if (b >= 0xe0 && b < 0xf0) {
        if (cb < 3 || (pb[1] & 0xc0) != 0x80 || (pb[2] & 0xc0) != 0x80)
            return 0;
        wc = (b & 0x0f) << 12 | (pb[1] & 0x3f) << 6 | (pb[2] & 0x3f);
        // e0 80 80 has the right shape but gives 0, so it goes to the slow path, which sets
        // EILSEQ.
        return wc >= 0x800 ? 3 : 0;
    }
    return 0;
}

int utf8Mbsinit(const mbstate_t *pState)
{
    return !pState || !stateOf<Utf8State>(pState).want;
}

size_t utf8Mbrtowc(wchar_t *pwc, const char *pch, size_t cb, mbstate_t *pState)
{
    Utf8State &st = stateOf<Utf8State>(pState);
    if (st.want > kWantMax)
        return fail(st, EINVAL);
    // A null pch reads a single 0 byte: the result is 0 from the initial state, but EILSEQ when a
    // character is pending, since 0 is no continuation byte.
    if (!pch) {
        pch = "";
        cb = 1;
        pwc = nullptr;
    }
    if (!cb)
        return (size_t)-2;
    const unsigned char *pb = (const unsigned char *)pch;
    unsigned ch = st.ch, want = st.want, lbound = st.lbound;
    size_t i = 0;
    if (!want) {
        unsigned b = pb[0];
        if (b < 0x80) {
            if (pwc)
                *pwc = (wchar_t)b;
            return b ? 1 : 0;
        }
        // The lead byte: the length, its value bits, the smallest value.
        if (b < 0xc0)
            return fail(st, EILSEQ);
        else if (b < 0xe0)
            want = 1, ch = b & 0x1f, lbound = 0x80;
        else if (b < 0xf0)
            want = 2, ch = b & 0x0f, lbound = 0x800;
        else if (b < 0xf8)
            want = 3, ch = b & 0x07, lbound = 0x10000;
        else if (b < 0xfc)
            want = 4, ch = b & 0x03, lbound = 0x200000;
        else
            want = 5, ch = b & 0x01, lbound = 0x4000000;
        i = 1;
    }
    // When a character is resumed, i starts at 0, so the result counts only the bytes of this
    // call. For e2 82 followed later by ac, the first call keeps ch 0x82 and want 1 and returns
    // -2; the second makes 0x20ac and returns 1.
    for (; want && i < cb; i++, want--) {
        unsigned b = pb[i];
        if ((b & 0xc0) != 0x80)
            return fail(st, EILSEQ);
        ch = ch << 6 | (b & 0x3f);
    }
    if (want) {
        st.ch = ch;
        st.want = want;
        st.lbound = lbound;
        return (size_t)-2;
    }
    // c1 81 decodes to 0x41, below the bound 0x80 set by its lead byte.
    if (ch < lbound)
        return fail(st, EILSEQ);       // an over-long form
    reset(st);
    wchar_t wc = (wchar_t)(ch > 0xffff ? 0xffff : ch);
    if (pwc)
        *pwc = wc;
    return wc ? i : 0;
}

size_t utf8Wcrtomb(char *pch, wchar_t wc, mbstate_t *pState)
{
    Utf8State &st = stateOf<Utf8State>(pState);
    if (st.want) {
        errno = EINVAL;
        return (size_t)-1;
    }
    if (!pch)
        return 1;
    return encode(pch, (unsigned short)wc);
}

size_t utf8Mbsnrtowcs(wchar_t *pwcDst, const char **ppszSrc, size_t cbSrc, size_t cwcDst, mbstate_t *pState)
{
    const unsigned char *pb = (const unsigned char *)*ppszSrc;
    Utf8State &st = stateOf<Utf8State>(pState);
    // A character left incomplete cannot go on with a plain byte.
    if (cbSrc && (!pwcDst || cwcDst) && st.want && (signed char)*pb > 0) {
        // The state and *ppszSrc stay untouched on this path, whereas a failure inside utf8Mbrtowc
        // resets the state.
        errno = EILSEQ;
        return (size_t)-1;
    }
    size_t cwc = 0;
    if (!pwcDst) {
        // Counting works on a copy, so the caller's state and source pointer are unchanged for the
        // converting call that follows.
        mbstate_t state = *pState;
        while (cbSrc) {
            if (!stateOf<Utf8State>(&state).want) {
                if (*pb < 0x80) {
                    if (!*pb)
                        return cwc;
                    pb++, cbSrc--, cwc++;
                    continue;
                }
                unsigned wc;
                if (size_t cb = quickDecode(pb, cbSrc, wc)) {
                    pb += cb, cbSrc -= cb, cwc++;
                    continue;
                }
            }
            size_t cb = utf8Mbrtowc(nullptr, (const char *)pb, cbSrc, &state);
            if (cb == (size_t)-1)
                return cb;
            // An incomplete character at the end of the input is not counted.
            if (cb == (size_t)-2 || !cb)
                return cwc;
            pb += cb, cbSrc -= cb, cwc++;
        }
        return cwc;
    }
    while (cwc < cwcDst && cbSrc) {
        if (!st.want) {
            if (*pb < 0x80) {
                pwcDst[cwc] = *pb;
                if (!*pb) {
                    *ppszSrc = nullptr;
                    // The terminator is stored but not counted, and the null source pointer tells
                    // the caller that the string ended.
                    return cwc;
                }
                pb++, cbSrc--, cwc++;
                continue;
            }
            unsigned wc;
            if (size_t cb = quickDecode(pb, cbSrc, wc)) {
                pwcDst[cwc] = (wchar_t)wc;
                pb += cb, cbSrc -= cb, cwc++;
                continue;
            }
        }
        size_t cb = utf8Mbrtowc(&pwcDst[cwc], (const char *)pb, cbSrc, pState);
        if (cb == (size_t)-1) {
            *ppszSrc = (const char *)pb;
            return cb;
        }
        // The bytes of the unfinished character are already held in *pState, so the source moves
        // past them; handing them in again would decode them twice.
        if (cb == (size_t)-2) {
            *ppszSrc = (const char *)(pb + cbSrc);
            return cwc;
        }
        if (!cb) {
            *ppszSrc = nullptr;
            return cwc;
        }
        pb += cb, cbSrc -= cb, cwc++;
    }
    *ppszSrc = (const char *)pb;
    return cwc;
}

size_t utf8Wcsnrtombs(char *pchDst, const wchar_t **ppwszSrc, size_t cwcSrc, size_t cbDst, mbstate_t *pState)
{
    if (stateOf<Utf8State>(pState).want) {
        errno = EINVAL;
        return (size_t)-1;
    }
    const unsigned short *pwc = (const unsigned short *)*ppwszSrc;
    size_t cbTotal = 0;
    if (!pchDst) {
        // The count leaves out the terminator and ignores cbDst, and the source pointer is not
        // moved.
        for (; cwcSrc && *pwc; cwcSrc--, pwc++)
            cbTotal += encodedLength(*pwc);
        return cbTotal;
    }
    for (; cwcSrc && cbDst; cwcSrc--, pwc++) {
        unsigned wc = *pwc;
        size_t cb;
        if (wc < 0x80) {
            *pchDst = (char)wc;
            if (!wc) {
                *ppwszSrc = nullptr;
                return cbTotal;
            }
            cb = 1;
        } else if (cbDst >= 3) {
            // With three bytes free encode cannot overrun, so it writes in place.
            cb = encode(pchDst, wc);
        } else {
            // Written only when it fits whole.
            char ach[3];
            cb = encode(ach, wc);
            // With 2 bytes left and 0x20ac to write, cb is 3 and the loop ends with pwc still on
            // that character, so a later call can begin with it.
            if (cb > cbDst)
                break;
            for (size_t i = 0; i < cb; i++)
                pchDst[i] = ach[i];
        }
        pchDst += cb, cbDst -= cb, cbTotal += cb;
    }
    *ppwszSrc = (const wchar_t *)pwc;
    return cbTotal;
}

}  // namespace

// The entries are matched by position, so their order must follow the fields of the structure.
extern "C" void __libc_localeFuncsUTF8(__libc_localeCTypeFuncs *pFuncs)
{
    *pFuncs = {utf8Mbsinit, utf8Mbrtowc, utf8Mbsnrtowcs, utf8Wcrtomb, utf8Wcsnrtombs};
}
