// Response files: an argument "@file" stands for the lines of the file.
#include "args.h"

#include <stdlib.h>
#include <string.h>

extern "C" {
void *_std_fopen(const char *pszName, const char *pszMode);
char *_std_fgets(char *pszBuf, int cbBuf, void *pStream);
int _std_ferror(void *pStream);
int _std_fclose(void *pStream);
}

namespace {

constexpr char kszNoMemory[] = "Out of memory while reading response file\n";

bool expandable(const char *pszArg)
{
    return pszArg && !(args::flagsOf(pszArg) & (args::kfQuoted | args::kfWildcard | args::kfUser)) && pszArg[0] == '@';
}

void add(args::Vector &vec, char *psz)
{
    if (!vec.add(psz))
        args::fatal(kszNoMemory);
}

// Adds the file's lines; false when the file does not open.
bool addLines(args::Vector &vec, const char *pszFile)
{
    void *pFile = _std_fopen(pszFile, "rt");
    if (!pFile)
        return false;
    // A line longer than the buffer gives several arguments.
    static char s_achLine[8192];
    while (_std_fgets(s_achLine, sizeof(s_achLine), pFile)) {
        size_t cch = strcspn(s_achLine, "\n");
        char *psz = args::flaggedCopy(s_achLine, cch, args::kfArgument | args::kfResponse);
        if (!psz)
            args::fatal(kszNoMemory);
        add(vec, psz);
    }
    if (_std_ferror(pFile))
        args::fatal("Cannot read response file\n");
    _std_fclose(pFile);
    return true;
}

}  // namespace

extern "C" {

// The lines of a response file are not expanded again.
void _response(int *pcArgs, char ***ppapszArgs)
{
    args::expandArgs(
        pcArgs, ppapszArgs, expandable, [](args::Vector &vec, char *pszArg) { return addLines(vec, pszArg + 1); },
        kszNoMemory);
}

}  // extern "C"
