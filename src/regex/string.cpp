// The input buffer: the pattern or the subject as the engine reads it.
#include "regex_internal.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <wctype.h>

namespace {

// Turns raw bytes into the buffers the engine reads: mbs holds bytes after translation and case
// folding, wcs the wide character at each byte position. The window starts at raw_mbs_idx and is
// built piece by piece; valid_len and valid_raw_len say how far, in buffer and raw bytes, and each
// build resumes there with the shift state in cur_state. re_string_construct sets up and builds in
// one go, while re_string_allocate leaves the filling to a later build or
// re_string_reconstruct_general. Where the bytes need no change, mbs points into the caller's
// string, which must then outlive the object.
constexpr size_t kBadSeq = (size_t)-1, kIncomplete = (size_t)-2;

int minInt(int a, int b) { return a < b ? a : b; }

void commonSetup(re_string_t *pstr, const char *str, int len, const unsigned char *trans, bool icase,
                 const re_dfa_t *dfa)
{
    pstr->raw_mbs = (const unsigned char *)str;
    pstr->len = pstr->raw_len = pstr->stop = pstr->raw_stop = len;
    pstr->trans = trans;
    pstr->icase = icase;
    // Only translation or folding changes bytes, so only then does the object own mbs. Otherwise
    // mbs aliases the raw string and must not be resized, written or freed.
    pstr->mbs_allocated = trans != nullptr || icase;
    pstr->mb_cur_max = dfa->mb_cur_max;
    pstr->is_utf8 = dfa->is_utf8;
    pstr->map_notascii = dfa->map_notascii;
}

// Whether an incomplete character is cut by the buffer's capacity (build
// more later) rather than by the end of the string (its bytes stand alone).
bool cutByCapacity(const re_string_t *pstr) { return pstr->bufs_len < pstr->len; }

const unsigned char *rawAt(const re_string_t *pstr, int idx) { return pstr->raw_mbs + pstr->raw_mbs_idx + idx; }

// One decoding step at p (n bytes there): a character, a byte that stands
// alone (invalid, NUL, or cut by the end of the string; the state is kept),
// or the end of what can be built now.
enum class Step { Stop, Byte, Char };

// Moves cur_state on only when a whole character was read; for Byte and Stop it is put back, so
// the next call starts from the same point. *pwc has a meaning only for Char, and *pcb is not set
// for Stop, so callers must test the step first.
Step decodeStep(re_string_t *pstr, const unsigned char *p, size_t n, wchar_t *pwc, size_t *pcb)
{
    mbstate_t prev_st = pstr->cur_state;
    size_t mbclen = mbrtowc(pwc, (const char *)p, n, &pstr->cur_state);
    // mbrtowc returns 0 for NUL although it takes up a byte of input; used as a length, that 0
    // would keep the callers from advancing.
    if (mbclen == kBadSeq || mbclen == 0 || (mbclen == kIncomplete && !cutByCapacity(pstr))) {
        pstr->cur_state = prev_st;
        *pcb = 1;
        return Step::Byte;
    }
    if (mbclen == kIncomplete) {
        pstr->cur_state = prev_st;
        return Step::Stop;
    }
    *pcb = mbclen;
    return Step::Char;
}

// The wide buffer, without case folding.
void buildWcsBuffer(re_string_t *pstr)
{
    unsigned char buf[16];
    int byte_idx = pstr->valid_len, end_idx = minInt(pstr->bufs_len, pstr->len);
    while (byte_idx < end_idx) {
        int remain_len = end_idx - byte_idx;
        const unsigned char *p = rawAt(pstr, byte_idx);
        size_t n = (size_t)remain_len;
        if (pstr->trans != nullptr) {
            n = (size_t)minInt(remain_len, minInt(pstr->mb_cur_max, (int)sizeof(buf)));
            // mbs gets the translated bytes before it is known whether they form a whole
            // character. If decoding stops, they lie past valid_len and are written again by the
            // next build.
            for (size_t i = 0; i < n; i++)
                buf[i] = pstr->mbs[byte_idx + i] = pstr->trans[p[i]];
            p = buf;
        }
        wchar_t wc;
        size_t mbclen;
        Step step = decodeStep(pstr, p, n, &wc, &mbclen);
        if (step == Step::Stop)
            break;
        // Only the first byte of a character carries its value; the others get WEOF. In UTF-8, é
        // (C3 A9) gives 0xE9, WEOF, so wcs and mbs share one index.
        pstr->wcs[byte_idx++] = step == Step::Byte ? (wint_t)p[0] : (wint_t)wc;
        for (size_t k = 1; k < mbclen; k++)
            pstr->wcs[byte_idx++] = WEOF;
    }
    pstr->valid_len = pstr->valid_raw_len = byte_idx;
}

void buildUpperBuffer(re_string_t *pstr)
{
    int idx = pstr->valid_len, end_idx = minInt(pstr->bufs_len, pstr->len);
    for (; idx < end_idx; idx++) {
        unsigned char ch = *rawAt(pstr, idx);
        if (pstr->trans != nullptr)
            ch = pstr->trans[ch];
        pstr->mbs[idx] = (unsigned char)toupper(ch);
    }
    pstr->valid_len = pstr->valid_raw_len = idx;
}

void translateBuffer(re_string_t *pstr)
{
    int idx = pstr->valid_len, end_idx = minInt(pstr->bufs_len, pstr->len);
    for (; idx < end_idx; idx++)
        pstr->mbs[idx] = pstr->trans[*rawAt(pstr, idx)];
    pstr->valid_len = pstr->valid_raw_len = idx;
}

// The folded form of wc encoded from state st, or kBadSeq.
size_t foldChar(wint_t wc, wint_t *pwcu, unsigned char *out, mbstate_t st)
{
    *pwcu = wc;
    // 0 tells the callers that there is nothing to encode and the original bytes stand.
    if (!iswlower(wc))
        return 0;
    *pwcu = towupper(wc);
    // st is a copy, so encoding the folded form does not disturb the state used for decoding.
    return wcrtomb((char *)out, (wchar_t)*pwcu, &st);
}

// The upper-case wide buffer where folding changes the length of some
// character: buffer and raw positions advance apart, offsets maps back.
reg_errcode_t buildWcsUpperOffsets(re_string_t *pstr)
{
    unsigned char buf[16], folded[16];
    int byte_idx = pstr->valid_len, src_idx = pstr->valid_raw_len;
    int end_idx = minInt(pstr->bufs_len, pstr->len);
    while (byte_idx < end_idx) {
        int remain_len = end_idx - byte_idx;
        // Room in the buffer and bytes left in the raw string drift apart once a length has
        // changed, so reads are bounded by both.
        int raw_remain = pstr->raw_len - (pstr->raw_mbs_idx + src_idx);
        mbstate_t prev_st = pstr->cur_state;
        const unsigned char *p = rawAt(pstr, src_idx);
        size_t n = (size_t)minInt(remain_len, raw_remain);
        if (pstr->trans != nullptr) {
            n = (size_t)minInt((int)n, minInt(pstr->mb_cur_max, (int)sizeof(buf)));
            for (size_t i = 0; i < n; i++)
                buf[i] = pstr->trans[p[i]];
            p = buf;
        }
        if (n == 0)
            break;
        wchar_t wc;
        size_t mbclen;
        Step step = decodeStep(pstr, p, n, &wc, &mbclen);
        if (step == Step::Stop)
            break;
        if (step == Step::Byte) {
            pstr->mbs[byte_idx] = p[0];
            if (pstr->offsets_needed)
                pstr->offsets[byte_idx] = src_idx;
            pstr->wcs[byte_idx++] = p[0];
            src_idx++;
            continue;
        }
        wint_t wcu;
        size_t mbcdlen = foldChar(wc, &wcu, folded, prev_st);
        const unsigned char *bytes = p;
        size_t cb = mbclen;
        // The fold is used only if it could be encoded; otherwise bytes, length and wide value all
        // fall back to the original character together.
        if (mbcdlen != 0 && mbcdlen != kBadSeq && mbcdlen <= sizeof(folded)) {
            bytes = folded;
            cb = mbcdlen;
        } else {
            wcu = wc;
        }
        if (cb != mbclen) {
            // A longer fold may not fit even where the raw character did. The state is put back so
            // that the character can be decoded again once there is room.
            if (byte_idx + (int)cb > pstr->bufs_len) {
                pstr->cur_state = prev_st;
                break;
            }
            if (pstr->offsets == nullptr) {
                size_t total;
                if (!re_size_ok((size_t)pstr->bufs_len, sizeof(int), &total))
                    return REG_ESPACE;
                pstr->offsets = (int *)malloc(total);
                if (pstr->offsets == nullptr)
                    return REG_ESPACE;
            }
            // Until now every character kept its length, so position i came from raw byte i and
            // the map starts as the identity.
            if (!pstr->offsets_needed) {
                for (int i = 0; i < byte_idx; i++)
                    pstr->offsets[i] = i;
                pstr->offsets_needed = 1;
            }
            // len and stop count buffer bytes. When 2 bytes fold to 3, delta is 1 and the text
            // grows by one; stop moves only if the character begins before the raw stop.
            int delta = (int)cb - (int)mbclen;
            pstr->len += delta;
            if (pstr->raw_stop > pstr->raw_mbs_idx + src_idx)
                pstr->stop += delta;
            end_idx = minInt(pstr->bufs_len, pstr->len);
        }
        memcpy(pstr->mbs + byte_idx, bytes, cb);
        pstr->wcs[byte_idx] = wcu;
        for (size_t k = 1; k < cb; k++)
            pstr->wcs[byte_idx + k] = WEOF;
        // Surplus bytes map to the character's last raw byte: 2 bytes at raw 4 that fold to 3 get
        // offsets 4, 5, 5. The entries never decrease, which the binary search in shiftBuilt
        // needs.
        if (pstr->offsets_needed)
            for (size_t k = 0; k < cb; k++)
                pstr->offsets[byte_idx + k] = src_idx + (int)(k < mbclen ? k : mbclen - 1);
        byte_idx += (int)cb;
        src_idx += (int)mbclen;
    }
    pstr->valid_len = byte_idx;
    pstr->valid_raw_len = src_idx;
    return REG_NOERROR;
}

// The upper-case wide buffer.  While every character keeps its length the
// buffer and the raw string stay in step; the first that does not hands
// over to the offsets path.
reg_errcode_t buildWcsUpperBuffer(re_string_t *pstr)
{
    if (pstr->map_notascii || pstr->trans != nullptr || pstr->offsets_needed)
        return buildWcsUpperOffsets(pstr);
    unsigned char folded[16];
    int byte_idx = pstr->valid_len, end_idx = minInt(pstr->bufs_len, pstr->len);
    while (byte_idx < end_idx) {
        const unsigned char *p = rawAt(pstr, byte_idx);
        // A short cut for ASCII, taken only in the initial shift state, since in a stateful
        // encoding the same byte may be part of another character.
        if (isascii(p[0]) && mbsinit(&pstr->cur_state)) {
            pstr->mbs[byte_idx] = (unsigned char)toupper(p[0]);
            pstr->wcs[byte_idx] = pstr->mbs[byte_idx];
            byte_idx++;
            continue;
        }
        mbstate_t prev_st = pstr->cur_state;
        wchar_t wc;
        size_t mbclen;
        Step step = decodeStep(pstr, p, (size_t)(end_idx - byte_idx), &wc, &mbclen);
        if (step == Step::Stop)
            break;
        if (step == Step::Byte) {
            pstr->mbs[byte_idx] = p[0];
            pstr->wcs[byte_idx++] = p[0];
            continue;
        }
        wint_t wcu;
        size_t mbcdlen = foldChar(wc, &wcu, folded, prev_st);
        // Hands over at this very character. The state is put back and both valid lengths are
        // stored because buildWcsUpperOffsets resumes from those fields.
        if (mbcdlen != 0 && mbcdlen != kBadSeq && mbcdlen != mbclen) {
            pstr->cur_state = prev_st;
            pstr->valid_len = pstr->valid_raw_len = byte_idx;
            return buildWcsUpperOffsets(pstr);
        }
        memcpy(pstr->mbs + byte_idx, mbcdlen == mbclen ? folded : p, mbclen);
        if (mbcdlen != mbclen)
            wcu = wc;
        pstr->wcs[byte_idx++] = wcu;
        for (size_t k = 1; k < mbclen; k++)
            pstr->wcs[byte_idx++] = WEOF;
    }
    pstr->valid_len = pstr->valid_raw_len = byte_idx;
    return REG_NOERROR;
}

bool isWordChar(wint_t wc) { return wc == L'_' || iswalnum(wc); }

// The context a character gives the position after it.
unsigned contextOfWide(const re_string_t *pstr, wint_t wc)
{
    if (pstr->word_ops_used && isWordChar(wc))
        return CONTEXT_WORD;
    return wc == L'\n' && pstr->newline_anchor ? CONTEXT_NEWLINE : 0;
}

}  // namespace

