// strtol, strtoll, strtoul, strtoull: narrow text to integer.
#include "conv.h"

extern "C" {

// Parses char text into four integer types through one shared template, conv::parse; the functions
// differ only in the result type they name, and NarrowRules applies to them all.
long _std_strtol(const char *psz, char **ppszEnd, int iBase)
{
    return conv::parse<long, conv::NarrowRules>(psz, ppszEnd, iBase);
}

long long _std_strtoll(const char *psz, char **ppszEnd, int iBase)
{
    return conv::parse<long long, conv::NarrowRules>(psz, ppszEnd, iBase);
}

unsigned long _std_strtoul(const char *psz, char **ppszEnd, int iBase)
{
    return conv::parse<unsigned long, conv::NarrowRules>(psz, ppszEnd, iBase);
}

unsigned long long _std_strtoull(const char *psz, char **ppszEnd, int iBase)
{
    return conv::parse<unsigned long long, conv::NarrowRules>(psz, ppszEnd, iBase);
}

}  // extern "C"
