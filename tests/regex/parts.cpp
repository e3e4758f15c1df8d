// The engine's records, error texts, node sets and state cache.
#include "harness.h"
#include "regex_internal.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

// Pins the binary layout of the pattern buffer and the token, so code that shares these structs by
// offset keeps working. The offsets hold where pointers, longs and size_t take four bytes:
// translate at 20 ends where re_nsub starts at 24, and the flag byte follows at 28.
static void test_records(void)
{
    CHECK_EQ(offsetof(regex_t, buffer), 0);
    CHECK_EQ(offsetof(regex_t, syntax), 12);
    CHECK_EQ(offsetof(regex_t, fastmap), 16);
    CHECK_EQ(offsetof(regex_t, translate), 20);
    CHECK_EQ(offsetof(regex_t, re_nsub), 24);

    // The flag byte's fields from the least significant bit.
    static const struct {
        // A bit-field has no address and offsetof does not accept one, so each row carries a small
        // function that sets its field. The lambdas capture nothing and therefore convert to plain
        // function pointers.
        void (*set)(regex_t *);
        unsigned char byte;
    } flags[] = {
        {[](regex_t *r) { r->can_be_null = 1; }, 0x01},     {[](regex_t *r) { r->regs_allocated = 2; }, 0x04},
        {[](regex_t *r) { r->fastmap_accurate = 1; }, 0x08}, {[](regex_t *r) { r->no_sub = 1; }, 0x10},
        {[](regex_t *r) { r->not_bol = 1; }, 0x20},          {[](regex_t *r) { r->not_eol = 1; }, 0x40},
        {[](regex_t *r) { r->newline_anchor = 1; }, 0x80},
    };
    for (const auto &f : flags) {
        regex_t r;
        // Everything else must be zero, since the whole byte is compared. regs_allocated starts at
        // bit 1, so the value 2 shows up as 2 << 1 = 0x04, and fastmap_accurate follows at bit 3.
        memset(&r, 0, sizeof(r));
        f.set(&r);
        CHECK_EQ(((unsigned char *)&r)[28], f.byte);
    }

    // The token's second word: type, then the constraint, then the flags.
    re_token_t t;
    // Clears the unused bits as well, because the comparison below covers the full 32-bit word.
    memset(&t, 0, sizeof(t));
    t.type = ANCHOR;
    t.constraint = NEXT_ENDBUF_CONSTRAINT | PREV_WORD_CONSTRAINT;
    t.word_char = 1;
    unsigned w;
    memcpy(&w, (char *)&t + 4, 4);
    // ANCHOR is 12 in the low byte, the two constraints together are 0x81 from bit 8, and
    // word_char is bit 22, which adds up to 0x40810C.
    CHECK_EQ(w, 12u | (0x81u << 8) | (1u << 22));
}

