// The regular-expression engine's shared records: error codes, syntax bits,
// tokens and nodes, node sets, states and the compiled automaton.
//
// The caller-visible records (re_pattern_buffer, re_registers, regmatch_t),
// the codes and the syntax bits are those of the public header.
#pragma once

#include <regex.h>
#include <stddef.h>
#include <stdlib.h>
#include <sys/smutex.h>
#include <wchar.h>
#include <wctype.h>

extern "C" {

// The error texts: NUL-terminated strings, and where each starts.
extern const char __re_error_msgid[];
extern const size_t __re_error_msgid_idx[];

}  // extern "C"

static_assert(sizeof(re_pattern_buffer) == 32, "callers embed the pattern record");
static_assert(sizeof(re_registers) == 12 && sizeof(regmatch_t) == 8, "callers embed the registers");

// Token and node types.  Types with the bit of value 8 (8 to 12) consume no
// input; 16 and 17 exist only in the tree, 18 and above only as tokens.
enum re_token_type_t : unsigned char {
    NON_TYPE = 0,
    CHARACTER = 1,
    END_OF_RE = 2,
    SIMPLE_BRACKET = 3,
    OP_BACK_REF = 4,
    OP_PERIOD = 5,
    COMPLEX_BRACKET = 6,
    OP_UTF8_PERIOD = 7,
    OP_OPEN_SUBEXP = 8,
    OP_CLOSE_SUBEXP = 9,
    OP_ALT = 10,
    OP_DUP_ASTERISK = 11,
    ANCHOR = 12,
    CONCAT = 16,
    SUBEXP = 17,
    OP_DUP_PLUS = 18,
    OP_DUP_QUESTION = 19,
    OP_OPEN_BRACKET = 20,
    OP_CLOSE_BRACKET = 21,
    OP_CHARSET_RANGE = 22,
    OP_OPEN_DUP_NUM = 23,
    OP_CLOSE_DUP_NUM = 24,
    OP_NON_MATCH_LIST = 25,
    OP_OPEN_COLL_ELEM = 26,
    OP_CLOSE_COLL_ELEM = 27,
    OP_OPEN_EQUIV_CLASS = 28,
    OP_CLOSE_EQUIV_CLASS = 29,
    OP_OPEN_CHAR_CLASS = 30,
    OP_CLOSE_CHAR_CLASS = 31,
    OP_WORD = 32,
    OP_NOTWORD = 33,
    OP_SPACE = 34,
    OP_NOTSPACE = 35,
    BACK_SLASH = 36
};

constexpr unsigned EPSILON_BIT = 8;
constexpr bool IS_EPSILON_NODE(unsigned type) { return (type & EPSILON_BIT) != 0; }

// Context constraints of nodes and anchors.
constexpr unsigned PREV_WORD_CONSTRAINT = 0x1;
constexpr unsigned PREV_NOTWORD_CONSTRAINT = 0x2;
constexpr unsigned NEXT_WORD_CONSTRAINT = 0x4;
constexpr unsigned NEXT_NOTWORD_CONSTRAINT = 0x8;
constexpr unsigned PREV_NEWLINE_CONSTRAINT = 0x10;
constexpr unsigned NEXT_NEWLINE_CONSTRAINT = 0x20;
constexpr unsigned PREV_BEGBUF_CONSTRAINT = 0x40;
constexpr unsigned NEXT_ENDBUF_CONSTRAINT = 0x80;
constexpr unsigned WORD_DELIM_CONSTRAINT = 0x100;
constexpr unsigned NOT_WORD_DELIM_CONSTRAINT = 0x200;

enum re_context_type : unsigned {
    INSIDE_WORD = PREV_WORD_CONSTRAINT | NEXT_WORD_CONSTRAINT,
    WORD_FIRST = PREV_NOTWORD_CONSTRAINT | NEXT_WORD_CONSTRAINT,
    WORD_LAST = PREV_WORD_CONSTRAINT | NEXT_NOTWORD_CONSTRAINT,
    INSIDE_NOTWORD = PREV_NOTWORD_CONSTRAINT | NEXT_NOTWORD_CONSTRAINT,
    LINE_FIRST = PREV_NEWLINE_CONSTRAINT,
    LINE_LAST = NEXT_NEWLINE_CONSTRAINT,
    BUF_FIRST = PREV_BEGBUF_CONSTRAINT,
    BUF_LAST = NEXT_ENDBUF_CONSTRAINT,
    WORD_DELIM = WORD_DELIM_CONSTRAINT,
    NOT_WORD_DELIM = NOT_WORD_DELIM_CONSTRAINT
};