reg_errcode_t re_string_realloc_buffers(re_string_t *pstr, int new_buf_len)
{
    size_t cb;
    if (new_buf_len < 0 || !re_size_ok((size_t)new_buf_len, sizeof(wint_t), &cb))
        return REG_ESPACE;
    if (pstr->mb_cur_max > 1) {
        // A request for 0 bytes may return null and look like a failure, hence the minimum of 1.
        wint_t *wcs = (wint_t *)realloc(pstr->wcs, cb ? cb : 1);
        if (wcs == nullptr)
            return REG_ESPACE;
        pstr->wcs = wcs;
        if (pstr->offsets != nullptr) {
            int *offsets = (int *)realloc(pstr->offsets, cb ? cb : 1);
            if (offsets == nullptr)
                return REG_ESPACE;
            pstr->offsets = offsets;
        }
    }
    if (pstr->mbs_allocated) {
        unsigned char *mbs = (unsigned char *)realloc(pstr->mbs, new_buf_len ? (size_t)new_buf_len : 1);
        if (mbs == nullptr)
            return REG_ESPACE;
        pstr->mbs = mbs;
    }
    // Set last, so that after a failed growth bufs_len still gives a size that all the buffers
    // have.
    pstr->bufs_len = new_buf_len;
    return REG_NOERROR;
}

