// The members of bracket expressions: classes, ranges, and the growth of
// the bracket set's arrays.
#include "regex_internal.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

namespace {

// wcscoll compares strings, so each character gets a terminated string of its own. The sign of the
// result follows the locale's collating order, not the code values.
int collate(wint_t a, wint_t b)
{
    wchar_t sa[2] = {(wchar_t)a, 0}, sb[2] = {(wchar_t)b, 0};
    return wcscoll(sa, sb);
}

// The wide character at a range end, or WEOF.
reg_errcode_t rangeEnd(const bracket_elem_t *elem, wint_t *pwc)
{
    switch (elem->type) {
    // A set of characters has no single place in the order, so it cannot end a range.
    case EQUIV_CLASS:
    case CHAR_CLASS:
        return REG_ERANGE;
    case COLL_SYM:
        // The length is in bytes: [.a.] stands for a, while a longer name is refused.
        if (strlen((const char *)elem->opr.name) > 1)
            return REG_ECOLLATE;
        *pwc = btowc(elem->opr.name[0]);
        break;
    case SB_CHAR:
        *pwc = btowc(elem->opr.ch);
        break;
    case MB_CHAR:
        *pwc = elem->opr.wch;
        break;
    }
    // btowc gives WEOF for a byte that is no character by itself, such as 0xC3 in UTF-8.
    return *pwc == WEOF ? REG_ECOLLATE : REG_NOERROR;
}

// The class names in the order they are tried.
constexpr const char *kClassNames[] = {"alnum", "cntrl", "lower", "space", "alpha", "digit",
                                       "print", "upper", "blank", "graph", "punct", "xdigit"};

// The case numbers are indexes into kClassNames, so both must change together; default is index
// 11, xdigit.
bool byteInClass(int cls, int b)
{
    switch (cls) {
    case 0: return isalnum(b);
    case 1: return iscntrl(b);
    case 2: return islower(b);
    case 3: return isspace(b);
    case 4: return isalpha(b);
    case 5: return isdigit(b);
    case 6: return isprint(b);
    case 7: return isupper(b);
    case 8: return isblank(b);
    case 9: return isgraph(b);
    case 10: return ispunct(b);
    default: return isxdigit(b);
    }
}

}  // namespace

reg_errcode_t build_charclass(const unsigned char *trans, re_bitset_ptr_t sbcset, re_charset_t *mbcset,
                              int *char_class_alloc, const char *class_name, reg_syntax_t syntax)
{
    const char *name = class_name;
    // When case is ignored, [[:upper:]] has to accept a as well as A, so both classes widen to
    // alpha.
    if ((syntax & RE_ICASE) && (strcmp(name, "upper") == 0 || strcmp(name, "lower") == 0))
        name = "alpha";
    int cls = 0;
    while (cls < (int)(sizeof(kClassNames) / sizeof(kClassNames[0])) && strcmp(name, kClassNames[cls]) != 0)
        cls++;
    if (cls == (int)(sizeof(kClassNames) / sizeof(kClassNames[0])))
        return REG_ECTYPE;

    int alloc;
    // An unknown name has returned by now, with the set untouched. The caller's capacity is
    // updated only after the growth succeeds.
    if (!re_grow_full(&mbcset->char_classes, mbcset->nchar_classes, *char_class_alloc, &alloc))
        return REG_ESPACE;
    *char_class_alloc = alloc;
    mbcset->char_classes[mbcset->nchar_classes++] = wctype(name);

    // Bytes get their bits here, at the translated value: if trans maps A to a, a class holding A
    // sets the bit of a.
    for (int b = 0; b < 256; b++)
        if (byteInClass(cls, b))
            bitset_set(sbcset, trans != nullptr ? trans[b] : (unsigned char)b);
    return REG_NOERROR;
}

reg_errcode_t build_range_exp(const re_dfa_t *dfa, reg_syntax_t syntax, re_bitset_ptr_t sbcset, re_charset_t *mbcset,
                              int *range_alloc, const bracket_elem_t *start_elem, const bracket_elem_t *end_elem)
{
    wint_t start_wc, end_wc;
    reg_errcode_t err = rangeEnd(start_elem, &start_wc);
    if (err == REG_NOERROR)
        err = rangeEnd(end_elem, &end_wc);
    if (err != REG_NOERROR)
        return err;
    // Without this flag a reversed range is no error; in the C locale z-a then sets no bit in the
    // loop below.
    if ((syntax & RE_NO_EMPTY_RANGES) && collate(start_wc, end_wc) > 0)
        return REG_ERANGE;

    if (dfa->mb_cur_max > 1) {
        int alloc_starts, alloc_ends;
        // The two arrays share one count and one capacity, so both grow from the old *range_alloc,
        // which changes only once both have succeeded.
        if (!re_grow_full(&mbcset->range_starts, mbcset->nranges, *range_alloc, &alloc_starts) ||
            !re_grow_full(&mbcset->range_ends, mbcset->nranges, *range_alloc, &alloc_ends))
            return REG_ESPACE;
        *range_alloc = alloc_starts;
        mbcset->range_starts[mbcset->nranges] = (wchar_t)start_wc;
        mbcset->range_ends[mbcset->nranges++] = (wchar_t)end_wc;
    }

    // Both ends are included. In the C locale a-c sets bits 97 to 99; another locale's order may
    // take in other characters.
    for (wint_t wc = 0; wc < 256; wc++)
        if (collate(start_wc, wc) <= 0 && collate(wc, end_wc) <= 0)
            bitset_set(sbcset, (unsigned char)wc);
    return REG_NOERROR;
}
