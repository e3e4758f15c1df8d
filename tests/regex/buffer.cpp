// The input buffer: folding, translation and decoding, the window moves and
// the contexts, in a single-byte and a UTF-8 locale.
#include "harness.h"
#include "regex_internal.h"

#include <ctype.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>

static re_dfa_t make_dfa(bool utf8)
{
    re_dfa_t dfa;
    memset(&dfa, 0, sizeof(dfa));
    dfa.mb_cur_max = utf8 ? (int)MB_CUR_MAX : 1;
    dfa.is_utf8 = utf8;
    dfa.word_ops_used = 1;
    for (int c = 0; c < 256; c++)
        if (isalnum(c) || c == '_')
            bitset_set(dfa.word_char, (unsigned char)c);
    return dfa;
}

// The built positions: bytes, and in UTF-8 the wide value at each (-1 for
// the further bytes of a character), ending in -2.
static bool built_is(const re_string_t *s, const char *mbs, const long *wcs)
{
    int n = (int)strlen(mbs);
    if (s->valid_len != n || memcmp(s->mbs, mbs, n) != 0)
        return false;
    if (wcs == nullptr)
        return true;
    for (int i = 0; i < n; i++)
        if (wcs[i] == -2 || s->wcs[i] != (wint_t)wcs[i])
            return false;
    return wcs[n] == -2;
}

// Builds a subject the way the matcher does, growing the buffers by the
// smallest steps until all of it is built.
static bool build_all(re_string_t *s)
{
    for (int guard = 0; s->valid_len < s->len || s->valid_raw_len < s->raw_len - s->raw_mbs_idx; guard++) {
        if (guard > 64)
            return false;
        int grow = s->bufs_len + 1 <= s->len + 1 ? s->bufs_len + 1 : s->len + 1;
        if (re_string_realloc_buffers(s, grow) != REG_NOERROR || re_string_build(s) != REG_NOERROR)
            return false;
    }
    return true;
}

static void test_single_byte(void)
{
    re_dfa_t dfa = make_dfa(false);
    re_string_t s;

    // A folded pattern reads upper case, while the bytes as written stay.
    CHECK_EQ(re_string_construct(&s, "abC1", 4, nullptr, true, &dfa), REG_NOERROR);
    CHECK(built_is(&s, "ABC1", nullptr));
    CHECK_EQ(re_string_peek_byte_case(&s, 0), 'a');
    CHECK_EQ(re_string_byte_at(&s, 0), 'A');
    CHECK_EQ(re_string_fetch_byte_case(&s), 'a');
    CHECK_EQ(re_string_fetch_byte_case(&s), 'b');
    CHECK_EQ(s.cur_idx, 2);
    re_string_destruct(&s);

    // Plain: the caller's bytes themselves.
    const char *pat = "x*y";
    CHECK_EQ(re_string_construct(&s, pat, 3, nullptr, false, &dfa), REG_NOERROR);
    CHECK(s.mbs == (const unsigned char *)pat);
    CHECK(s.valid_len >= 3);
    re_string_destruct(&s);

    // Through a translation table.
    unsigned char trans[256];
    for (int c = 0; c < 256; c++)
        trans[c] = (unsigned char)c;
    trans['a'] = 'z';
    trans[0xe4] = 'q';
    CHECK_EQ(re_string_construct(&s, "ab\xe4", 3, trans, false, &dfa), REG_NOERROR);
    CHECK_MEM(s.mbs, "zbq", 3);
    CHECK_EQ(re_string_peek_byte_case(&s, 0), 'a');
    re_string_destruct(&s);

    // A subject built by parts with a folded window, and the contexts.
    static const char subj[] = "ab\ncd";
    CHECK_EQ(re_string_allocate(&s, subj, 5, 2, nullptr, true, &dfa), REG_NOERROR);
    s.newline_anchor = 1;
    CHECK_EQ(re_string_reconstruct(&s, 0, 0), REG_NOERROR);
    CHECK(build_all(&s));
    CHECK(built_is(&s, "AB\nCD", nullptr));
    static const struct {
        int idx, eflags;
        unsigned want;
    } ctx[] = {
        {-1, 0, CONTEXT_BEGBUF | CONTEXT_NEWLINE},
        {0, 0, CONTEXT_WORD},
        {2, 0, CONTEXT_NEWLINE},
        {5, 0, CONTEXT_ENDBUF | CONTEXT_NEWLINE},
        {5, REG_NOTEOL, CONTEXT_ENDBUF},
    };
    for (const auto &row : ctx)
        CHECK_EQ(re_string_context_at(&s, row.idx, row.eflags), row.want);

    // Forward into the built part, beyond it, and back.
    static const struct {
        int idx, eflags;
        const char *built;
        unsigned tip;
    } moves[] = {
        {3, 0, "CD", CONTEXT_NEWLINE},
        {4, 0, "D", CONTEXT_WORD},
        {1, REG_NOTBOL, "B\nCD", CONTEXT_WORD},
        {0, REG_NOTBOL, "AB\nCD", CONTEXT_BEGBUF},
        {0, 0, "AB\nCD", CONTEXT_BEGBUF | CONTEXT_NEWLINE},
        {5, 0, "", CONTEXT_WORD},
        {2, 0, "\nCD", CONTEXT_WORD},
    };
    for (const auto &m : moves) {
        CHECK_EQ(re_string_reconstruct(&s, m.idx, m.eflags), REG_NOERROR);
        CHECK(build_all(&s));
        CHECK(built_is(&s, m.built, nullptr));
        CHECK_EQ(s.len, 5 - m.idx);
        CHECK_EQ(s.tip_context, m.tip);
        CHECK_EQ(re_string_context_at(&s, -1, 0), m.tip);
    }
    re_string_destruct(&s);

    // The same moves over the subject used in place: the same window and
    // contexts, the bytes as written.
    CHECK_EQ(re_string_allocate(&s, subj, 5, 2, nullptr, false, &dfa), REG_NOERROR);
    s.newline_anchor = 1;
    for (const auto &m : moves) {
        CHECK_EQ(re_string_reconstruct(&s, m.idx, m.eflags), REG_NOERROR);
        CHECK(s.mbs == (const unsigned char *)subj + m.idx);
        CHECK(s.len == 5 - m.idx && s.stop == 5 - m.idx && s.valid_len == 5 - m.idx && s.cur_idx == 0);
        CHECK_EQ(s.tip_context, m.tip);
        // The contexts of the window's bytes and of its end stay those of the
        // subject's.
        for (const auto &row : ctx)
            if (row.idx >= m.idx)
                CHECK_EQ(re_string_context_at(&s, row.idx - m.idx, row.eflags), row.want);
    }
    re_string_destruct(&s);

    // Unfolded, untranslated subjects are used in place; the window only moves.
    CHECK_EQ(re_string_allocate(&s, subj, 5, 2, nullptr, false, &dfa), REG_NOERROR);
    CHECK_EQ(re_string_reconstruct(&s, 3, 0), REG_NOERROR);
    CHECK(s.mbs == (const unsigned char *)subj + 3);
    CHECK_EQ(s.valid_len, 2);
    CHECK_EQ(s.tip_context, 0u);
    re_string_destruct(&s);
}