// The context a state is entered in.
constexpr unsigned CONTEXT_WORD = 1;
constexpr unsigned CONTEXT_NEWLINE = 2;
constexpr unsigned CONTEXT_BEGBUF = 4;
constexpr unsigned CONTEXT_ENDBUF = 8;

// Whether a constraint on the previous character rules a node out in a context.
constexpr bool NOT_SATISFY_PREV_CONSTRAINT(unsigned constraint, unsigned context)
{
    return ((constraint & PREV_WORD_CONSTRAINT) && !(context & CONTEXT_WORD)) ||
           ((constraint & PREV_NOTWORD_CONSTRAINT) && (context & CONTEXT_WORD)) ||
           ((constraint & PREV_NEWLINE_CONSTRAINT) && !(context & CONTEXT_NEWLINE)) ||
           ((constraint & PREV_BEGBUF_CONSTRAINT) && !(context & CONTEXT_BEGBUF));
}

// 256-bit byte sets: bit b of word b/32 for byte b.
typedef unsigned bitset_word_t;
constexpr int BITSET_WORD_BITS = 32;
constexpr int BITSET_WORDS = 256 / BITSET_WORD_BITS;
typedef bitset_word_t bitset_t[BITSET_WORDS];
typedef bitset_word_t *re_bitset_ptr_t;

inline bool bitset_contain(const bitset_t set, unsigned char b)
{
    return (set[b / BITSET_WORD_BITS] >> (b % BITSET_WORD_BITS)) & 1;
}
inline void bitset_set(bitset_t set, unsigned char b)
{
    set[b / BITSET_WORD_BITS] |= (bitset_word_t)1 << (b % BITSET_WORD_BITS);
}
inline void bitset_clear(bitset_t set, unsigned char b)
{
    set[b / BITSET_WORD_BITS] &= ~((bitset_word_t)1 << (b % BITSET_WORD_BITS));
}
void bitset_not(bitset_t set);
void bitset_merge(bitset_t dest, const bitset_t src);
void bitset_mask(bitset_t dest, const bitset_t src);

struct re_charset_t;

// A token of the parser and a node of the automaton: two words.
struct re_token_t {
    union {
        unsigned char c;
        re_bitset_ptr_t sbcset;
        re_charset_t *mbcset;
        int idx;
        re_context_type ctx_type;
    } opr;
    unsigned type : 8;
    unsigned constraint : 10;
    unsigned duplicated : 1;
    unsigned opt_subexp : 1;
    unsigned accept_mb : 1;
    unsigned mb_partial : 1;
    unsigned word_char : 1;
};
static_assert(sizeof(re_token_t) == 8, "a token is two words");

// Sorted sets of node indices.
struct re_node_set {
    int alloc;
    int nelem;
    int *elems;
};

reg_errcode_t re_node_set_alloc(re_node_set *set, int size);
reg_errcode_t re_node_set_init_1(re_node_set *set, int elem);
reg_errcode_t re_node_set_init_2(re_node_set *set, int elem1, int elem2);
reg_errcode_t re_node_set_init_copy(re_node_set *dest, const re_node_set *src);
reg_errcode_t re_node_set_init_union(re_node_set *dest, const re_node_set *src1, const re_node_set *src2);
reg_errcode_t re_node_set_add_intersect(re_node_set *dest, const re_node_set *src1, const re_node_set *src2);
reg_errcode_t re_node_set_merge(re_node_set *dest, const re_node_set *src);
int re_node_set_insert(re_node_set *set, int elem);
int re_node_set_insert_last(re_node_set *set, int elem);
// Whether the sets are equal; where elem is in set (index + 1) or 0.  Both
// run at every step of the searches that prune or fill registers.
inline int re_node_set_compare(const re_node_set *set1, const re_node_set *set2)
{
    if (set1 == nullptr || set2 == nullptr || set1->nelem != set2->nelem)
        return 0;
    for (int i = set1->nelem; --i >= 0;)
        if (set1->elems[i] != set2->elems[i])
            return 0;
    return 1;
}
inline int re_node_set_contains(const re_node_set *set, int elem)
{
    int lo = 0, hi = set->nelem;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (set->elems[mid] < elem)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < set->nelem && set->elems[lo] == elem ? lo + 1 : 0;
}
void re_node_set_remove_at(re_node_set *set, int idx);
inline void re_node_set_init_empty(re_node_set *set)
{
    set->alloc = set->nelem = 0;
    set->elems = nullptr;
}
void re_node_set_free(re_node_set *set);

