// The GNU calls: a pattern buffer compiled with the process's syntax bits,
// searched forwards or backwards, with registers that grow as needed.
#include "match.h"

#include <assert.h>
#include <limits.h>
#include <regex.h>
#include <stdlib.h>
#include <string.h>

// The syntax of re_compile_pattern and re_comp.
reg_syntax_t re_syntax_options;

namespace {

// Copies the registers found into regs, allocating or growing its arrays
// as its state says; the state they are in afterwards (REGS_UNALLOCATED
// when an allocation failed).
unsigned copyRegs(re_registers *regs, const regmatch_t *pmatch, size_t nregs, unsigned regs_allocated)
{
    unsigned rval = REGS_REALLOCATE;
    // One entry more than the registers, for a closing -1 pair: with nregs 3, four entries are
    // allocated and start[3] and end[3] become -1.
    size_t need_regs = nregs + 1;
    if (regs_allocated == REGS_UNALLOCATED) {
        regoff_t *start = (regoff_t *)malloc(need_regs * sizeof(regoff_t));
        regoff_t *end = (regoff_t *)malloc(need_regs * sizeof(regoff_t));
        // Both allocations are tried before the test; free accepts null, so one branch covers the
        // failure of either.
        if (start == nullptr || end == nullptr) {
            free(start);
            free(end);
            return REGS_UNALLOCATED;
        }
        regs->start = start;
        regs->end = end;
        regs->num_regs = (unsigned)need_regs;
    } else if (regs_allocated == REGS_REALLOCATE) {
        // The arrays never shrink: when they are large enough already, they and num_regs stay as
        // they are.
        if (need_regs > regs->num_regs) {
            // Each grown array goes to the record at once, so that a failure
            // of the second leaves no freed array there.
            regoff_t *start = (regoff_t *)realloc(regs->start, need_regs * sizeof(regoff_t));
            if (start == nullptr)
                return REGS_UNALLOCATED;
            regs->start = start;
            regoff_t *end = (regoff_t *)realloc(regs->end, need_regs * sizeof(regoff_t));
            if (end == nullptr)
                return REGS_UNALLOCATED;
            regs->end = end;
            regs->num_regs = (unsigned)need_regs;
        }
    } else {
        // Fixed arrays are neither resized nor replaced; searchStub has already cut nregs down to
        // what they hold.
        assert(regs_allocated == REGS_FIXED);
        rval = REGS_FIXED;
    }
    size_t i;
    for (i = 0; i < nregs; ++i) {
        regs->start[i] = pmatch[i].rm_so;
        regs->end[i] = pmatch[i].rm_eo;
    }
    // Clears all the entries left over, so no offsets of an earlier search with more groups
    // remain.
    for (; i < regs->num_regs; ++i)
        regs->start[i] = regs->end[i] = -1;
    return rval;
}

// The search shared by the GNU calls: the match start, or its length when
// ret_len; -1 without a match, -2 on an error.
regoff_t searchStub(re_pattern_buffer *bufp, const char *string, int length, int start, int range, int stop,
                    re_registers *regs, bool ret_len)
{
    // start == length is allowed, since an empty match can lie at the very end.
    if (start < 0 || start > length)
        return -1;
    // The sum is taken in 64 bits because start + range may not fit in an int. With length 10 and
    // start 4, a range of 20 is cut to 6, and one of -9 to -4.
    long long last = (long long)start + range;
    if (last > length)
        range = length - start;
    else if (last < 0)
        range = -start;
    re_dfa_t *dfa = bufp->buffer;
    if (dfa == nullptr)
        return -1;

    PatternLock lock(dfa);
    int eflags = (bufp->not_bol ? REG_NOTBOL : 0) | (bufp->not_eol ? REG_NOTEOL : 0);
    // The map is built on the first forward search that needs it and kept while fastmap_accurate
    // stays set; a plain match, with range 0, does not build it.
    if (range > 0 && bufp->fastmap != nullptr && !bufp->fastmap_accurate)
        re_compile_fastmap(bufp);
    if (bufp->no_sub)
        regs = nullptr;

    size_t nregs;
    if (regs == nullptr) {
        // One register is needed even when the caller wants none, as the return value is computed
        // from pmatch[0].
        nregs = 1;
    } else if (bufp->regs_allocated == REGS_FIXED && regs->num_regs < bufp->re_nsub + 1) {
        // Fixed arrays smaller than the pattern's group count get only the registers that fit:
        // with re_nsub 4 and num_regs 3, three are filled.
        nregs = regs->num_regs;
        if (nregs < 1) {
            regs = nullptr;
            nregs = 1;
        }
    } else {
        nregs = bufp->re_nsub + 1;
    }
    size_t cb;
    regmatch_t *pmatch = re_size_ok(nregs, sizeof(regmatch_t), &cb) ? (regmatch_t *)malloc(cb) : nullptr;
    if (pmatch == nullptr)
        return -2;

    reg_errcode_t result = re_search_internal(bufp, string, length, start, range, stop, nregs, pmatch, eflags);
    regoff_t rval = 0;
    if (result != REG_NOERROR) {
        rval = result == REG_NOMATCH ? -1 : -2;
    } else if (regs != nullptr) {
        // The new state is kept in the pattern buffer, so the next search with it knows whether to
        // allocate, grow or just fill the arrays.
        bufp->regs_allocated = copyRegs(regs, pmatch, nregs, bufp->regs_allocated);
        if (bufp->regs_allocated == REGS_UNALLOCATED)
            rval = -2;
    }
    // Still 0 only if a match was found and its registers, if wanted, were stored; both failure
    // codes are negative.
    if (rval == 0) {
        if (ret_len) {
            // The callers that ask for a length pass range 0, so a match can begin only at start.
            // A match from 2 to 5 gives 3.
            assert(pmatch[0].rm_so == start);
            rval = pmatch[0].rm_eo - start;
        } else {
            rval = pmatch[0].rm_so;
        }
    }
    free(pmatch);
    return rval;
}

// The two-string forms search the strings joined.  stop may not pass
// their end, and their lengths must add up within an int.
regoff_t search2Stub(re_pattern_buffer *bufp, const char *string1, int length1, const char *string2, int length2,
                     int start, int range, re_registers *regs, int stop, bool ret_len)
{
    if (length1 < 0 || length2 < 0 || stop < 0)
        return -2;
    // Added in 64 bits, so that two large int lengths cannot overflow before the check against
    // INT_MAX.
    long long len = (long long)length1 + length2;
    if (len > INT_MAX || stop > len)
        return -2;
    const char *str = string1;
    char *joined = nullptr;
    if (length2 > 0) {
        // A copy is made only when both strings have bytes; otherwise the one that is not empty is
        // searched in place.
        if (length1 > 0) {
            joined = (char *)malloc((size_t)len);
            if (joined == nullptr)
                return -2;
            memcpy(joined, string1, (size_t)length1);
            memcpy(joined + length1, string2, (size_t)length2);
            str = joined;
        } else {
            str = string2;
        }
    }
    // Offsets, in the result and in regs, count from the start of the joined text: "bc" in "ab"
    // plus "cd" is found at 1. joined is null when no copy was made, which free accepts.
    regoff_t rval = searchStub(bufp, str, (int)len, start, range, stop, regs, ret_len);
    free(joined);
    return rval;
}

}  // namespace

