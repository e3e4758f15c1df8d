// Hexadecimal floating-point text and the hexadecimal payload of NaNs.
#include "d2a.h"

extern "C" {

// 16 + the value of each hexadecimal digit, 0 for every other byte; built
// at compile time, so that no thread ever fills it while another reads.
constinit unsigned char __hexdig_D2A[256] = {
#define D2A_HEX(v) (unsigned char)(16 + (v))
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    D2A_HEX(0), D2A_HEX(1), D2A_HEX(2), D2A_HEX(3), D2A_HEX(4), D2A_HEX(5), D2A_HEX(6), D2A_HEX(7),
    D2A_HEX(8), D2A_HEX(9), 0, 0, 0, 0, 0, 0,
    0, D2A_HEX(10), D2A_HEX(11), D2A_HEX(12), D2A_HEX(13), D2A_HEX(14), D2A_HEX(15), 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, D2A_HEX(10), D2A_HEX(11), D2A_HEX(12), D2A_HEX(13), D2A_HEX(14), D2A_HEX(15), 0,
#undef D2A_HEX
};

void __hexdig_init_D2A(void)
{
    // Writes only what differs, so that it never races with readers.
    static const char s_achDigits[] = "0123456789abcdefABCDEF";
    for (int i = 0; s_achDigits[i]; i++) {
        int c = (unsigned char)s_achDigits[i];
        int v = i < 16 ? i : i - 6;
        if (__hexdig_D2A[c] != 16 + v)
            __hexdig_D2A[c] = (unsigned char)(16 + v);
    }
}

}  // extern "C"