static void test_utf8(void)
{
    if (setlocale(LC_ALL, "de_DE.UTF-8") == nullptr || MB_CUR_MAX < 3) {
        CHECK(!"a UTF-8 locale");
        return;
    }
    re_dfa_t dfa = make_dfa(true);
    re_string_t s;

    static const struct {
        const char *text;
        bool icase;
        int init_len;
        const char *built;
        long wcs[12];
        int len;
    } rows[] = {
        // One wide value per character start.
        {"a\xc3\xa9" "c", false, 1, "a\xc3\xa9" "c", {'a', 0xe9, -1, 'c', -2}, 4},
        // A character cut by the end of the subject is bytes of their own,
        // however small the buffer was when the build reached it.
        {"a\xc3", false, 1, "a\xc3", {'a', 0xc3, -2}, 2},
        {"a\xe2\x82", false, 2, "a\xe2\x82", {'a', 0xe2, 0x82, -2}, 3},
        {"a\xff" "b", false, 1, "a\xff" "b", {'a', 0xff, 'b', -2}, 3},
        // Folding of the same length.
        {"a\xc3\xa9", true, 1, "A\xc3\x89", {'A', 0xc9, -1, -2}, 3},
        // Folding that shortens a character: dotless i and long s.
        {"\xc4\xb1x", true, 1, "IX", {'I', 'X', -2}, 2},
        {"y\xc5\xbf", true, 4, "YS", {'Y', 'S', -2}, 2},
        {"\xc4\xb1\xc3", true, 8, "I\xc3", {'I', 0xc3, -2}, 2},
    };
    for (const auto &row : rows) {
        int n = (int)strlen(row.text);
        CHECK_EQ(re_string_allocate(&s, row.text, n, row.init_len, nullptr, row.icase, &dfa), REG_NOERROR);
        CHECK_EQ(re_string_reconstruct(&s, 0, 0), REG_NOERROR);
        CHECK(build_all(&s));
        if (!built_is(&s, row.built, row.wcs)) {
            CHECK_STR((const char *)row.text, "built as expected");
        }
        CHECK_EQ(s.len, row.len);
        re_string_destruct(&s);

        // The pattern side builds the same in one go.
        CHECK_EQ(re_string_construct(&s, row.text, n, nullptr, row.icase, &dfa), REG_NOERROR);
        CHECK(built_is(&s, row.built, row.wcs));
        re_string_destruct(&s);
    }

    // Sizes and peeks around several-byte characters.
    CHECK_EQ(re_string_construct(&s, "a\xc3\xa9" "c", 4, nullptr, false, &dfa), REG_NOERROR);
    CHECK_EQ(re_string_char_size_at(&s, 0), 1);
    CHECK_EQ(re_string_char_size_at(&s, 1), 2);
    CHECK_EQ(re_string_wchar_at(&s, 1), 0xe9u);
    CHECK(re_string_first_byte(&s, 1) && !re_string_first_byte(&s, 2) && re_string_first_byte(&s, 3));
    re_string_destruct(&s);

    // Where folding changed lengths, the bytes as written come from the raw
    // string through the offsets: ASCII ones as written, others folded.
    CHECK_EQ(re_string_construct(&s, "\xc4\xb1x\xc3\xa9", 5, nullptr, true, &dfa), REG_NOERROR);
    CHECK(s.offsets_needed);
    CHECK_EQ(re_string_peek_byte_case(&s, 0), 'I');
    CHECK_EQ(re_string_peek_byte_case(&s, 1), 'x');
    CHECK_EQ(re_string_peek_byte_case(&s, 2), 0xc3);
    CHECK_EQ(s.offsets[1], 2);
    CHECK_EQ(s.offsets[2], 3);
    CHECK_EQ(s.offsets[3], 4);
    CHECK_EQ(re_string_fetch_byte_case(&s), 'I');
    CHECK_EQ(re_string_fetch_byte_case(&s), 'x');
    re_string_destruct(&s);

    // Window moves: the context before the start comes from the whole
    // character there, and the bytes of one that straddles the start are
    // unusable.
    static const struct {
        const char *text;
        bool icase;
        int idx, eflags;
        const char *built;
        long wcs[8];
        unsigned tip;
        bool beyond_only;
    } moves[] = {
        {"\xc3\xa9" "a", false, 1, 0, "\xa9" "a", {-1, 'a', -2}, CONTEXT_WORD},
        {"\xc3\xa9" "a", false, 2, 0, "a", {'a', -2}, CONTEXT_WORD},
        {"\n\xc3\xa9", false, 1, 0, "\xc3\xa9", {0xe9, -1, -2}, CONTEXT_NEWLINE},
        {"\xa9" "a", false, 1, 0, "a", {'a', -2}, 0},
        {"\xe2\x82\xac" "b", false, 2, 0, "\xac" "b", {-1, 'b', -2}, 0},
        {"\xe2\x82\xac" "b", true, 1, 0, "\x82\xac" "B", {-1, -1, 'B', -2}, 0},
        // Past the built part (the buffer starts smaller than the subject).
        {"aaaaa\xe2\x82\xac" "b", true, 6, 0, "\xff\xff" "B", {-1, -1, 'B', -2}, 0, true},
        {"aaaaa\xe2\x82\xac" "b", false, 6, 0, "\x82\xac" "b", {-1, -1, 'b', -2}, 0, true},
        {"aaaaa\xe2\x82\xac" "b", false, 8, 0, "b", {'b', -2}, 0, true},
        {"aaaaa\xe2\x82\xac" "b", true, 5, 0, "\xe2\x82\xac" "B", {0x20ac, -1, -1, 'B', -2}, CONTEXT_WORD, true},
        {"a\xc3\xa9", true, 0, REG_NOTBOL, "A\xc3\x89", {'A', 0xc9, -1, -2}, CONTEXT_BEGBUF},
        {"\xc4\xb1xy", true, 2, 0, "XY", {'X', 'Y', -2}, CONTEXT_WORD},
        {"\xc4\xb1xy", true, 1, 0, "\xff" "XY", {-1, 'X', 'Y', -2}, CONTEXT_WORD},
    };
    for (const auto &m : moves) {
        int n = (int)strlen(m.text);
        for (int prebuilt = 0; prebuilt < (m.beyond_only ? 1 : 2); prebuilt++) {
            CHECK_EQ(re_string_allocate(&s, m.text, n, 1, nullptr, m.icase, &dfa), REG_NOERROR);
            s.newline_anchor = 1;
            CHECK_EQ(re_string_reconstruct(&s, 0, m.eflags), REG_NOERROR);
            // Either with the whole subject built before the move or nothing.
            if (prebuilt)
                CHECK(build_all(&s));
            CHECK_EQ(re_string_reconstruct(&s, m.idx, m.eflags), REG_NOERROR);
            CHECK(build_all(&s));
            if (!built_is(&s, m.built, m.wcs))
                CHECK_STR((const char *)m.text, "moved as expected");
            CHECK_EQ(s.tip_context, m.tip);
            re_string_destruct(&s);
        }
    }
    setlocale(LC_ALL, "C");
}

int main(void)
{
    test_single_byte();
    test_utf8();
    return test_done();
}
