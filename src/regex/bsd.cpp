// The BSD calls: one pattern for the whole process, without a lock.
#include "match.h"

#include <regex.h>
#include <stdlib.h>
#include <string.h>

namespace {
// Static storage starts zeroed, so a null buffer means that no pattern is compiled.
regex_t re_comp_buf;
}

extern "C" char *_std_re_comp(const char *s)
{
    if (s == nullptr)
        return re_comp_buf.buffer == nullptr ? (char *)"No previous regular expression" : nullptr;
    if (re_comp_buf.buffer != nullptr) {
        // The fastmap outlives the pattern.
        char *fastmap = re_comp_buf.fastmap;
        // Detached first, because regfree would release it along with the pattern.
        re_comp_buf.fastmap = nullptr;
        regfree(&re_comp_buf);
        memset(&re_comp_buf, 0, sizeof(re_comp_buf));
        re_comp_buf.fastmap = fastmap;
    }
    if (re_comp_buf.fastmap == nullptr) {
        // One entry for each byte value, allocated once and kept for later patterns.
        re_comp_buf.fastmap = (char *)malloc(256);
        if (re_comp_buf.fastmap == nullptr)
            return (char *)(__re_error_msgid + __re_error_msgid_idx[REG_ESPACE]);
    }
    // Set on every call, since the memset above clears it and re_compile_internal does not set it.
    re_comp_buf.newline_anchor = 1;
    reg_errcode_t ret = re_compile_internal(&re_comp_buf, s, strlen(s), re_syntax_options);
    return ret == REG_NOERROR ? nullptr : (char *)(__re_error_msgid + __re_error_msgid_idx[ret]);
}

extern "C" int _std_re_exec(const char *s)
{
    // Gives 1 for a match and 0 otherwise, so an error looks like no match.
    return regexec(&re_comp_buf, s, 0, nullptr, 0) == 0;
}
