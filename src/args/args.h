// Private header of argument expansion and directory trees: the flag byte
// in front of every argument, growing vectors, and the expanders' fatal
// exits.
#pragma once

#include "libc.h"

#include <stddef.h>

extern "C" {
// Streams (the stream area).
extern void *__stderrp;
int _std_fputs(const char *psz, void *pStream);
// The case table of file names (fnlwr.cpp).
char *_fnlwr2(char *pszName, const char *pszBase);
void _rfnlwr(void);
}

namespace args {

// The flag byte in front of each argument string.
constexpr unsigned char kfQuoted = 0x01;
constexpr unsigned char kfResponse = 0x02;
constexpr unsigned char kfWildcard = 0x04;
constexpr unsigned char kfEnvironment = 0x08;
constexpr unsigned char kfUser = 0x10;         // set by programs only: never expanded
constexpr unsigned char kfPreSplit = 0x20;     // split already by a parent of this toolchain
constexpr unsigned char kfArgument = 0x80;     // always set

inline unsigned char flagsOf(const char *pszArg)
{
    return (unsigned char)pszArg[-1];
}

// A malloc copy of cch characters behind the flag byte; the result points
// at the text.  NULL when there is no memory.
char *flaggedCopy(const char *pch, size_t cch, unsigned char fFlags);

// A vector of string pointers that always keeps a slot for the NULL behind
// its last entry.
class Vector {
public:
    explicit Vector(int cStep) : m_cStep(cStep) {}
    // false when there is no memory (the vector is unchanged then).
    bool add(char *psz);
    // The vector ended with NULL (made when still empty), or NULL when
    // there is no memory for it.
    char **finish();
    // Frees the vector itself, not what it points at.
    void release();
    char **papsz() const { return m_papsz; }
    int count() const { return m_c; }

private:
    char **m_papsz = nullptr;
    int m_c = 0;
    int m_cMax = 0;
    int m_cStep;
};

// Writes the message to standard error and ends the program with 255.
[[noreturn]] void fatal(const char *pszMsg);

// The expanders' common frame: when an argument from the second on passes
// fExpandable, a new vector (grown 20 entries at a time) gets argument 0,
// then for each later argument what fAdd(vec, psz) adds, or the argument
// itself when fExpandable refuses it or fAdd answers false.  pszNoMemory
// is the fatal message of a failed allocation.
template <typename Expandable, typename Add>
void expandArgs(int *pcArgs, char ***ppapszArgs, Expandable fExpandable, Add fAdd, const char *pszNoMemory)
{
    int cArgs = *pcArgs;
    char **papszArgs = *ppapszArgs;
    int i = 1;
    while (i < cArgs && !fExpandable(papszArgs[i]))
        i++;
    if (i >= cArgs)
        return;
    Vector vec(20);
    if (!vec.add(papszArgs[0]))
        fatal(pszNoMemory);
    for (i = 1; i < cArgs; i++)
        if ((!fExpandable(papszArgs[i]) || !fAdd(vec, papszArgs[i])) && !vec.add(papszArgs[i]))
            fatal(pszNoMemory);
    char **papszNew = vec.finish();
    if (!papszNew)
        fatal(pszNoMemory);
    *pcArgs = vec.count();
    *ppapszArgs = papszNew;
}

}  // namespace args