// Extends the built part as far as the buffers allow. Only folding of multibyte text can fail,
// because only that path allocates; unchanged single-byte text needs no work, as mbs is the raw
// string.
reg_errcode_t re_string_build(re_string_t *pstr)
{
    if (pstr->mb_cur_max > 1) {
        if (pstr->icase)
            return buildWcsUpperBuffer(pstr);
        buildWcsBuffer(pstr);
    } else if (pstr->icase) {
        buildUpperBuffer(pstr);
    } else if (pstr->trans != nullptr) {
        translateBuffer(pstr);
    }
    return REG_NOERROR;
}

reg_errcode_t re_string_construct(re_string_t *pstr, const char *str, int len, const unsigned char *trans, bool icase,
                                  const re_dfa_t *dfa)
{
    memset(pstr, 0, sizeof(*pstr));
    if (len < 0)
        return REG_ESPACE;
    commonSetup(pstr, str, len, trans, icase, dfa);
    if (len > 0) {
        if (len == 0x7fffffff)
            return REG_ESPACE;
        reg_errcode_t err = re_string_realloc_buffers(pstr, len + 1);
        if (err != REG_NOERROR)
            return err;
    }
    pstr->mbs = pstr->mbs_allocated ? pstr->mbs : (unsigned char *)pstr->raw_mbs;
    if (icase && pstr->mb_cur_max > 1) {
        // Folding may lengthen the pattern: grow until all of it is built.
        for (;;) {
            reg_errcode_t err = buildWcsUpperBuffer(pstr);
            if (err != REG_NOERROR)
                return err;
            // Done when all raw bytes are used up, or when building stopped although more than one
            // whole character would still have fitted, so that more room would not help.
            if (pstr->valid_raw_len >= len || pstr->bufs_len > pstr->valid_len + pstr->mb_cur_max)
                break;
            // The largest size let through, 0x3fffffff, doubles to 0x7ffffffe, which still fits an
            // int.
            if (pstr->bufs_len > 0x3fffffff)
                return REG_ESPACE;
            err = re_string_realloc_buffers(pstr, pstr->bufs_len * 2);
            if (err != REG_NOERROR)
                return err;
        }
        return REG_NOERROR;
    }
    if (icase || pstr->mb_cur_max > 1 || trans != nullptr)
        return re_string_build(pstr);
    pstr->valid_len = pstr->valid_raw_len = pstr->bufs_len;
    return REG_NOERROR;
}

