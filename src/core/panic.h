// The panic routine: what its files share.  Nothing here allocates or
// locks: a panic may come from inside a lock or with a corrupt heap.
#pragma once

#include "startup.h"

namespace panic {

// Hexadecimal in the shortest of 1, 2, 4 or 8 digits that holds the value
// and is not below cMinDigits; the number of digits written.
unsigned panicHex2(char *pszBuf, unsigned uValue, unsigned cMinDigits, bool fTerminate);
inline unsigned panicHex(char *pszBuf, unsigned uValue, unsigned cMinDigits)
{
    return panicHex2(pszBuf, uValue, cMinDigits, true);
}
unsigned panicStrLen(const char *psz);
int panicStrICmp(const char *psz1, const char *psz2);

// Standard error in small pieces, and the copy of the message that the
// exception-report module gets.
class Out {
public:
    static constexpr unsigned kcchCopy = 79;

    explicit Out(bool fWrite) : m_fWrite(fWrite) {}
    void write(const char *pch, unsigned cch);
    void str(const char *psz) { write(psz, panicStrLen(psz)); }
    void hex(unsigned uValue, unsigned cMinDigits)
    {
        char sz[12];
        write(sz, panicHex2(sz, uValue, cMinDigits, false));
    }
    // Pieces from here on also go into the copy.
    void collect(bool fCollect) { m_fCollect = fCollect; }
    // Into the copy only.
    void addCopy(const char *psz);
    const char *copy() const { return m_szCopy; }

private:
    bool     m_fWrite;
    bool     m_fCollect = false;
    unsigned m_cchCopy = 0;
    char     m_szCopy[kcchCopy + 1] = {};
};

// The exception-report module's entries, when it is there.
typedef APIRET (*PFNSETOPTIONS)(PCSZ pszOptions, PCSZ pszTitle);
struct Report {
    PFNSETOPTIONS pfnSetOptions;
    ERR           pfnHandler;
};
bool reportLoad(Report &rep);
// Lets the module write its report and moves the report into the log
// directory.  pvCtx and fFlags as the panic got them.
void reportWrite(const Report &rep, unsigned fFlags, void *pvCtx, const char *pszTitle, PPIB ppib, PTIB ptib,
                 bool fQuiet);

}  // namespace panic
