// wcstol, wcstoll, wcstoul, wcstoull, wcstoimax, wcstoumax: wide text to
// integer, with EINVAL for a bad radix and for text without digits.
#include "conv.h"

extern "C" {

long _std_wcstol(const wchar_t *pwsz, wchar_t **ppwszEnd, int iBase)
{
    return conv::parse<long, conv::WideRules>(pwsz, ppwszEnd, iBase);
}

long long _std_wcstoll(const wchar_t *pwsz, wchar_t **ppwszEnd, int iBase)
{
    return conv::parse<long long, conv::WideRules>(pwsz, ppwszEnd, iBase);
}

unsigned long _std_wcstoul(const wchar_t *pwsz, wchar_t **ppwszEnd, int iBase)
{
    return conv::parse<unsigned long, conv::WideRules>(pwsz, ppwszEnd, iBase);
}

unsigned long long _std_wcstoull(const wchar_t *pwsz, wchar_t **ppwszEnd, int iBase)
{
    return conv::parse<unsigned long long, conv::WideRules>(pwsz, ppwszEnd, iBase);
}

long long _std_wcstoimax(const wchar_t *pwsz, wchar_t **ppwszEnd, int iBase)
{
    return conv::parse<long long, conv::WideRules>(pwsz, ppwszEnd, iBase);
}

unsigned long long _std_wcstoumax(const wchar_t *pwsz, wchar_t **ppwszEnd, int iBase)
{
    return conv::parse<unsigned long long, conv::WideRules>(pwsz, ppwszEnd, iBase);
}

}  // extern "C"
