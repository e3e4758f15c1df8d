// strtoimax and strtoumax: text to the greatest integer types.
#include "conv.h"

extern "C" {

intmax_t _std_strtoimax(const char *psz, char **ppszEnd, int iBase)
{
    return conv::parse<long long, conv::IntmaxRules>(psz, ppszEnd, iBase);
}

uintmax_t _std_strtoumax(const char *psz, char **ppszEnd, int iBase)
{
    return conv::parse<unsigned long long, conv::IntmaxRules>(psz, ppszEnd, iBase);
}

}  // extern "C"