static void test_error_texts(void)
{
    // Each offset is the previous one plus the length of the previous text and its NUL: "Success"
    // takes 8 bytes, "No match" 9, so the third text starts at 17.
    static const size_t offsets[] = {0, 8, 17, 44, 72, 101, 120, 143, 161, 179, 192, 216, 234, 251, 288, 324, 351};
    static const struct {
        int code;
        const char *text;
    } rows[] = {
        {REG_NOERROR, "Success"},
        {REG_NOMATCH, "No match"},
        {REG_BADPAT, "Invalid regular expression"},
        {REG_ECOLLATE, "Invalid collation character"},
        {REG_ECTYPE, "Invalid character class name"},
        {REG_EESCAPE, "Trailing backslash"},
        {REG_ESUBREG, "Invalid back reference"},
        {REG_EBRACK, "Unmatched [ or [^"},
        {REG_EPAREN, "Unmatched ( or \\("},
        {REG_EBRACE, "Unmatched \\{"},
        {REG_BADBR, "Invalid content of \\{\\}"},
        {REG_ERANGE, "Invalid range end"},
        {REG_ESPACE, "Memory exhausted"},
        {REG_BADRPT, "Invalid preceding regular expression"},
        {REG_EEND, "Premature end of regular expression"},
        {REG_ESIZE, "Regular expression too big"},
        {REG_ERPAREN, "Unmatched ) or \\)"},
        {17, "Unknown error"},
        {-1, "Unknown error"},
        {1000000, "Unknown error"},
    };
    // Here i is both the error code and the row number, so the first 17 rows must stay in code
    // order from 0 to 16. The rows after them have codes without a table entry and are tried only
    // through re_error_text.
    for (int i = 0; i < 17; i++) {
        CHECK_EQ(__re_error_msgid_idx[i], offsets[i]);
        CHECK_STR(__re_error_msgid + __re_error_msgid_idx[i], rows[i].text);
    }
    // For every code the return value is the size the full text needs, NUL included, however small
    // the buffer was. The buffer is filled with 'x' beforehand so that a byte written too far is
    // noticed.
    for (const auto &row : rows) {
        char buf[64];
        size_t cb = strlen(row.text) + 1;
        memset(buf, 'x', sizeof(buf));
        CHECK_EQ(re_error_text(row.code, buf, sizeof(buf)), cb);
        CHECK_STR(buf, row.text);

        // Size 0 writes nothing, size 1 only the NUL, a short buffer a
        // truncated text with its NUL.
        memset(buf, 'x', sizeof(buf));
        CHECK_EQ(re_error_text(row.code, buf, 0), cb);
        CHECK_EQ(buf[0], 'x');
        // With size 0 the buffer pointer is not used, so a caller may ask for the needed size with
        // a null pointer.
        CHECK_EQ(re_error_text(row.code, nullptr, 0), cb);
        CHECK_EQ(re_error_text(row.code, buf, 1), cb);
        CHECK_EQ(buf[0], '\0');
        CHECK_EQ(buf[1], 'x');
        memset(buf, 'x', sizeof(buf));
        // Size 5 leaves room for four characters and the NUL: "Success" becomes "Succ", and buf[5]
        // must still hold the fill. Every text in the table is longer than four characters, so
        // each is really cut.
        CHECK_EQ(re_error_text(row.code, buf, 5), cb);
        CHECK_MEM(buf, row.text, 4);
        CHECK_EQ(buf[4], '\0');
        CHECK_EQ(buf[5], 'x');
        memset(buf, 'x', sizeof(buf));
        // The exact fit is the boundary between a cut and a whole text: for "Success" the size is
        // 8, the NUL lands in buf[7] and buf[8] stays untouched.
        CHECK_EQ(re_error_text(row.code, buf, cb), cb);
        CHECK_STR(buf, row.text);
        CHECK_EQ(buf[cb], 'x');
    }
}

// A node set from a list ending in -1.
static re_node_set make_set(const int *elems)
{
    // The set is returned by value with its heap array, which the caller must release once with
    // re_node_set_free. Elements may be listed in any order, because re_node_set_insert puts each
    // in its ascending place.
    re_node_set set;
    re_node_set_init_empty(&set);
    for (; *elems >= 0; elems++)
        CHECK_EQ(re_node_set_insert(&set, *elems), 1);
    return set;
}

// Compares the members in order, so it also proves the sorting. An empty set may have a null
// array, hence the test of n before memcmp.
static bool set_is(const re_node_set *set, const int *elems)
{
    int n = 0;
    while (elems[n] >= 0)
        n++;
    return set->nelem == n && (n == 0 || memcmp(set->elems, elems, n * sizeof(int)) == 0) && set->nelem <= set->alloc;
}