// A state of the deterministic automaton.
struct re_dfastate_t {
    unsigned hash;
    re_node_set nodes;
    re_node_set non_eps_nodes;
    re_node_set inveclosure;
    re_node_set *entrance_nodes;
    re_dfastate_t **trtable;
    re_dfastate_t **word_trtable;
    unsigned context : 4;
    unsigned halt : 1;
    unsigned accept_mb : 1;
    unsigned has_backref : 1;
    unsigned has_constraint : 1;
};

struct re_state_table_entry {
    int num;
    int alloc;
    re_dfastate_t **array;
};

struct bin_tree_t;
struct bin_tree_storage_t;

// The compiled automaton, at buffer of the pattern record.
struct re_dfa_t {
    re_token_t *nodes;
    size_t nodes_alloc;
    size_t nodes_len;
    int *nexts;
    int *org_indices;
    re_node_set *edests;
    re_node_set *eclosures;
    re_node_set *inveclosures;
    re_state_table_entry *state_table;
    re_dfastate_t *init_state;
    re_dfastate_t *init_state_word;
    re_dfastate_t *init_state_nl;
    re_dfastate_t *init_state_begbuf;
    bin_tree_t *str_tree;
    bin_tree_storage_t *str_tree_storage;
    int str_tree_storage_idx;
    re_bitset_ptr_t sb_char;
    unsigned state_hash_mask;
    int init_node;
    int nbackref;
    bitset_word_t used_bkref_map;
    bitset_word_t completed_bkref_map;
    unsigned has_plural_match : 1;
    unsigned has_mb_node : 1;
    unsigned is_utf8 : 1;
    unsigned map_notascii : 1;
    unsigned word_ops_used : 1;
    int mb_cur_max;
    bitset_t word_char;
    reg_syntax_t syntax;
    int *subexp_map;
    _smutex lock;
    // Bytes held by the states of state_table (the cache's budget).
    size_t state_bytes;
    // Tree nodes made so far (the node budget).
    size_t str_tree_nodes;
    // The one byte a match can start with (-1: several or none), as of the
    // last fastmap computed into fastmap_single_map: the search then looks
    // for it with memchr.
    int fastmap_single;
    const char *fastmap_single_map;
};

// The state cache keeps at most this many bytes of states per pattern; a
// search that would need more flushes it and rebuilds what it needs.
constexpr size_t RE_STATE_CACHE_BUDGET = 8u << 20;

// The state table of a pattern of length bytes (smallest power of two
// strictly above it), and its release with every state.
reg_errcode_t re_state_table_init(re_dfa_t *dfa, size_t length);
void re_state_table_free(re_dfa_t *dfa);

re_dfastate_t *re_acquire_state(reg_errcode_t *err, re_dfa_t *dfa, const re_node_set *nodes);
re_dfastate_t *re_acquire_state_context(reg_errcode_t *err, re_dfa_t *dfa, const re_node_set *nodes,
                                        unsigned context);
void free_state(re_dfastate_t *state);

// The cache's accounting: builders of per-state tables charge their bytes;
// past the budget the caller flushes at a point where it holds no state but
// the initial ones, which stay (without their transition tables).
inline void re_dfa_charge(re_dfa_t *dfa, size_t cb) { dfa->state_bytes += cb; }
inline bool re_dfa_over_budget(const re_dfa_t *dfa) { return dfa->state_bytes > RE_STATE_CACHE_BUDGET; }
void re_dfa_flush_states(re_dfa_t *dfa);
// Drops every state's tables, which only a step reads while it runs; the
// states stay, since a state log may hold them.
void re_dfa_drop_tables(re_dfa_t *dfa);

// regerror's text for a code: copies at most size - 1 bytes and a NUL,
// returns the length of the whole text plus one.
size_t re_error_text(int errcode, char *errbuf, size_t errbuf_size);