reg_errcode_t re_string_allocate(re_string_t *pstr, const char *str, int len, int init_len,
                                 const unsigned char *trans, bool icase, const re_dfa_t *dfa)
{
    memset(pstr, 0, sizeof(*pstr));
    if (len < 0 || len == 0x7fffffff)
        return REG_ESPACE;
    commonSetup(pstr, str, len, trans, icase, dfa);
    // Holds at least one whole character, or building could not advance, but no more than len + 1.
    // With init_len 8 and mb_cur_max 6, a len of 100 gives 8 and a len of 3 gives 4.
    int init_buf_len = init_len > dfa->mb_cur_max ? init_len : dfa->mb_cur_max;
    init_buf_len = minInt(len + 1, init_buf_len);
    reg_errcode_t err = re_string_realloc_buffers(pstr, init_buf_len);
    if (err != REG_NOERROR)
        return err;
    pstr->word_char = dfa->word_char;
    pstr->word_ops_used = dfa->word_ops_used;
    pstr->mbs = pstr->mbs_allocated ? pstr->mbs : (unsigned char *)pstr->raw_mbs;
    // Aliased single-byte text is complete at once; everything else starts at 0 and waits for a
    // build.
    pstr->valid_len = pstr->mbs_allocated || pstr->mb_cur_max > 1 ? 0 : len;
    pstr->valid_raw_len = pstr->valid_len;
    return REG_NOERROR;
}