static void test_node_set_table(void)
{
    enum Op { UNION, INTERSECT, MERGE };
    static const struct {
        Op op;
        // Each list ends at its first -1, which is why node numbers must not be negative. For
        // INTERSECT and MERGE, dest is the set that is added to; MERGE rows leave b empty.
        int dest[8], a[8], b[8], want[16];
    } rows[] = {
        {UNION, {-1}, {-1}, {-1}, {-1}},
        {UNION, {-1}, {1, 3, 5, -1}, {-1}, {1, 3, 5, -1}},
        {UNION, {-1}, {-1}, {2, 4, -1}, {2, 4, -1}},
        {UNION, {-1}, {1, 3, 5, -1}, {2, 3, 6, -1}, {1, 2, 3, 5, 6, -1}},
        {UNION, {-1}, {7, -1}, {7, -1}, {7, -1}},
        {INTERSECT, {-1}, {1, 2, 3, -1}, {2, 3, 4, -1}, {2, 3, -1}},
        {INTERSECT, {3, 9, -1}, {1, 2, 3, -1}, {2, 3, 4, -1}, {2, 3, 9, -1}},
        {INTERSECT, {0, -1}, {1, 2, -1}, {3, 4, -1}, {0, -1}},
        {INTERSECT, {5, -1}, {-1}, {5, -1}, {5, -1}},
        {INTERSECT, {1, 2, 3, -1}, {1, 2, 3, -1}, {1, 2, 3, -1}, {1, 2, 3, -1}},
        {MERGE, {-1}, {4, 8, -1}, {-1}, {4, 8, -1}},
        {MERGE, {4, 8, -1}, {-1}, {-1}, {4, 8, -1}},
        {MERGE, {1, 5, 9, -1}, {0, 5, 6, 10, -1}, {-1}, {0, 1, 5, 6, 9, 10, -1}},
        {MERGE, {1, 2, -1}, {1, 2, -1}, {-1}, {1, 2, -1}},
        {MERGE, {10, 20, -1}, {1, 2, 3, -1}, {-1}, {1, 2, 3, 10, 20, -1}},
    };
    for (const auto &row : rows) {
        re_node_set dest = make_set(row.dest), a = make_set(row.a), b = make_set(row.b);
        reg_errcode_t err = REG_NOERROR;
        if (row.op == UNION) {
            // The union builds its result from nothing and does not look at what dest held, so the
            // array made for the row is released first. The other two operations need dest as it
            // is.
            re_node_set_free(&dest);
            err = re_node_set_init_union(&dest, &a, &b);
        } else if (row.op == INTERSECT) {
            // Adds the common members to dest and keeps those already there: {3, 9} with {1, 2, 3}
            // and {2, 3, 4} gains only 2 and becomes {2, 3, 9}.
            err = re_node_set_add_intersect(&dest, &a, &b);
        } else {
            err = re_node_set_merge(&dest, &a);
        }
        CHECK_EQ(err, REG_NOERROR);
        CHECK(set_is(&dest, row.want));
        re_node_set_free(&dest);
        re_node_set_free(&a);
        re_node_set_free(&b);
    }

    // A NULL operand of a union is an empty one.
    static const int one[] = {6, -1};
    re_node_set a = make_set(one), dest;
    CHECK_EQ(re_node_set_init_union(&dest, nullptr, &a), REG_NOERROR);
    CHECK(set_is(&dest, one));
    re_node_set_free(&dest);
    // Merging a null set succeeds and changes nothing.
    CHECK_EQ(re_node_set_merge(&a, nullptr), REG_NOERROR);
    CHECK(set_is(&a, one));
    re_node_set_free(&a);
}