// Returns the previous bits so a caller can put them back. The setting is shared by the whole
// process and is read when a pattern is compiled, not by the searches below.
extern "C" reg_syntax_t _std_re_set_syntax(reg_syntax_t syntax)
{
    reg_syntax_t ret = re_syntax_options;
    re_syntax_options = syntax;
    return ret;
}

extern "C" const char *_std_re_compile_pattern(const char *pattern, size_t length, struct re_pattern_buffer *bufp)
{
    bufp->no_sub = (re_syntax_options & RE_NO_SUB) != 0;
    bufp->newline_anchor = 1;
    reg_errcode_t ret = re_compile_internal(bufp, pattern, length, re_syntax_options);
    // The messages are addressed by offset into one shared table, so the caller must not free the
    // string returned. Null means success.
    return ret == REG_NOERROR ? nullptr : __re_error_msgid + __re_error_msgid_idx[ret];
}

// Needs a compiled pattern and a fastmap of 256 bytes supplied in bufp. The map is the union over
// the initial states for the different contexts a match can start in; a state identical to
// init_state is skipped, as it would add nothing new.
extern "C" int _std_re_compile_fastmap(struct re_pattern_buffer *bufp)
{
    re_dfa_t *dfa = bufp->buffer;
    char *fastmap = bufp->fastmap;
    memset(fastmap, 0, 256);
    re_compile_fastmap_iter(bufp, dfa->init_state, fastmap);
    if (dfa->init_state != dfa->init_state_word)
        re_compile_fastmap_iter(bufp, dfa->init_state_word, fastmap);
    if (dfa->init_state != dfa->init_state_nl)
        re_compile_fastmap_iter(bufp, dfa->init_state_nl, fastmap);
    if (dfa->init_state != dfa->init_state_begbuf)
        re_compile_fastmap_iter(bufp, dfa->init_state_begbuf, fastmap);
    // Looks for a map with exactly one byte set: if only 'a' is marked, fastmap_single becomes 97,
    // and with none or several it is -1.
    int cSet = 0, single = -1;
    for (int ch = 0; ch < 256; ch++) {
        if (fastmap[ch]) {
            cSet++;
            single = ch;
        }
    }
    dfa->fastmap_single = cSet == 1 ? single : -1;
    // fastmap_single holds for this map only, so the map's address is recorded with it.
    dfa->fastmap_single_map = fastmap;
    // Set once the map is complete; searchStub then stops rebuilding it.
    bufp->fastmap_accurate = 1;
    return 0;
}

