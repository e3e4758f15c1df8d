// atoi, atol, atoll: decimal text to integer without overflow checks.
#include "conv.h"

extern "C" {

int _std_atoi(const char *psz)
{
    return conv::atoiT<long>(psz);
}

long _std_atol(const char *psz)
{
    return conv::atoiT<long>(psz);
}

long long _std_atoll(const char *psz)
{
    return conv::atoiT<long long>(psz);
}

}  // extern "C"