// Unions, intersections and merges of random sets against a bit-per-node
// reference, with dest sets at every fill so that the in-place merges run
// with little room and with much.
static void test_node_set_random(void)
{
    // The seed is fixed, so a failing trial number stands for the same sets on every run.
    unsigned seed = 12345;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int trial = 0; trial < 3000; trial++) {
        // A small range gives dense sets that overlap a lot, a large one sparse sets. The range
        // also stays within the 64 columns of the reference table.
        unsigned range = 1 + next(64);
        bool in[3][64] = {};
        re_node_set sets[3];
        for (int s = 0; s < 3; s++) {
            re_node_set_init_empty(&sets[s]);
            unsigned count = next(range + 1);
            for (unsigned k = 0; k < count; k++) {
                unsigned e = next(range);
                // Only new members are inserted; a number drawn twice is skipped, so a set may end
                // up smaller than count.
                if (!in[s][e]) {
                    in[s][e] = true;
                    CHECK_EQ(re_node_set_insert(&sets[s], (int)e), 1);
                }
            }
        }
        re_node_set out;
        bool want[64];
        // Trials take turns: 0 is a union of the first two sets, 1 adds their intersection to a
        // copy of the third, 2 merges the first into that copy.
        int op = trial % 3;
        if (op == 0) {
            CHECK_EQ(re_node_set_init_union(&out, &sets[0], &sets[1]), REG_NOERROR);
            for (int e = 0; e < 64; e++)
                want[e] = in[0][e] || in[1][e];
        } else {
            CHECK_EQ(re_node_set_init_copy(&out, &sets[2]), REG_NOERROR);
            if (op == 1)
                CHECK_EQ(re_node_set_add_intersect(&out, &sets[0], &sets[1]), REG_NOERROR);
            else
                CHECK_EQ(re_node_set_merge(&out, &sets[0]), REG_NOERROR);
            for (int e = 0; e < 64; e++)
                want[e] = in[2][e] || (op == 1 ? in[0][e] && in[1][e] : in[0][e]);
        }
        // Walks the reference in ascending order, with want_n as the index the next member must
        // have. re_node_set_contains gives that index plus one, and 0 for a node that is absent.
        // The test of want_n against nelem comes first, so elems is not read past its end when
        // members are lacking.
        int want_n = 0;
        bool ok = out.nelem <= out.alloc;
        for (int e = 0; e < 64; e++) {
            if (want[e]) {
                ok = ok && want_n < out.nelem && out.elems[want_n] == e &&
                     re_node_set_contains(&out, e) == want_n + 1;
                want_n++;
            } else {
                ok = ok && re_node_set_contains(&out, e) == 0;
            }
        }
        ok = ok && out.nelem == want_n;
        if (!ok) {
            // A trial number is never -1, so this check fails on purpose and ties the failure to
            // the trial. The loop then stops at the first bad one.
            CHECK_EQ(trial, -1);
            break;
        }
        re_node_set_free(&out);
        for (auto &s : sets)
            re_node_set_free(&s);
    }
    CHECK(1);
}

static void test_node_set_small_ops(void)
{
    re_node_set set;
    // The two nodes are given in descending order and must come out sorted. Room is made for
    // exactly two, so the next insert has to grow the array; the inserts then cover the middle,
    // the front and the end.
    CHECK_EQ(re_node_set_init_2(&set, 9, 4), REG_NOERROR);
    static const int s49[] = {4, 9, -1};
    CHECK(set_is(&set, s49));
    CHECK_EQ(set.alloc, 2);
    CHECK_EQ(re_node_set_insert(&set, 6), 1);
    CHECK_EQ(re_node_set_insert(&set, 0), 1);
    CHECK_EQ(re_node_set_insert(&set, 12), 1);
    static const int s5[] = {0, 4, 6, 9, 12, -1};
    CHECK(set_is(&set, s5));
    // The result is a position counted from one, so node 0 at index 0 gives 1 and cannot be
    // mistaken for absence. Node 12 at index 4 gives 5.
    CHECK_EQ(re_node_set_contains(&set, 0), 1);
    CHECK_EQ(re_node_set_contains(&set, 12), 5);
    CHECK_EQ(re_node_set_contains(&set, 5), 0);
    CHECK_EQ(re_node_set_contains(&set, 13), 0);
    // The argument is an index, not a node. -1 and 5, one past the last index, lie outside the
    // five members and must change nothing; index 1 below then takes out node 4.
    re_node_set_remove_at(&set, -1);
    re_node_set_remove_at(&set, 5);
    CHECK(set_is(&set, s5));
    re_node_set_remove_at(&set, 1);
    static const int s4[] = {0, 6, 9, 12, -1};
    CHECK(set_is(&set, s4));
    re_node_set_remove_at(&set, 3);
    static const int s3[] = {0, 6, 9, -1};
    CHECK(set_is(&set, s3));

    // insert_last keeps the caller's order.
    CHECK_EQ(re_node_set_insert_last(&set, 2), 1);
    static const int slast[] = {0, 6, 9, 2, -1};
    CHECK(set_is(&set, slast));
    re_node_set_free(&set);

    // Two equal nodes collapse into one member.
    CHECK_EQ(re_node_set_init_2(&set, 3, 3), REG_NOERROR);
    static const int s33[] = {3, -1};
    CHECK(set_is(&set, s33));
    re_node_set copy;
    CHECK_EQ(re_node_set_init_copy(&copy, &set), REG_NOERROR);
    CHECK_EQ(re_node_set_compare(&copy, &set), 1);
    // A null set equals nothing, not even another null set.
    CHECK_EQ(re_node_set_compare(&copy, nullptr), 0);
    CHECK_EQ(re_node_set_compare(nullptr, nullptr), 0);
    // Changing the copy must leave the original at 3. If both shared one array they would still
    // compare equal here.
    copy.elems[0] = 4;
    CHECK_EQ(re_node_set_compare(&copy, &set), 0);
    re_node_set_free(&copy);
    re_node_set_free(&set);

    // An empty copy has no array; an empty set has no members.
    re_node_set empty;
    re_node_set_init_empty(&empty);
    CHECK_EQ(re_node_set_init_copy(&copy, &empty), REG_NOERROR);
    CHECK(copy.elems == nullptr && copy.alloc == 0 && copy.nelem == 0);
    CHECK_EQ(re_node_set_contains(&empty, 0), 0);
    // The set has no array yet, so appending must allocate one.
    CHECK_EQ(re_node_set_insert_last(&empty, 7), 1);
    static const int s7[] = {7, -1};
    CHECK(set_is(&empty, s7));
    re_node_set_free(&empty);

    // Sizes that cannot be held fail cleanly instead of wrapping.
    CHECK_EQ(re_node_set_alloc(&set, 0x40000000), REG_ESPACE);
    // At four bytes each, 0x40000000 elements come to 2^32 bytes, which is 0 in a 32-bit size. The
    // refused set must be left empty, with no stale pointer or count.
    CHECK(set.elems == nullptr && set.alloc == 0 && set.nelem == 0);
    CHECK_EQ(re_node_set_alloc(&set, -1), REG_ESPACE);
    CHECK(set.elems == nullptr && set.alloc == 0);
    CHECK_EQ(re_node_set_alloc(&set, 3), REG_NOERROR);
    CHECK(set.alloc == 3 && set.nelem == 0);
    re_node_set_free(&set);
}