// Checked sizes: false when count elements of size bytes do not fit.
inline bool re_size_ok(size_t count, size_t size, size_t *total)
{
    return !__builtin_mul_overflow(count, size, total) && *total <= 0x7fffffffu;
}

// The engine's view of a pattern or subject: translated, case-folded and
// decoded into one wide character per character start, over a window that
// starts at the current match start and is built on demand.
struct re_string_t {
    const unsigned char *raw_mbs;
    unsigned char *mbs;
    wint_t *wcs;
    int *offsets;
    mbstate_t cur_state;
    int raw_mbs_idx;
    int valid_len;
    int valid_raw_len;
    int bufs_len;
    int cur_idx;
    int raw_len;
    int len;
    int raw_stop;
    int stop;
    unsigned tip_context;
    const unsigned char *trans;
    const bitset_word_t *word_char;
    unsigned char icase;
    unsigned char is_utf8;
    unsigned char map_notascii;
    unsigned char mbs_allocated;
    unsigned char offsets_needed;
    unsigned char newline_anchor;
    unsigned char word_ops_used;
    int mb_cur_max;
};

reg_errcode_t re_string_construct(re_string_t *pstr, const char *str, int len, const unsigned char *trans, bool icase,
                                  const re_dfa_t *dfa);
reg_errcode_t re_string_allocate(re_string_t *pstr, const char *str, int len, int init_len,
                                 const unsigned char *trans, bool icase, const re_dfa_t *dfa);
reg_errcode_t re_string_realloc_buffers(re_string_t *pstr, int new_buf_len);
// Moves the window to start at raw index idx and builds it.
reg_errcode_t re_string_reconstruct_general(re_string_t *pstr, int idx, int eflags);
// Builds the buffer from valid_len as far as its capacity and the string go.
reg_errcode_t re_string_build(re_string_t *pstr);
void re_string_destruct(re_string_t *pstr);
// The context at idx of the window (-1 the position before it, len its end).
unsigned re_string_context_general(const re_string_t *pstr, int idx, int eflags);

// The context a byte gives the position after it.
inline unsigned re_string_byte_context(const re_string_t *pstr, unsigned char c)
{
    if (pstr->word_char != nullptr && bitset_contain(pstr->word_char, c))
        return CONTEXT_WORD;
    return c == '\n' && pstr->newline_anchor ? CONTEXT_NEWLINE : 0;
}

// The searches call these at every start and step: a single-byte subject
// read in place takes the short way.
inline unsigned re_string_context_at(const re_string_t *pstr, int idx, int eflags)
{
    if (pstr->mb_cur_max == 1 && idx >= 0 && idx < pstr->len)
        return re_string_byte_context(pstr, pstr->mbs[idx]);
    return re_string_context_general(pstr, idx, eflags);
}
inline reg_errcode_t re_string_reconstruct(re_string_t *pstr, int idx, int eflags)
{
    if (pstr->mb_cur_max == 1 && !pstr->mbs_allocated && idx > 0 && idx >= pstr->raw_mbs_idx && idx <= pstr->raw_len) {
        pstr->tip_context = re_string_byte_context(pstr, pstr->raw_mbs[idx - 1]);
        pstr->mbs = (unsigned char *)pstr->raw_mbs + idx;
        pstr->raw_mbs_idx = idx;
        pstr->len = pstr->raw_len - idx;
        pstr->stop = pstr->raw_stop - idx;
        pstr->valid_len = pstr->valid_raw_len = pstr->len;
        pstr->cur_idx = 0;
        return REG_NOERROR;
    }
    return re_string_reconstruct_general(pstr, idx, eflags);
}
unsigned char re_string_peek_byte_case(const re_string_t *pstr, int idx);
unsigned char re_string_fetch_byte_case(re_string_t *pstr);
// Decodes without storing from the built part up to the raw index new_raw_idx;
// gives the window position reached and the last character decoded.
int re_string_skip_chars(re_string_t *pstr, int new_raw_idx, wint_t *last_wc);