void re_string_destruct(re_string_t *pstr)
{
    free(pstr->wcs);
    free(pstr->offsets);
    if (pstr->mbs_allocated)
        free(pstr->mbs);
    pstr->wcs = nullptr;
    pstr->offsets = nullptr;
    pstr->mbs = nullptr;
}

// Tells what the character at idx means for the position after it. Index -1 is the character just
// ahead of the window, which the buffers no longer hold, so tip_context remembers it.
unsigned re_string_context_general(const re_string_t *pstr, int idx, int eflags)
{
    if (idx < 0)
        return pstr->tip_context;
    if (idx == pstr->len)
        return eflags & REG_NOTEOL ? CONTEXT_ENDBUF : CONTEXT_ENDBUF | CONTEXT_NEWLINE;
    if (pstr->mb_cur_max > 1) {
        int wc_idx = idx;
        // Steps back from WEOF to the first byte of the character. If the window begins inside a
        // character there is none, and the context ahead of the window applies.
        while (pstr->wcs[wc_idx] == WEOF) {
            if (--wc_idx < 0)
                return pstr->tip_context;
        }
        return contextOfWide(pstr, pstr->wcs[wc_idx]);
    }
    return re_string_byte_context(pstr, pstr->mbs[idx]);
}

// Gives the byte as written, before folding. peek_token needs this after a backslash, since in a
// folded buffer \w and \W would both read as \W. Only single-byte characters are looked up in the
// raw string; parts of longer ones come from mbs.
unsigned char re_string_peek_byte_case(const re_string_t *pstr, int idx)
{
    if (!pstr->mbs_allocated)
        return pstr->mbs[idx];
    if (pstr->mb_cur_max > 1 && !(re_string_first_byte(pstr, idx) && re_string_char_size_at(pstr, idx) == 1))
        return pstr->mbs[idx];
    int off = pstr->offsets_needed ? pstr->offsets[idx] : idx;
    unsigned char ch = *rawAt(pstr, off);
    // A one-byte buffer character can stem from a longer raw one, as when the two-byte ı folds to
    // I. Its first raw byte means nothing alone, so the folded byte is returned.
    if (pstr->offsets_needed && !isascii(ch))
        return pstr->mbs[idx];
    return ch;
}