static void test_bitsets(void)
{
    bitset_t a = {}, b = {};
    bitset_set(a, 0);
    bitset_set(a, 0xff);
    bitset_set(a, 'a');
    bitset_set(b, 'a');
    bitset_set(b, 0x80);
    // Node sets aside, a byte c is bit c % 32 of word c / 32: 0xff is the top bit of word 7, and
    // 'a' (97) is bit 1 of word 3.
    CHECK_EQ(a[0], 1u);
    CHECK_EQ(a[7], 0x80000000u);
    CHECK_EQ(a['a' / 32], 1u << ('a' % 32));
    bitset_t c;
    memcpy(c, a, sizeof(c));
    // Masking keeps the bytes found in both sets, here only 'a'. Merging then adds those of b, and
    // the inversion flips all 256 bits, so 'a' drops out while 0 and 0xff come in.
    bitset_mask(c, b);
    CHECK(bitset_contain(c, 'a') && !bitset_contain(c, 0) && !bitset_contain(c, 0x80));
    bitset_merge(c, b);
    CHECK(bitset_contain(c, 0x80) && !bitset_contain(c, 0xff));
    bitset_not(c);
    CHECK(!bitset_contain(c, 'a') && bitset_contain(c, 0) && bitset_contain(c, 0xff));
    bitset_clear(c, 0);
    CHECK(!bitset_contain(c, 0));
}

// The nodes of a small automaton for the state tests.
enum {
    // These values index the nodes array, and their numeric order is the order in which sorted
    // sets list them. N_END is 2 and N_CHAR_PREVW is 4, so a set holding both lists N_END first.
    N_CHAR,         // 'a'
    N_LINE_FIRST,   // "^"
    N_END,          // end of the pattern
    N_BACKREF,      // "\1"
    N_CHAR_PREVW,   // a character that needs a word character before it
    N_OPEN,         // "("
    N_CHAR_BEGBUF,  // a character at the buffer's start only
    N_COUNT
};