inline bool re_string_first_byte(const re_string_t *pstr, int idx)
{
    return idx == pstr->valid_len || pstr->wcs[idx] != WEOF;
}
inline int re_string_char_size_at(const re_string_t *pstr, int idx)
{
    if (pstr->mb_cur_max == 1)
        return 1;
    int c = 1;
    while (idx + c < pstr->valid_len && pstr->wcs[idx + c] == WEOF)
        c++;
    return c;
}
inline wint_t re_string_wchar_at(const re_string_t *pstr, int idx)
{
    return pstr->mb_cur_max == 1 ? (wint_t)pstr->mbs[idx] : pstr->wcs[idx];
}
inline int re_string_elem_size_at(const re_string_t *, int) { return 1; }
inline unsigned char re_string_byte_at(const re_string_t *pstr, int idx) { return pstr->mbs[idx]; }

// The tokenizers: the token at the read position and its length in bytes.
// peek_token_bracket reads inside bracket expressions (a quoting backslash
// is stepped over there, so the caller's advance by one completes it).
int peek_token(re_token_t *token, re_string_t *input, reg_syntax_t syntax);
int peek_token_bracket(re_token_t *token, re_string_t *input, reg_syntax_t syntax);
void fetch_token(re_token_t *result, re_string_t *input, reg_syntax_t syntax);

// A pattern may have at most this many tree nodes (and automaton nodes):
// past it compiling fails as if memory had run out.
constexpr size_t RE_NODE_BUDGET = 1u << 20;

// What a bracket expression holds beyond its byte set.
struct re_charset_t {
    wchar_t *mbchars;
    wchar_t *range_starts;
    wchar_t *range_ends;
    wctype_t *char_classes;
    unsigned non_match : 1;
    int nmbchars;
    int ncoll_syms;
    int nequiv_classes;
    int nranges;
    int nchar_classes;
};

// The parse tree, in chunks of 31 nodes chained from str_tree_storage.
struct bin_tree_t {
    bin_tree_t *parent;
    bin_tree_t *left;
    bin_tree_t *right;
    bin_tree_t *first;
    bin_tree_t *next;
    re_token_t token;
    int node_idx;
};

constexpr int BIN_TREE_STORAGE_SIZE = 31;

struct bin_tree_storage_t {
    bin_tree_storage_t *next;
    bin_tree_t data[BIN_TREE_STORAGE_SIZE];
};

// A new node with its children (NULL when the budget or the memory ran
// out); the token is copied, not owned by the copy when duplicated.
bin_tree_t *create_token_tree(re_dfa_t *dfa, bin_tree_t *left, bin_tree_t *right, const re_token_t *token);
bin_tree_t *create_tree(re_dfa_t *dfa, bin_tree_t *left, bin_tree_t *right, re_token_type_t type);
// A deep copy of root's subtree whose tokens share root's sets.
bin_tree_t *duplicate_tree(const bin_tree_t *root, re_dfa_t *dfa);
// Walks of root's subtree, ended by the first error fn returns.
reg_errcode_t postorder(bin_tree_t *root, reg_errcode_t (*fn)(void *, bin_tree_t *), void *extra);
reg_errcode_t preorder(bin_tree_t *root, reg_errcode_t (*fn)(void *, bin_tree_t *), void *extra);
void free_charset(re_charset_t *cset);
void free_token(re_token_t *node);
// For the walks: frees a node's sets (it then owns none); marks SUBEXP
// nodes of index extra.
reg_errcode_t free_tree(void *extra, bin_tree_t *node);
reg_errcode_t mark_opt_subexp(void *extra, bin_tree_t *node);
// Gives back every chunk of the tree with the sets its nodes still own
// (a node whose token went to the automaton is marked as not owning them).
void free_tree_storage(re_dfa_t *dfa);

// The count of an interval up to "}" or ",": -1 without digits, -2 when
// malformed, above RE_DUP_MAX or cut by the end of the pattern.
int fetch_number(re_string_t *input, re_token_t *token, reg_syntax_t syntax);

// Grows a full array of n elements to 2n + 1 (the bracket set's arrays);
// the new array is stored the moment it is obtained.
template <typename T>
bool re_grow_full(T **array, int n, int alloc, int *new_alloc)
{
    if (n < alloc) {
        *new_alloc = alloc;
        return true;
    }
    size_t cb;
    long long capacity = 2LL * n + 1;
    if (capacity > 0x7fffffff || !re_size_ok((size_t)capacity, sizeof(T), &cb))
        return false;
    T *p = (T *)realloc(*array, cb);
    if (p == nullptr)
        return false;
    *array = p;
    *new_alloc = (int)capacity;
    return true;
}

