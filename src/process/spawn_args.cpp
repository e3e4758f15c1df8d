// The command lines of spawn: the pre-split area for programs of this
// toolchain, the standard quoting (double quotes and backslash escapes)
// and the command interpreters' quoting for the others.
#include "spawn_impl.h"
#include <errno.h>

namespace spawn {

namespace {

constexpr unsigned kcbStep = 512;
constexpr char kachMarker[8] = {0x7f, 'Z', 'a', 'r', 'v', 'o', 0x7f, 0};

bool hasAny(const char *psz, const char *pszSet)
{
    for (; *psz; psz++)
        for (const char *p = pszSet; *p; p++)
            if (*psz == *p)
                return true;
    return false;
}

bool quoteStandard(const char *psz, Method enmMethod, bool fQuoteWild)
{
    if (!*psz)
        return true;
    if (fQuoteWild && ((psz[0] == '@' && psz[1]) || hasAny(psz, "?*")))
        return true;
    return hasAny(psz, enmMethod == args_cmd ? " \t\"" : " \t");
}

bool addQuoted(CmdLine &cl, const char *psz, Method enmMethod, bool fQuoteWild)
{
    const bool fQuote = quoteStandard(psz, enmMethod, fQuoteWild);
    if (fQuote && !cl.add('"'))
        return false;
    if (enmMethod == args_cmd) {
        if (!cl.addStr(psz))
            return false;
    } else {
        unsigned cBackslashes = 0;
        for (; *psz; psz++) {
            if (*psz == '\\') {
                cBackslashes++;
                continue;
            }
            // Backslashes before a quote are doubled, and the quote escaped.
            unsigned cTimes = *psz == '"' ? 2 : 1;
            for (unsigned i = 0; i < cBackslashes * cTimes; i++)
                if (!cl.add('\\'))
                    return false;
            cBackslashes = 0;
            if ((*psz == '"' && !cl.add('\\')) || !cl.add(*psz))
                return false;
        }
        // Before the closing quote they are doubled too.
        for (unsigned i = 0; i < cBackslashes * (fQuote ? 2 : 1); i++)
            if (!cl.add('\\'))
                return false;
    }
    return !fQuote || cl.add('"');
}

}  // namespace

bool CmdLine::add(const char *pch, unsigned cb)
{
    if (m_cb + cb > m_cbMax) {
        unsigned cbNew = (m_cb + cb + kcbStep) / kcbStep * kcbStep;
        char *pchNew = static_cast<char *>(_trealloc(m_pch, cbNew));
        if (!pchNew)
            return false;
        m_pch = pchNew;
        m_cbMax = cbNew;
    }
    __builtin_memcpy(m_pch + m_cb, pch, cb);
    m_cb += cb;
    return true;
}

bool CmdLine::addStr(const char *psz)
{
    return add(psz, unsigned(__builtin_strlen(psz)));
}

void CmdLine::release()
{
    if (m_pch)
        _tfree(m_pch);
    m_pch = nullptr;
    m_cb = m_cbMax = 0;
}

bool addArgsUnix(CmdLine &cl, const char *pchArgs, unsigned cArgs)
{
    if (!cl.add(kachMarker, sizeof(kachMarker)))
        return false;
    for (unsigned i = 0; i < cArgs; i++) {
        unsigned char fFlag = (unsigned char)((pchArgs[0] & 0xc0) | 0x20);
        unsigned cch = unsigned(__builtin_strlen(pchArgs + 1));
        if (!cl.add(char(fFlag)) || !cl.add(pchArgs + 1, cch + 1))
            return false;
        pchArgs += cch + 2;
    }
    return cl.add('\0');
}

bool addArgsQuoted(CmdLine &cl, const char *pchArgs, unsigned cArgs, Method enmMethod, bool fQuoteWild)
{
    for (unsigned i = 0; i < cArgs; i++) {
        if (i && !cl.add(' '))
            return false;
        if (!addQuoted(cl, pchArgs + 1, enmMethod, fQuoteWild))
            return false;
        pchArgs += __builtin_strlen(pchArgs + 1) + 2;
    }
    return cl.add("\0", 2);
}

bool addStandard(CmdLine &cl, const char *psz, bool fQuoteWild)
{
    return addQuoted(cl, psz, args_standard, fQuoteWild);
}

// The command interpreter takes a quoted argument literally except for a
// quote and "%" (variables expand inside quotes too); a line break ends
// the command.  Separators of its own (blanks, "&|<>^()", and ",;=" between
// a batch file's arguments) are quoted.
int addForInterpreter(CmdLine &cl, const char *psz)
{
    if (hasAny(psz, "\"%\r\n"))
        return -EINVAL;
    bool fQuote = !*psz || hasAny(psz, " \t&|<>^(),;=!");
    if ((fQuote && !cl.add('"')) || !cl.addStr(psz) || (fQuote && !cl.add('"')))
        return -ENOMEM;
    return 0;
}

}  // namespace spawn
