// The panic routine's small helpers: numbers, strings and the output.
#include "panic.h"

namespace panic {

// Helpers for the panic path that work on caller buffers and fixed storage. Out sends a message to
// handle 2 and into its own copy as two independent switches say, and addCopy adds to the copy
// alone; text past kcchCopy is dropped.
unsigned panicHex2(char *pszBuf, unsigned uValue, unsigned cMinDigits, bool fTerminate)
{
    unsigned cDigits;
    // The width is 1, 2, 4 or 8 digits, so 0x1ff with cMinDigits 1 gives "01ff". The buffer needs
    // one more byte with fTerminate.
    if (uValue <= 0xf && cMinDigits <= 1)
        cDigits = 1;
    else if (uValue <= 0xff && cMinDigits <= 2)
        cDigits = 2;
    else if (uValue <= 0xffff && cMinDigits <= 4)
        cDigits = 4;
    else
        cDigits = 8;
    for (unsigned i = 0; i < cDigits; i++)
        pszBuf[i] = "0123456789abcdef"[(uValue >> ((cDigits - 1 - i) * 4)) & 0xf];
    if (fTerminate)
        pszBuf[cDigits] = '\0';
    return cDigits;
}

unsigned panicStrLen(const char *psz)
{
    unsigned cch = 0;
    while (psz[cch])
        cch++;
    return cch;
}

int panicStrICmp(const char *psz1, const char *psz2)
{
    for (;; psz1++, psz2++) {
        // Unsigned bytes keep characters above 0x7f from sorting below the letters.
        unsigned ch1 = (unsigned char)*psz1, ch2 = (unsigned char)*psz2;
        if (ch1 >= 'A' && ch1 <= 'Z')
            ch1 += 'a' - 'A';
        if (ch2 >= 'A' && ch2 <= 'Z')
            ch2 += 'a' - 'A';
        if (ch1 != ch2)
            return ch1 < ch2 ? -1 : 1;
        if (!ch1)
            return 0;
    }
}

void Out::write(const char *pch, unsigned cch)
{
    if (!cch)
        return;
    if (m_fWrite) {
        ULONG cbWritten;
        DosWrite(2, (PVOID)pch, cch, &cbWritten);
    }
    if (m_fCollect)
        for (unsigned i = 0; i < cch && m_cchCopy < kcchCopy; i++)
            m_szCopy[m_cchCopy++] = pch[i];
}

void Out::addCopy(const char *psz)
{
    while (*psz && m_cchCopy < kcchCopy)
        m_szCopy[m_cchCopy++] = *psz++;
}

}  // namespace panic