// An element of a bracket expression as the parser reads it.
enum bracket_elem_type { SB_CHAR, MB_CHAR, EQUIV_CLASS, COLL_SYM, CHAR_CLASS };

struct bracket_elem_t {
    bracket_elem_type type;
    union {
        unsigned char ch;
        unsigned char *name;
        wchar_t wch;
    } opr;
};

// Adds a class's bytes (through trans) to sbcset and its handle to mbcset:
// REG_ECTYPE for an unknown name; folded, "upper" and "lower" are "alpha".
reg_errcode_t build_charclass(const unsigned char *trans, re_bitset_ptr_t sbcset, re_charset_t *mbcset,
                              int *char_class_alloc, const char *class_name, reg_syntax_t syntax);
// Adds a range: the bytes that collate between its ends, and in multibyte
// locales the pair of ends.
reg_errcode_t build_range_exp(const re_dfa_t *dfa, reg_syntax_t syntax, re_bitset_ptr_t sbcset, re_charset_t *mbcset,
                              int *range_alloc, const bracket_elem_t *start_elem, const bracket_elem_t *end_elem);

// A bracket expression from after its "[" through its "]": a SIMPLE_BRACKET,
// a COMPLEX_BRACKET, or both under an OP_ALT; NULL with *err on an error.
bin_tree_t *parse_bracket_exp(re_string_t *regexp, re_dfa_t *dfa, re_token_t *token, reg_syntax_t syntax,
                              reg_errcode_t *err);

// The word bytes of the locale (alphanumeric and "_"), for word operators.
void init_word_char(re_dfa_t *dfa);
// One class as a bracket ("\w" "\W" "\s" "\S"): its bytes with extra,
// negated when non_match; with the wide part in multibyte locales.
bin_tree_t *build_charclass_op(re_dfa_t *dfa, const unsigned char *trans, const char *class_name, const char *extra,
                               bool non_match, reg_errcode_t *err);

// The pattern in regexp as a tree ending in END_OF_RE; counts re_nsub and
// stores syntax in the automaton.  NULL with *err on an error (the nodes
// made stay in the chunks for free_tree_storage).
bin_tree_t *parse(re_string_t *regexp, regex_t *preg, reg_syntax_t syntax, reg_errcode_t *err);

// The automaton's closures hold at most this many elements in all: past it
// compiling fails as if memory had run out (nested groups make closures
// grow with the square of the depth).
constexpr size_t RE_CLOSURE_BUDGET = 1u << 24;

// Automaton nodes: a new node copying token (-1 past the node budget or
// without memory); a copy of node org_idx under constraint; the newest copy
// of org_node with exactly that constraint, or -1.
int re_dfa_add_node(re_dfa_t *dfa, re_token_t token);
int duplicate_node(re_dfa_t *dfa, int org_idx, unsigned constraint);
int search_duplicated_node(const re_dfa_t *dfa, int org_node, unsigned constraint);
// Copies what follows an anchor with its constraint, from top_org_node
// (whose copy is top_clone_node) up to the consuming nodes.
reg_errcode_t duplicate_node_closure(re_dfa_t *dfa, int top_org_node, int top_clone_node, int root_node,
                                     unsigned init_constraint);
// Every node's epsilon closure, and the inverse closures.
reg_errcode_t calc_eclosure(re_dfa_t *dfa);
reg_errcode_t calc_inveclosure(re_dfa_t *dfa);

// Compiles pattern (length bytes) into preg->buffer, which is made or grown
// to a re_dfa_t.  Clears fastmap_accurate, not_bol, not_eol, can_be_null,
// regs_allocated and re_nsub, sets syntax; keeps translate, fastmap,
// newline_anchor and no_sub.  On an error the automaton is freed, buffer is
// NULL and allocated 0.  The fastmap is not computed here.
reg_errcode_t re_compile_internal(regex_t *preg, const char *pattern, size_t length, reg_syntax_t syntax);
// Frees the automaton and everything it holds, the record included.
void free_dfa_content(re_dfa_t *dfa);
// Sets in fastmap the bytes a match from init_state can start with, and
// can_be_null when it can match empty; the caller clears the map first.
void re_compile_fastmap_iter(regex_t *bufp, const re_dfastate_t *init_state, char *fastmap);