unsigned char re_string_fetch_byte_case(re_string_t *pstr)
{
    if (!pstr->mbs_allocated)
        return pstr->mbs[pstr->cur_idx++];
    if (pstr->offsets_needed) {
        int idx = pstr->cur_idx;
        if (!re_string_first_byte(pstr, idx))
            return pstr->mbs[pstr->cur_idx++];
        unsigned char ch = *rawAt(pstr, pstr->offsets[idx]);
        if (isascii(ch)) {
            // One ASCII byte can fold to several, as i does to the two-byte İ under Turkish rules;
            // cur_idx must then pass all of them.
            pstr->cur_idx += re_string_char_size_at(pstr, idx);
            return ch;
        }
        return pstr->mbs[pstr->cur_idx++];
    }
    return *rawAt(pstr, pstr->cur_idx++);
}

// Decodes on from the end of the built part until new_raw_idx is reached or passed. The result
// counts from the window's start and overshoots when a character straddles the target. *last_wc
// stays WEOF if there was nothing to decode.
int re_string_skip_chars(re_string_t *pstr, int new_raw_idx, wint_t *last_wc)
{
    wint_t wc = WEOF;
    int rawbuf_idx = pstr->raw_mbs_idx + pstr->valid_raw_len;
    while (rawbuf_idx < new_raw_idx) {
        int remain = pstr->raw_len - rawbuf_idx;
        mbstate_t prev_st = pstr->cur_state;
        wchar_t w;
        size_t mbclen = mbrtowc(&w, (const char *)pstr->raw_mbs + rawbuf_idx, (size_t)remain, &pstr->cur_state);
        if (mbclen == kBadSeq || mbclen == kIncomplete || mbclen == 0) {
            // Stands alone: its byte value, or 0 for NUL and the string's end.
            wc = mbclen == 0 || remain == 0 ? 0 : pstr->raw_mbs[rawbuf_idx];
            mbclen = 1;
            pstr->cur_state = prev_st;
        } else {
            wc = w;
        }
        rawbuf_idx += (int)mbclen;
    }
    *last_wc = wc;
    return rawbuf_idx - pstr->raw_mbs_idx;
}

