// The POSIX calls: regcomp, regexec, regerror, regfree.
#include "match.h"

#include <limits.h>
#include <regex.h>
#include <stdlib.h>
#include <string.h>

// Adapts the POSIX calls to the engine: compiling turns the REG_ flags into syntax bits and record
// fields, and searching passes the subject to re_search_internal under the pattern's lock. The
// automaton at preg->buffer and the fastmap are separate allocations, each released on its own. A
// record must be compiled before it is searched or freed.
extern "C" int _std_regcomp(regex_t *preg, const char *pattern, int cflags)
{
    reg_syntax_t syntax = cflags & REG_EXTENDED ? RE_SYNTAX_POSIX_EXTENDED : RE_SYNTAX_POSIX_BASIC;
    // The caller's record may hold garbage, and the compiler grows whatever buffer it finds, so it
    // must start out null.
    preg->buffer = nullptr;
    preg->allocated = 0;
    preg->used = 0;
    preg->fastmap = (char *)malloc(256);
    if (preg->fastmap == nullptr)
        return REG_ESPACE;
    if (cflags & REG_ICASE)
        syntax |= RE_ICASE;
    if (cflags & REG_NEWLINE) {
        syntax &= ~RE_DOT_NEWLINE;
        syntax |= RE_HAT_LISTS_NOT_NEWLINE;
        preg->newline_anchor = 1;
    } else {
        preg->newline_anchor = 0;
    }
    preg->no_sub = (cflags & REG_NOSUB) != 0;
    preg->translate = nullptr;

    reg_errcode_t ret = re_compile_internal(preg, pattern, strlen(pattern), syntax);
    // An unmatched ")" is reported under the same code as an unmatched "(".
    if (ret == REG_ERPAREN)
        ret = REG_EPAREN;
    if (ret == REG_NOERROR) {
        re_compile_fastmap(preg);
    } else {
        // A failed compile has already freed the automaton, which leaves only the map to release.
        free(preg->fastmap);
        preg->fastmap = nullptr;
    }
    return ret;
}

extern "C" int _std_regexec(const regex_t *preg, const char *string, size_t nmatch, regmatch_t pmatch[], int eflags)
{
    if (eflags & ~(REG_NOTBOL | REG_NOTEOL | REG_STARTEND))
        return REG_BADPAT;
    int start, length;
    if (eflags & REG_STARTEND) {
        // The caller's bounds are checked: nothing outside them is read.
        start = pmatch[0].rm_so;
        // This is an end offset from string, not a count: rm_so 3 and rm_eo 10 give start 3 and a
        // range of 7.
        length = pmatch[0].rm_eo;
        if (start < 0 || start > length)
            return REG_BADPAT;
    } else {
        size_t cch = strlen(string);
        if (cch >= INT_MAX)
            return REG_ESPACE;
        start = 0;
        length = (int)cch;
    }
    re_dfa_t *dfa = preg->buffer;
    if (dfa == nullptr)
        return REG_NOMATCH;

    reg_errcode_t err;
    {
        // A search adds states to the automaton's cache, so even a const pattern needs the lock.
        PatternLock lock(dfa);
        if (preg->no_sub)
            err = re_search_internal(preg, string, length, start, length - start, length, 0, nullptr, eflags);
        else
            err = re_search_internal(preg, string, length, start, length - start, length, nmatch, pmatch, eflags);
    }
    // Running out of memory is an error of its own, never "no match".
    return err == REG_NOERROR || err == REG_ESPACE ? err : REG_NOMATCH;
}

extern "C" size_t _std_regerror(int errcode, const regex_t *preg, char *errbuf, size_t errbuf_size)
{
    (void)preg;
    return re_error_text(errcode, errbuf, errbuf_size);
}

extern "C" void _std_regfree(regex_t *preg)
{
    if (preg->buffer != nullptr)
        free_dfa_content(preg->buffer);
    // With the pointers cleared, a second call frees nothing.
    preg->buffer = nullptr;
    preg->allocated = 0;
    free(preg->fastmap);
    preg->fastmap = nullptr;
    free(preg->translate);
    preg->translate = nullptr;
}