// The automaton only points at the caller's array, which must hold N_COUNT tokens and outlive it.
// The state table is not set up here; re_state_table_init has to follow.
static void init_nodes(re_dfa_t *dfa, re_token_t *nodes)
{
    memset(dfa, 0, sizeof(*dfa));
    memset(nodes, 0, sizeof(re_token_t) * N_COUNT);
    nodes[N_CHAR].type = CHARACTER;
    nodes[N_CHAR].opr.c = 'a';
    nodes[N_LINE_FIRST].type = ANCHOR;
    nodes[N_LINE_FIRST].opr.ctx_type = LINE_FIRST;
    nodes[N_END].type = END_OF_RE;
    nodes[N_BACKREF].type = OP_BACK_REF;
    nodes[N_CHAR_PREVW].type = CHARACTER;
    nodes[N_CHAR_PREVW].constraint = PREV_WORD_CONSTRAINT;
    nodes[N_OPEN].type = OP_OPEN_SUBEXP;
    nodes[N_CHAR_BEGBUF].type = CHARACTER;
    nodes[N_CHAR_BEGBUF].constraint = PREV_BEGBUF_CONSTRAINT;
    nodes[N_CHAR_BEGBUF].accept_mb = 1;
    dfa->nodes = nodes;
    dfa->nodes_len = dfa->nodes_alloc = N_COUNT;
}

static re_node_set set_of(const int *elems)
{
    return make_set(elems);
}