namespace {

// The window moves to a start inside its built part.
void shiftBuilt(re_string_t *pstr, int offset, int eflags)
{
    if (!pstr->offsets_needed) {
        // Taken first, because the moves below overwrite the character before the new start.
        pstr->tip_context = re_string_context_at(pstr, offset - 1, eflags);
        if (pstr->mb_cur_max > 1)
            memmove(pstr->wcs, pstr->wcs + offset, (size_t)(pstr->valid_len - offset) * sizeof(wint_t));
        if (pstr->mbs_allocated)
            memmove(pstr->mbs, pstr->mbs + offset, (size_t)(pstr->valid_len - offset));
        pstr->valid_len -= offset;
        pstr->valid_raw_len -= offset;
        return;
    }

    // The buffer position that maps to the raw offset, or the next above.
    int low = 0, high = pstr->valid_len, mid = 0;
    while (low < high) {
        mid = low + (high - low) / 2;
        if (pstr->offsets[mid] > offset)
            high = mid;
        else if (pstr->offsets[mid] < offset)
            low = mid + 1;
        else
            break;
    }
    if (low >= high)
        mid = low;
    pstr->tip_context = re_string_context_at(pstr, mid - 1, eflags);
    // Buffer and raw position agree at the new start, so all buffers can move down by the same
    // offset, with the map's entries lowered to match.
    if (mid == offset && mid < pstr->valid_len && pstr->offsets[mid] == offset) {
        int keep = pstr->valid_len - offset;
        memmove(pstr->wcs, pstr->wcs + offset, (size_t)keep * sizeof(wint_t));
        memmove(pstr->mbs, pstr->mbs + offset, (size_t)keep);
        for (int i = 0; i < keep; i++)
            pstr->offsets[i] = pstr->offsets[i + offset] - offset;
        pstr->valid_len = keep;
        pstr->valid_raw_len -= offset;
        return;
    }

    // Positions and raw bytes part here: keep only the rest of the
    // character that straddles the new start, as unusable bytes.
    pstr->offsets_needed = 0;
    // Takes back the length changes made by folding. The caller still subtracts offset from both
    // fields.
    pstr->len = pstr->raw_len - pstr->raw_mbs_idx;
    pstr->stop = pstr->raw_stop - pstr->raw_mbs_idx;
    // Several positions can map to the same raw byte and the search may land on any of them, so go
    // back to the first.
    while (mid > 0 && mid <= pstr->valid_len && pstr->offsets[mid - 1] == offset)
        mid--;
    while (mid < pstr->valid_len && pstr->wcs[mid] == WEOF)
        mid++;
    // Counts the raw bytes from the new start to the next whole character: if that one maps to raw
    // 9 and offset is 8, one position is blanked.
    int rest = mid == pstr->valid_len ? pstr->valid_raw_len - offset : pstr->offsets[mid] - offset;
    if (rest < 0)
        rest = 0;
    for (int i = 0; i < rest; i++)
        pstr->wcs[i] = WEOF;
    memset(pstr->mbs, 0xff, (size_t)rest);
    pstr->valid_len = pstr->valid_raw_len = rest;
}

// The window moves past its built part: find the character before the new
// start, for the context and for the bytes of one that straddles it.
void skipBeyond(re_string_t *pstr, int idx, int offset, int eflags)
{
    if (pstr->offsets_needed) {
        pstr->len = pstr->raw_len - pstr->raw_mbs_idx;
        pstr->stop = pstr->raw_stop - pstr->raw_mbs_idx;
        pstr->offsets_needed = 0;
    }
    // Saved because valid_len is cleared now, while the context lookup further down may still need
    // the last built character.
    int prev_valid_len = pstr->valid_len;
    pstr->valid_len = 0;
    if (pstr->mb_cur_max == 1) {
        unsigned char c = pstr->raw_mbs[idx - 1];
        if (pstr->trans != nullptr)
            c = pstr->trans[c];
        pstr->tip_context = re_string_byte_context(pstr, c);
        pstr->valid_raw_len = 0;
        return;
    }

    wint_t wc = WEOF;
    bool found = false;
    int straddle = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so the character before idx can be found by
    // stepping back a few bytes instead of decoding all the skipped text.
    if (pstr->is_utf8) {
        // Never before the subject's first byte.
        const unsigned char *start = pstr->raw_mbs + idx - pstr->mb_cur_max;
        if (idx < pstr->mb_cur_max)
            start = pstr->raw_mbs;
        for (const unsigned char *p = pstr->raw_mbs + idx - 1; p >= start; --p) {
            if ((*p & 0xc0) == 0x80)
                continue;
            mbstate_t st;
            memset(&st, 0, sizeof(st));
            wchar_t w;
            size_t n = mbrtowc(&w, (const char *)p, (size_t)(pstr->raw_mbs + pstr->raw_len - p), &st);
            // The character must reach at least byte idx - 1. With idx 5, three bytes starting at
            // 4 end at 7 and straddle is 2; two bytes starting at 3 end at 5 and it is 0.
            if (n != kBadSeq && n != kIncomplete && n != 0 && p + n > pstr->raw_mbs + idx - 1) {
                found = true;
                wc = w;
                straddle = (int)(p + n - (pstr->raw_mbs + idx));
                memset(&pstr->cur_state, 0, sizeof(pstr->cur_state));
            }
            break;
        }
    }
    // Otherwise decode everything after the built part. If that ends at 12 for an offset of 10,
    // straddle is 2.
    if (!found)
        straddle = re_string_skip_chars(pstr, idx, &wc) - offset;
    // Nothing was decoded if the new start is just where the built part ended; its last character
    // then gives the context.
    if (wc == WEOF)
        pstr->tip_context = re_string_context_at(pstr, prev_valid_len - 1, eflags);
    else
        pstr->tip_context = contextOfWide(pstr, wc);
    if (straddle > pstr->bufs_len)
        straddle = pstr->bufs_len;
    for (int i = 0; i < straddle; i++)
        pstr->wcs[i] = WEOF;
    if (pstr->mbs_allocated)
        memset(pstr->mbs, 0xff, (size_t)straddle);
    pstr->valid_len = pstr->valid_raw_len = straddle;
}

}  // namespace

