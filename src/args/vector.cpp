// The vectors and copies the argument expanders build.
#include "args.h"

#include <stdlib.h>
#include <string.h>

namespace args {

// Builds flagged argument strings and the null-terminated pointer vectors that hold them. The flag
// byte lies just before the returned text, so such a string is freed from one byte lower.
char *flaggedCopy(const char *pch, size_t cch, unsigned char fFlags)
{
    char *p = (char *)malloc(cch + 2);
    if (!p)
        return nullptr;
    p[0] = (char)fFlags;
    memcpy(p + 1, pch, cch);
    p[cch + 1] = '\0';
    return p + 1;
}

bool Vector::add(char *psz)
{
    // Keeps one slot spare for finish: with a step of 16, the sixteenth add already grows the
    // vector.
    if (m_c + 1 >= m_cMax) {
        char **papszNew = (char **)realloc(m_papsz, (m_cMax + m_cStep) * sizeof(char *));
        if (!papszNew)
            return false;
        m_papsz = papszNew;
        m_cMax += m_cStep;
    }
    m_papsz[m_c++] = psz;
    return true;
}

char **Vector::finish()
{
    if (!m_papsz) {
        m_papsz = (char **)malloc(m_cStep * sizeof(char *));
        if (!m_papsz)
            return nullptr;
        m_cMax = m_cStep;
    }
    m_papsz[m_c] = nullptr;
    return m_papsz;
}

// Frees the pointer array but not the strings.
void Vector::release()
{
    free(m_papsz);
    m_papsz = nullptr;
    m_c = m_cMax = 0;
}

[[noreturn]] void fatal(const char *pszMsg)
{
    _std_fputs(pszMsg, __stderrp);
    _std_exit(255);
}

}  // namespace args