extern "C" regoff_t _std_re_search(struct re_pattern_buffer *bufp, const char *string, regoff_t length,
                                   regoff_t start, regoff_t range, struct re_registers *regs)
{
    // Passing length as stop lets a match extend to the end of the string.
    return searchStub(bufp, string, length, start, range, length, regs, false);
}

extern "C" regoff_t _std_re_match(struct re_pattern_buffer *bufp, const char *string, regoff_t length,
                                  regoff_t start, struct re_registers *regs)
{
    // Range 0 tries start alone, and the true asks for the length matched instead of the position.
    return searchStub(bufp, string, length, start, 0, length, regs, true);
}

extern "C" regoff_t _std_re_search_2(struct re_pattern_buffer *bufp, const char *string1, regoff_t length1,
                                     const char *string2, regoff_t length2, regoff_t start, regoff_t range,
                                     struct re_registers *regs, regoff_t stop)
{
    return search2Stub(bufp, string1, length1, string2, length2, start, range, regs, stop, false);
}

extern "C" regoff_t _std_re_match_2(struct re_pattern_buffer *bufp, const char *string1, regoff_t length1,
                                    const char *string2, regoff_t length2, regoff_t start,
                                    struct re_registers *regs, regoff_t stop)
{
    return search2Stub(bufp, string1, length1, string2, length2, start, 0, regs, stop, true);
}

// The arrays handed over must come from malloc, since a later search may pass them to realloc;
// each must hold num_regs entries. With num_regs 0, starts and ends are ignored and the next
// successful search that stores registers allocates its own. Arrays already in regs are not freed
// here.
extern "C" void _std_re_set_registers(struct re_pattern_buffer *bufp, struct re_registers *regs, unsigned num_regs,
                                      regoff_t *starts, regoff_t *ends)
{
    if (num_regs) {
        bufp->regs_allocated = REGS_REALLOCATE;
        regs->num_regs = num_regs;
        regs->start = starts;
        regs->end = ends;
    } else {
        bufp->regs_allocated = REGS_UNALLOCATED;
        regs->num_regs = 0;
        regs->start = regs->end = nullptr;
    }
}
