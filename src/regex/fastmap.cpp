// The fastmap: the bytes a match can start with, from the initial states.
#include "regex_internal.h"

#include <ctype.h>
#include <limits.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

namespace {

// Marks ch itself in either case and never clears an entry, so calls can be added up. ch indexes
// the 256-entry map directly and must lie in 0..255.
void re_set_fastmap(char *fastmap, bool icase, int ch)
{
    fastmap[ch] = 1;
    if (icase)
        fastmap[tolower(ch)] = 1;
}

// The first byte of wc's encoding, or -1 when it has none.
int firstByteOf(wchar_t wc)
{
    char buf[MB_LEN_MAX];
    mbstate_t state;
    // wcrtomb must start from the initial conversion state, which an all-zero mbstate_t is.
    memset(&state, 0, sizeof(state));
    // The cast keeps high bytes from turning negative where char is signed: 0xC3 comes back as
    // 195, not -61, so -1 stays free to mean failure and the result can index the map.
    return wcrtomb(buf, wc, &state) != (size_t)-1 ? (unsigned char)buf[0] : -1;
}

}  // namespace

// Only adds to fastmap, so the caller clears it once and can then merge the sets of several states
// by calling this for each.
void re_compile_fastmap_iter(regex_t *bufp, const re_dfastate_t *init_state, char *fastmap)
{
    re_dfa_t *dfa = bufp->buffer;
    // At most one of the two flags is set: single bytes are folded by tolower, while a character
    // of several bytes must be decoded before it can be folded.
    bool icase = dfa->mb_cur_max == 1 && (bufp->syntax & RE_ICASE);
    bool mb_icase = dfa->mb_cur_max > 1 && (bufp->syntax & RE_ICASE);
    for (int node_cnt = 0; node_cnt < init_state->nodes.nelem; ++node_cnt) {
        int node = init_state->nodes.elems[node_cnt];
        const re_token_t &tok = dfa->nodes[node];
        switch (tok.type) {
        case CHARACTER:
            re_set_fastmap(fastmap, icase, tok.opr.c);
            if (mb_icase) {
                // The pattern was upper-cased: a match may start with the
                // lower-case form's first byte.
                unsigned char buf[MB_LEN_MAX];
                size_t cb = 0;
                buf[cb++] = tok.opr.c;
                // The further bytes of a character sit in the nodes right after its first one,
                // marked mb_partial.
                for (size_t next = (size_t)node + 1; next < dfa->nodes_len && cb < sizeof(buf) &&
                                                     dfa->nodes[next].type == CHARACTER && dfa->nodes[next].mb_partial;
                     ++next)
                    buf[cb++] = dfa->nodes[next].opr.c;
                wchar_t wc;
                mbstate_t state;
                memset(&state, 0, sizeof(state));
                // Demands that the bytes gathered make up exactly one character; an incomplete or
                // invalid sequence adds nothing beyond the byte marked above.
                if (mbrtowc(&wc, (const char *)buf, cb, &state) == cb) {
                    int b = firstByteOf((wchar_t)towlower(wc));
                    if (b >= 0)
                        re_set_fastmap(fastmap, false, b);
                }
            }
            break;
        case SIMPLE_BRACKET:
            for (int ch = 0; ch < 256; ch++)
                if (bitset_contain(tok.opr.sbcset, (unsigned char)ch))
                    re_set_fastmap(fastmap, icase, ch);
            break;
        case COMPLEX_BRACKET: {
            const re_charset_t *cset = tok.opr.mbcset;
            // Anything that starts a character of several bytes may match.
            if (dfa->mb_cur_max > 1 && (cset->non_match || cset->ncoll_syms || cset->nequiv_classes ||
                                        cset->nranges || cset->nchar_classes))
                for (int ch = 0; ch < 256; ch++)
                    if (btowc(ch) == WEOF)
                        re_set_fastmap(fastmap, false, ch);
            for (int i = 0; i < cset->nmbchars; ++i) {
                int b = firstByteOf(cset->mbchars[i]);
                if (b >= 0)
                    re_set_fastmap(fastmap, icase, b);
                if (mb_icase && (b = firstByteOf((wchar_t)towlower(cset->mbchars[i]))) >= 0)
                    re_set_fastmap(fastmap, false, b);
            }
            break;
        }
        case OP_PERIOD:
        case OP_UTF8_PERIOD:
        case END_OF_RE:
            // Any byte may come first here, or none at all if the end of the pattern is reached at
            // once. The map is then full, so the remaining nodes could add nothing.
            memset(fastmap, 1, 256);
            if (tok.type == END_OF_RE)
                bufp->can_be_null = 1;
            return;
        default:
            break;
        }
    }
}