namespace d2a {

namespace {

inline int hexValue(char c)
{
    int h = __hexdig_D2A[(unsigned char)c];
    return h ? h - 16 : -1;
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Shifts the words iLow..iTop of one digit group right, so that a last word
// holding only cDigits digits joins the group's value without a gap.
void alignGroup(ULong *x, int iLow, int iTop, int cDigits)
{
    if (cDigits >= 8 || iLow >= iTop)
        return;
    int nUp = 4 * cDigits, nDown = 32 - nUp;
    for (int j = iLow; j < iTop; j++) {
        x[j] |= x[j + 1] << nUp;
        x[j + 1] >>= nDown;
    }
}

}  // namespace

// The payload between '(' and ')': pch points just after the '('.  Digit
// groups separated by bytes up to 32 each start a word of their own; the
// first digits fill the words from the most significant end, later ones
// are ignored.  Returns kNaNbits with *ppchClose just after the ')' (NULL
// when a NUL came first), or kNaN for anything else.
int nanPayload(const char *pch, int nbits, ULong *x, const char **ppchClose)
{
    const int nw = wordsOf(nbits);
    for (int i = 0; i < nw; i++)
        x[i] = 0;
    *ppchClose = nullptr;
    int iw = nw - 1, iGroupTop = nw - 1, cInWord = 0;
    bool fAnyDigit = false, fGroup = false, fNewWord = false, fFull = false;
    for (;; pch++) {
        unsigned c = (unsigned char)*pch;
        if (!c)
            break;
        int h = hexValue((char)c);
        if (h >= 0) {
            fAnyDigit = true;
            if (fFull)
                continue;
            if (fNewWord || cInWord == 8) {
                if (iw == 0) {
                    fFull = true;
                    continue;
                }
                iw--;
                cInWord = 0;
                if (fNewWord)
                    iGroupTop = iw;
                fNewWord = false;
            }
            x[iw] = (x[iw] << 4) | (ULong)h;
            cInWord++;
            fGroup = true;
        } else if (c <= ' ') {
            if (fGroup) {
                alignGroup(x, iw, iGroupTop, cInWord);
                fGroup = false;
                fNewWord = true;
            }
        } else if (c == ')' && fAnyDigit) {
            *ppchClose = pch + 1;
            break;
        } else {
            for (int i = 0; i < nw; i++)
                x[i] = 0;
            return kNaN;
        }
    }
    if (!fAnyDigit)
        return kNaN;
    if (fGroup)
        alignGroup(x, iw, iGroupTop, cInWord);
    if (iw > 0) {
        for (int j = iw; j < nw; j++)
            x[j - iw] = x[j];
        for (int j = nw - iw; j < nw; j++)
            x[j] = 0;
    }
    if (nbits & 31)
        x[nw - 1] &= 0xffffffffu >> (32 - (nbits & 31));
    for (int i = nw - 1;; i--) {
        if (x[i])
            break;
        if (i == 0) {
            x[0] = 1;
            break;
        }
    }
    return kNaNbits;
}

int scanNaN(const char **ppsz, int nbits, ULong *x)
{
    const char *p = *ppsz;
    if (*p != '(') {
        for (int i = 0; i < wordsOf(nbits); i++)
            x[i] = 0;
        return kNaN;
    }
    const char *pClose;
    int code = nanPayload(p + 1, nbits, x, &pClose);
    if (code == kNaNbits) {
        if (pClose)
            *ppsz = pClose;
        return code;
    }
    // Any other sequence of letters, digits and underscores in parentheses
    // belongs to the NaN too, as in ISO C; it carries no payload here.
    const char *q = p + 1;
    while ((*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z') || isDigit(*q) || *q == '_')
        q++;
    if (*q == ')')
        *ppsz = q + 1;
    return kNaN;
}

}  // namespace d2a

using namespace d2a;

extern "C" {

int __hexnan_D2A(const char **sp, FPI *fpi, ULong *x)
{
    const char *pClose;
    int code = nanPayload(*sp + 1, fpi->nbits, x, &pClose);
    if (code == kNaNbits && pClose)
        *sp = pClose;
    return code;
}

int __gethex_D2A(const char **sp, FPI *fpi, long *exp, Bigint **bp, int sign)
{
    *bp = nullptr;
    const char *s0 = *sp, *s = s0 + 2;
    const char chRadix = radixChar();
    bool fDigit = false;
    while (*s == '0') {
        s++;
        fDigit = true;
    }
    const char *pFirst = nullptr;
    unsigned cInt = 0, cFrac = 0, cLeadFrac = 0;
    for (; hexValue(*s) >= 0; s++) {
        if (!pFirst)
            pFirst = s;
        cInt++;
    }
    if (cInt)
        fDigit = true;
    if (*s == chRadix && (fDigit || hexValue(s[1]) >= 0)) {
        s++;
        if (!cInt)
            for (; *s == '0'; s++) {
                cLeadFrac++;
                fDigit = true;
            }
        for (; hexValue(*s) >= 0; s++) {
            if (!pFirst)
                pFirst = s;
            cFrac++;
            fDigit = true;
        }
    }
    if (!fDigit) {
        // "0x" with nothing after it is the digit 0.
        *sp = s0 + 1;
        *exp = 0;
        return kZero;
    }
    long long llExp = 0;
    if (*s == 'p' || *s == 'P')
        s = scanExponent(s, &llExp);
    *sp = s;
    *exp = 0;
    if (!pFirst)
        return kZero;

    // The significant digits without trailing zeros; only the first few
    // matter exactly, the rest only in whether any of them is set.
    const unsigned nAll = cInt + cFrac;
    auto digitAt = [&](unsigned i) { return hexValue(pFirst[i < cInt || !cInt ? i : i + 1]); };
    unsigned nSig = nAll;
    while (nSig > 1 && digitAt(nSig - 1) == 0)
        nSig--;
    const unsigned nKeep0 = (unsigned)(fpi->nbits + 2 + 3) / 4 + 1;
    unsigned nKeep = nSig < nKeep0 ? nSig : nKeep0;
    bool fRest = nSig > nKeep;
    Bigint *m = __i2b_D2A(0);
    for (unsigned i = 0; i < nKeep && m; i++)
        m = __multadd_D2A(m, 16, digitAt(i));
    if (!m) {
        *sp = s0;
        errno = ENOMEM;
        return kNoNumber;
    }
    long long e = llExp + 4 * ((long long)nAll - nKeep) - 4 * ((long long)cFrac + cLeadFrac);

    const FPI &f = *fpi;
    Round rule = magnitudeRule(f.rounding, sign);
    const int nw = wordsOf(f.nbits);
    int k = 0;
    while ((1 << k) < nw)
        k++;
    Bigint *b = __Balloc_D2A(k);
    if (!b) {
        __Bfree_D2A(m);
        *sp = s0;
        errno = ENOMEM;
        return kNoNumber;
    }
    long eRes;
    int code;
    long long t = e + bitLength(m) - 1;
    if (t >= (long long)f.emax + f.nbits) {
        __Bfree_D2A(m);
        code = overflowResult(f, rule, &eRes, b->x);
    } else if (t < (long long)f.emin - 1) {
        __Bfree_D2A(m);
        code = underflowResult(f, rule, &eRes, b->x);
    } else
        code = roundBinary(m, (long)e, fRest, f, rule, &eRes, b->x);
    if (code < 0) {
        __Bfree_D2A(b);
        *sp = s0;
        errno = ENOMEM;
        return kNoNumber;
    }
    *exp = eRes;
    int kind = code & kRetmask;
    if (kind == kZero || kind == kInfinite)
        __Bfree_D2A(b);
    else {
        b->wds = nw;
        while (b->wds > 1 && !b->x[b->wds - 1])
            b->wds--;
        *bp = b;
    }
    return code;
}

}  // extern "C"