static void test_states(void)
{
    re_dfa_t dfa;
    re_token_t nodes[N_COUNT];
    init_nodes(&dfa, nodes);
    // The table takes the first power of two above the given length, and the mask is one less:
    // length 0 gives one bucket and mask 0, length 4 gives eight buckets and mask 7.
    CHECK_EQ(re_state_table_init(&dfa, 0), REG_NOERROR);
    CHECK_EQ(dfa.state_hash_mask, 0u);
    re_state_table_free(&dfa);
    CHECK_EQ(re_state_table_init(&dfa, 4), REG_NOERROR);
    CHECK_EQ(dfa.state_hash_mask, 7u);
    re_state_table_free(&dfa);
    CHECK_EQ(re_state_table_init(&dfa, 0x4000000), REG_ESPACE);
    // No 32-bit power of two lies above this length, so the search for a size has to stop with an
    // error instead of going on.
    CHECK_EQ(re_state_table_init(&dfa, 0xffffffffu), REG_ESPACE);
    // One bucket, so every state shares it.
    CHECK_EQ(re_state_table_init(&dfa, 0), REG_NOERROR);

    // A null state can mean an empty set or a failure, and only err tells them apart. Presetting
    // an error proves that the call itself stores REG_NOERROR.
    reg_errcode_t err = REG_ESPACE;
    re_node_set empty;
    re_node_set_init_empty(&empty);
    CHECK(re_acquire_state(&err, &dfa, &empty) == nullptr);
    CHECK_EQ(err, REG_NOERROR);
    err = REG_ESPACE;
    CHECK(re_acquire_state_context(&err, &dfa, &empty, CONTEXT_WORD) == nullptr);
    CHECK_EQ(err, REG_NOERROR);

    // Flags and the consuming nodes of context-free states.
    static const struct {
        int elems[8];
        // Groups and anchors consume nothing and are left out of this list, while the end node and
        // a back-reference stay in it.
        int non_eps[8];
        unsigned halt, accept_mb, has_backref, has_constraint;
    } rows[] = {
        {{N_CHAR, -1}, {N_CHAR, -1}, 0, 0, 0, 0},
        {{N_CHAR, N_END, -1}, {N_CHAR, N_END, -1}, 1, 0, 0, 0},
        {{N_BACKREF, N_OPEN, -1}, {N_BACKREF, -1}, 0, 0, 1, 0},
        {{N_LINE_FIRST, N_OPEN, -1}, {-1}, 0, 0, 0, 1},
        {{N_CHAR_PREVW, -1}, {N_CHAR_PREVW, -1}, 0, 0, 0, 1},
        {{N_CHAR, N_CHAR_BEGBUF, -1}, {N_CHAR, N_CHAR_BEGBUF, -1}, 0, 1, 0, 1},
    };
    re_dfastate_t *seen[sizeof(rows) / sizeof(rows[0])];
    int i = 0;
    for (const auto &row : rows) {
        re_node_set set = set_of(row.elems);
        re_dfastate_t *state = re_acquire_state(&err, &dfa, &set);
        CHECK(state != nullptr);
        if (state == nullptr)
            return;
        CHECK(set_is(&state->nodes, row.elems));
        CHECK(set_is(&state->non_eps_nodes, row.non_eps));
        // Without a context nothing is filtered, so the entrance set is the state's own node set
        // and not a second copy.
        CHECK(state->entrance_nodes == &state->nodes);
        CHECK_EQ(state->halt, row.halt);
        CHECK_EQ(state->accept_mb, row.accept_mb);
        CHECK_EQ(state->has_backref, row.has_backref);
        CHECK_EQ(state->has_constraint, row.has_constraint);
        CHECK_EQ(state->context, 0u);
        seen[i++] = state;
        // The set can go at once, because the state keeps its own copy; the next loop finds the
        // states again by content.
        re_node_set_free(&set);
    }
    // Asked again, each set gives its own state back.
    i = 0;
    for (const auto &row : rows) {
        re_node_set set = set_of(row.elems);
        CHECK(re_acquire_state(&err, &dfa, &set) == seen[i]);
        // Distinct sets must give distinct states even though they all share one bucket, so the
        // lookup has to compare contents and not just the bucket.
        for (int j = 0; j < i; j++)
            CHECK(seen[j] != seen[i]);
        i++;
        re_node_set_free(&set);
    }

    // States entered in a context: nodes whose constraint on the previous
    // character fails are left out; the set asked for stays the key.
    static const struct {
        int elems[8];
        unsigned context;
        int nodes[8];
        // True when the state keeps the requested set apart from its filtered nodes. That depends
        // on a constrained node being present, not on one being dropped: the second row keeps both
        // nodes and still has a separate entrance set. The third row loses its only node, yet
        // gives a state, as the set asked for is not empty.
        bool separate_entrance;
    } ctx_rows[] = {
        {{N_CHAR, N_LINE_FIRST, -1}, 0, {N_CHAR, -1}, true},
        {{N_CHAR, N_LINE_FIRST, -1}, CONTEXT_NEWLINE, {N_CHAR, N_LINE_FIRST, -1}, true},
        {{N_LINE_FIRST, -1}, CONTEXT_WORD, {-1}, true},
        {{N_CHAR_PREVW, N_END, -1}, CONTEXT_WORD, {N_END, N_CHAR_PREVW, -1}, true},
        {{N_CHAR_PREVW, N_END, -1}, CONTEXT_NEWLINE, {N_END, -1}, true},
        {{N_CHAR_BEGBUF, N_CHAR_PREVW, -1}, CONTEXT_BEGBUF, {N_CHAR_BEGBUF, -1}, true},
        {{N_CHAR_BEGBUF, N_CHAR_PREVW, -1}, CONTEXT_BEGBUF | CONTEXT_WORD, {N_CHAR_PREVW, N_CHAR_BEGBUF, -1}, true},
        {{N_CHAR, -1}, 0, {N_CHAR, -1}, false},
        {{N_CHAR, -1}, CONTEXT_WORD, {N_CHAR, -1}, false},
    };
    re_dfastate_t *ctx_seen[sizeof(ctx_rows) / sizeof(ctx_rows[0])];
    // The first pass creates and checks the states, the second must get the same pointers back.
    for (int pass = 0; pass < 2; pass++) {
        i = 0;
        for (const auto &row : ctx_rows) {
            re_node_set set = set_of(row.elems);
            re_dfastate_t *state = re_acquire_state_context(&err, &dfa, &set, row.context);
            CHECK(state != nullptr);
            if (state == nullptr)
                return;
            if (pass == 0) {
                CHECK(set_is(&state->nodes, row.nodes));
                CHECK(re_node_set_compare(state->entrance_nodes, &set));
                CHECK_EQ(state->entrance_nodes != &state->nodes, row.separate_entrance);
                CHECK_EQ(state->context, row.context);
                // Rows with equal nodes but different contexts must not share a state, so the
                // context is part of the key.
                for (int j = 0; j < i; j++)
                    CHECK(ctx_seen[j] != state);
                ctx_seen[i] = state;
            } else {
                CHECK(ctx_seen[i] == state);
            }
            i++;
            re_node_set_free(&set);
        }
    }

    // Without constrained nodes, context 0 finds the context-free state.
    CHECK(ctx_seen[7] == seen[0]);

    // The budget: states past it are dropped by a flush, the initial ones
    // stay without their tables, and the cache works on afterwards.
    dfa.init_state = seen[0];
    // Two of the four initial pointers name the same state, so a flush meets one state twice and
    // must handle it once.
    dfa.init_state_word = seen[0];
    dfa.init_state_nl = ctx_seen[1];
    dfa.init_state_begbuf = ctx_seen[5];
    // The table comes from the heap because the flush releases it. Its size is charged by hand, as
    // the cache's own allocations would be, so that the byte count stays right when it goes.
    dfa.init_state->trtable = (re_dfastate_t **)calloc(256, sizeof(re_dfastate_t *));
    re_dfa_charge(&dfa, 256 * sizeof(re_dfastate_t *));
    size_t before = dfa.state_bytes;
    CHECK(!re_dfa_over_budget(&dfa));
    // Nothing is allocated for this charge; it only pushes the count past the limit. It comes
    // after before is taken, so the smaller count after the flush shows that dropped states were
    // deducted too.
    re_dfa_charge(&dfa, RE_STATE_CACHE_BUDGET);
    CHECK(re_dfa_over_budget(&dfa));
    re_dfa_flush_states(&dfa);
    CHECK(!re_dfa_over_budget(&dfa));
    CHECK(dfa.state_bytes < before);
    CHECK(dfa.init_state->trtable == nullptr);
    // Three distinct initial states remain: seen[0], ctx_seen[1] and ctx_seen[5].
    CHECK_EQ(dfa.state_table[0].num, 3);
    re_node_set set = set_of(ctx_rows[1].elems);
    CHECK(re_acquire_state_context(&err, &dfa, &set, CONTEXT_NEWLINE) == dfa.init_state_nl);
    re_node_set_free(&set);
    set = set_of(rows[1].elems);
    // This state was dropped by the flush, so it is built anew and the bucket grows to four. Its
    // contents are checked, since the pointer kept in seen[1] is no longer valid.
    re_dfastate_t *again = re_acquire_state(&err, &dfa, &set);
    CHECK(again != nullptr && set_is(&again->nodes, rows[1].elems) && again->halt);
    CHECK_EQ(dfa.state_table[0].num, 4);
    re_node_set_free(&set);

    // Many states in one bucket are all found again.
    re_dfastate_t *many[200];
    for (int pass = 0; pass < 2; pass++) {
        for (int k = 0; k < 200; k++) {
            int elems[] = {N_CHAR, N_END, -1, -1};
            if (k & 1)
                elems[1] = N_BACKREF;
            re_node_set s = set_of(elems);
            // Odd and even k pick one of two node sets, and each pair moves on to the next of 16
            // contexts. That makes 32 different keys, which then repeat: k = 0 and k = 32 ask for
            // the same state.
            re_dfastate_t *st = re_acquire_state_context(&err, &dfa, &s, (unsigned)(k / 2) % 16);
            if (pass == 0)
                many[k] = st;
            else
                CHECK(many[k] == st);
            re_node_set_free(&s);
        }
    }
    // Also releases the states, so no pointer kept in seen, ctx_seen or many may be used after
    // this.
    re_state_table_free(&dfa);
    CHECK(dfa.state_table == nullptr);
}

// The node sets are tested before the states, whose keys are built from them, so a fault in the
// sets shows up first in its own test.
int main(void)
{
    test_records();
    test_error_texts();
    test_bitsets();
    test_node_set_table();
    test_node_set_small_ops();
    test_node_set_random();
    test_states();
    return test_done();
}