// Moves the window to raw byte idx and fills it. Going forward reuses the built part or skips past
// it; going back discards everything and starts again from the string's first byte. len and stop
// are relative to the window, so they shrink by offset at the end, after the helpers have used the
// old values.
reg_errcode_t re_string_reconstruct_general(re_string_t *pstr, int idx, int eflags)
{
    int offset = idx - pstr->raw_mbs_idx;
    if (offset < 0) {
        memset(&pstr->cur_state, 0, sizeof(pstr->cur_state));
        pstr->len = pstr->raw_len;
        pstr->stop = pstr->raw_stop;
        pstr->valid_len = pstr->valid_raw_len = pstr->raw_mbs_idx = 0;
        pstr->offsets_needed = 0;
        pstr->tip_context = eflags & REG_NOTBOL ? CONTEXT_BEGBUF : CONTEXT_BEGBUF | CONTEXT_NEWLINE;
        if (!pstr->mbs_allocated)
            pstr->mbs = (unsigned char *)pstr->raw_mbs;
        offset = idx;
    }
    if (offset != 0) {
        if (offset < pstr->valid_raw_len)
            shiftBuilt(pstr, offset, eflags);
        else
            skipBeyond(pstr, idx, offset, eflags);
        // An aliased mbs moves along, so that mbs[0] stays the first byte of the window.
        if (!pstr->mbs_allocated)
            pstr->mbs += offset;
    }
    // Before the subject's first byte lies the start of the buffer (and of
    // a line), also when the window is there from the start.
    if (idx == 0)
        pstr->tip_context = eflags & REG_NOTBOL ? CONTEXT_BEGBUF : CONTEXT_BEGBUF | CONTEXT_NEWLINE;
    pstr->raw_mbs_idx = idx;
    pstr->len -= offset;
    pstr->stop -= offset;
    pstr->cur_idx = 0;
    if (pstr->mb_cur_max == 1 && !pstr->mbs_allocated) {
        pstr->valid_len = pstr->valid_raw_len = pstr->len;
        return REG_NOERROR;
    }
    return re_string_build(pstr);
}
