// Splitting the OS/2 command line into the arguments of the argument block.
#include "startup.h"

namespace {

// The marker of a parent of this toolchain that passes arguments split.
constexpr char kachMarker[8] = {0x7f, 'Z', 'a', 'r', 'v', 'o', 0x7f, 0};

constexpr unsigned char kfArg = 0x80;       // set in every flag byte
constexpr unsigned char kfQuoted = 0x01;    // the argument had a quoted section

// Writes the strings when it has a pool, and counts them either way.
struct Pool {
    char    *pch;
    char   **papsz;
    unsigned cb = 0;
    int      cArgs = 0;
    char    *pchFlag = nullptr;

    void begin(unsigned char fFlag)
    {
        if (pch) {
            pchFlag = pch + cb;
            *pchFlag = (char)fFlag;
            papsz[cArgs] = pch + cb + 1;
        }
        cb++;
    }
    void put(char ch)
    {
        if (pch)
            pch[cb] = ch;
        cb++;
    }
    void flag(unsigned char f)
    {
        if (pchFlag)
            *pchFlag = (char)(*pchFlag | f);
    }
    void end()
    {
        put('\0');
        cArgs++;
    }
};

bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

// One argument of an ordinary argument string; returns where scanning goes
// on (at the NUL when the line has ended).
const char *splitOne(const char *psz, Pool &pool)
{
    unsigned char fFlag = kfArg;
    char chQuote = 0;
    unsigned cchCopied = 0;
    pool.begin(fFlag);
    for (;;) {
        char ch = *psz;
        if (ch == '\0')
            break;
        if (!chQuote && isBlank(ch)) {
            psz++;
            break;
        }
        if (ch == '\\' && chQuote != '\'') {
            // A run of backslashes is taken as a whole.
            unsigned cBackslashes = 0;
            while (psz[cBackslashes] == '\\')
                cBackslashes++;
            const char *pszAfter = psz + cBackslashes;
            if (*pszAfter == '"') {
                for (unsigned i = 0; i < cBackslashes / 2; i++, cchCopied++)
                    pool.put('\\');
                if (cBackslashes & 1) {
                    pool.put('"');
                    cchCopied++;
                    psz = pszAfter + 1;
                } else
                    psz = pszAfter;
            } else {
                for (unsigned i = 0; i < cBackslashes; i++, cchCopied++)
                    pool.put('\\');
                psz = pszAfter;
            }
            continue;
        }
        if (chQuote && ch == chQuote) {
            chQuote = 0;
            psz++;
            continue;
        }
        if (!chQuote && (ch == '"' || (ch == '\'' && (cchCopied == 0 || (fFlag & kfQuoted))))) {
            chQuote = ch;
            fFlag |= kfQuoted;
            pool.flag(kfQuoted);
            psz++;
            continue;
        }
        pool.put(ch);
        cchCopied++;
        psz++;
    }
    pool.end();
    return psz;
}

bool hasMarker(const char *psz)
{
    for (unsigned i = 0; i < sizeof(kachMarker); i++)
        if (psz[i] != kachMarker[i])
            return false;
    return true;
}

}  // namespace

// The number of arguments found by the last parse.
constinit int __libc_gcStartupArgs = 0;

// Splits the command line (program name, then the argument string).  With
// argv and pchPool NULL it only counts.  Returns the byte count of the
// strings (flag bytes, texts and NULs) and leaves the argument count in
// __libc_gcStartupArgs.
unsigned parse_args(const char *pszCmd, char **argv, char *pchPool)
{
    Pool pool{pchPool, argv};
    // argv[0]: the program name as it stands.
    pool.begin(kfArg);
    const char *psz = pszCmd;
    while (*psz)
        pool.put(*psz++);
    pool.end();
    psz++;

    if (hasMarker(psz)) {
        // Arguments already split by the parent: flag byte, text, NUL each.
        const unsigned char *pb = (const unsigned char *)psz + sizeof(kachMarker);
        while (*pb) {
            pool.begin(*pb++);
            while (*pb)
                pool.put((char)*pb++);
            pb++;
            pool.end();
        }
    } else {
        for (;;) {
            while (isBlank(*psz))
                psz++;
            if (!*psz)
                break;
            psz = splitOne(psz, pool);
        }
    }
    __libc_gcStartupArgs = pool.cArgs;
    return pool.cb;
}

extern "C" int _sys_init_environ(const char *pchEnv)
{
    unsigned c = 0;
    if (pchEnv)
        for (const char *psz = pchEnv; *psz; psz += __libc_startup_strlen(psz) + 1)
            for (const char *pch = psz; *pch; pch++)
                if (*pch == '=') {
                    c++;
                    break;
                }
    char **papsz = (char **)_hmalloc((c + 1) * sizeof(char *));
    if (!papsz)
        return -1;
    unsigned i = 0;
    if (pchEnv)
        for (const char *psz = pchEnv; *psz; psz += __libc_startup_strlen(psz) + 1)
            for (const char *pch = psz; *pch; pch++)
                if (*pch == '=') {
                    papsz[i++] = (char *)psz;
                    break;
                }
    papsz[i] = nullptr;
    _org_environ = _std_environ = papsz;
    return 0;
}
