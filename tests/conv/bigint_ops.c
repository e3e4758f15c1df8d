/*
 * The big-integer operations, one per input line, for bigint.py, which
 * checks the answers against Python's integers.  A big integer is written
 * as its words, most significant first, joined by '.', or "0" for zero.
 * Every destination lies in an area of its own, and an answer ends with
 * "overrun" when an operation changed anything at or after max words there.
 */
#include <sys/bigint.h>
#include "lines.h"

/* Runs the big-integer operations named on the lines of standard input and writes their answers.
   Operands and destinations are small descriptors whose words lie in the static areas of g_aw,
   which are filled with a canary before use. main must have the destination ready before it calls
   snap, because guard_after later compares the destination's area with that copy and raises
   g_fOverrun on a difference. In the in-place forms the destination shares its words with an
   operand, so the operation writes over its own input. */
#define GUARD 8
#define CANARY 0xdeadbeefu
#define AREA 8192

static _bi_word g_aw[4][AREA + GUARD];

/* Parses "w.w.w" into the area iArea, with the guard words after max. */
static _bi_bigint *parse_big(char **ppsz, int iArea, _bi_bigint *p, int cMax)
{
    const char *psz = lines_field(ppsz), *pch;
    int n = 0, i;
    _bi_word *pw = g_aw[iArea];
    /* The whole area is refilled, so words left by an earlier line cannot pass for part of this
       operand. */
    for (i = 0; i < AREA + GUARD; i++)
        pw[i] = CANARY;
    /* One more word than there are dots: "1.0.5" has two dots and so three words. */
    for (pch = psz; *pch; pch++)
        if (*pch == '.')
            n++;
    n++;
    p->v = pw;
    p->n = 0;
    /* The text starts with the most significant word but v[0] is the least significant, so the
       index runs down: in "1.0.5" the 1 goes to pw[2] and the 5 to pw[0]. */
    for (i = n - 1; i >= 0; i--) {
        _bi_word w = 0;
        /* Setting bit 0x20 folds upper case to lower, so 'F' and 'f' both give 15. */
        for (; *psz && *psz != '.'; psz++)
            w = w << 4 | (unsigned)(*psz <= '9' ? *psz - '0' : (*psz | 0x20) - 'a' + 10);
        if (*psz == '.')
            psz++;
        pw[i] = w;
    }
    /* Zero is held as no words at all. A zero word at the top of a longer text is kept, so "0.5"
       still has two words. */
    p->n = n == 1 && pw[0] == 0 ? 0 : n;
    (void)cMax;
    return p;
}

/* An empty destination of max words in the area iArea. */
static _bi_bigint *empty_big(int iArea, _bi_bigint *p)
{
    int i;
    for (i = 0; i < AREA + GUARD; i++)
        g_aw[iArea][i] = CANARY;
    p->v = g_aw[iArea];
    /* A count of -1 stands for "not set"; out_big shows it as "?" if an operation reports success
       without storing a count. */
    p->n = -1;
    return p;
}

static _bi_word g_awSnap[4][AREA + GUARD];
static int g_fOverrun;

/* The areas as they are just before the operation. */
static void snap(void)
{
    int i, j;
    /* The copy is needed because an in-place operand may itself have words at or after max, which
       a comparison with the canary would take for an overrun. */
    for (i = 0; i < 4; i++)
        for (j = 0; j < AREA + GUARD; j++)
            g_awSnap[i][j] = g_aw[i][j];
}

/* Nothing at or after max words of the destination changed. */
static void guard_after(const _bi_bigint *p, int cMax)
{
    /* The area is worked out from the pointer, since an in-place destination lies in its operand's
       area: an offset of 16400 words divided by 8200 gives area 2. */
    int iArea = (int)((p->v - g_aw[0]) / (AREA + GUARD)), i;
    for (i = cMax; i < AREA + GUARD; i++)
        if (p->v[i] != g_awSnap[iArea][i])
            g_fOverrun = 1;
}

static void out_big(const _bi_bigint *p)
{
    int i;
    out_str(" ");
    if (p->n <= 0) {
        out_str(p->n < 0 ? "?" : "0");
        return;
    }
    /* Words after the first are written as out_hex_plain gives them, so the reader must split at
       the dots and not join the digits. */
    for (i = p->n - 1; i >= 0; i--) {
        out_hex_plain(p->v[i]);
        if (i)
            out_str(".");
    }
}

int main(void)
{
    char *pszLine;
    if (!lines_read_stdin())
        return 2;
    while ((pszLine = lines_next()) != 0) {
        char *psz = pszLine;
        const char *pszOp = lines_field(&psz);
        _bi_bigint a, b, d, q;
        /* fD says that d is a destination to print and check, fQ that q is one too; cMax and cMax2
           are their limits. */
        int rc = 0, cMax, cMax2, fD = 1, fQ = 0, k;
        _bi_word w, w2;
        if (!*pszOp)
            continue;
        /* guard_after can raise the flag but not clear it, so without this one overrun would mark
           the following lines too. */
        g_fOverrun = 0;
        out_str(pszOp);
        /* Operations with a destination of max words: "OP max operands". */
        if (lines_streq(pszOp, "set_w")) {
            cMax = (int)lines_dec(&psz);
            empty_big(0, &d);
            snap();
            rc = _bi_set_w(&d, cMax, (_bi_word)lines_hex(&psz));
        } else if (lines_streq(pszOp, "set_d")) {
            cMax = (int)lines_dec(&psz);
            /* The first word is read in a statement of its own, because C does not fix the order
               in which two reads among the arguments of one call would happen. */
            w = (_bi_word)lines_hex(&psz);
            empty_big(0, &d);
            snap();
            rc = _bi_set_d(&d, cMax, w, (_bi_word)lines_hex(&psz));
        } else if (lines_streq(pszOp, "set_b")) {
            cMax = (int)lines_dec(&psz);
            empty_big(0, &d);
            snap();
            /* The operand is parsed after the snapshot, which does no harm: it fills area 1, while
               the check looks at area 0. */
            rc = _bi_set_b(&d, cMax, parse_big(&psz, 1, &a, 0));
        } else if (lines_streq(pszOp, "add") || lines_streq(pszOp, "add_in_a") || lines_streq(pszOp, "add_in_b")) {
            cMax = (int)lines_dec(&psz);
            parse_big(&psz, 1, &a, 0);
            parse_big(&psz, 2, &b, 0);
            /* Testing pszOp[3] first keeps plain "add" from being read past its end. Copying the
               descriptor makes d share the operand's words while keeping a count of its own. */
            if (pszOp[3] && pszOp[7] == 'a')
                d = a;
            else if (pszOp[3] && pszOp[7] == 'b')
                d = b;
            else
                empty_big(0, &d);
            snap();
            rc = _bi_add_bb(&d, cMax, &a, &b);
        } else if (lines_streq(pszOp, "mul_w") || lines_streq(pszOp, "mul_w_in")) {
            cMax = (int)lines_dec(&psz);
            parse_big(&psz, 1, &a, 0);
            w = (_bi_word)lines_hex(&psz);
            if (pszOp[5])
                d = a;
            else
                empty_big(0, &d);
            snap();
            rc = _bi_mul_bw(&d, cMax, &a, w);
        } else if (lines_streq(pszOp, "mul")) {
            cMax = (int)lines_dec(&psz);
            parse_big(&psz, 1, &a, 0);
            parse_big(&psz, 2, &b, 0);
            empty_big(0, &d);
            snap();
            rc = _bi_mul_bb(&d, cMax, &a, &b);
        } else if (lines_streq(pszOp, "shl_w")) {
            cMax = (int)lines_dec(&psz);
            w = (_bi_word)lines_hex(&psz);
            empty_big(0, &d);
            snap();
            rc = _bi_shl_w(&d, cMax, w, (int)lines_dec(&psz));
        } else if (lines_streq(pszOp, "shl") || lines_streq(pszOp, "shl_in") || lines_streq(pszOp, "shr") || lines_streq(pszOp, "shr_in")) {
            cMax = (int)lines_dec(&psz);
            parse_big(&psz, 1, &a, 0);
            k = (int)lines_dec(&psz);
            if (pszOp[3])
                d = a;
            else
                empty_big(0, &d);
            snap();
            /* The third letter tells "shl" from "shr". */
            rc = pszOp[2] == 'l' ? _bi_shl_b(&d, cMax, &a, k) : _bi_shr_b(&d, cMax, &a, k);
        } else if (lines_streq(pszOp, "pow5")) {
            int e;
            const char *pszX;
            cMax = (int)lines_dec(&psz);
            e = (int)lines_dec(&psz);
            k = (int)lines_dec(&psz);
            /* The blanks are skipped by hand so that the first character of the last field can be
               seen before it is parsed: '-' passes a null pointer instead of a factor. */
            while (*psz == ' ')
                psz++;
            pszX = psz;
            empty_big(0, &d);
            snap();
            rc = _bi_pow5(&d, cMax, e, k, *pszX == '-' ? 0 : parse_big(&psz, 1, &a, 0));
        } else if (lines_streq(pszOp, "div_w")) {
            cMax = (int)lines_dec(&psz);
            parse_big(&psz, 1, &a, 0);
            w = (_bi_word)lines_hex(&psz);
            /* With the canary stored first, a remainder that the routine fails to write shows up
               in the answer. */
            w2 = CANARY;
            empty_big(0, &d);
            snap();
            rc = _bi_div_rem_bw(&d, cMax, &w2, &a, w);
            if (!rc) {
                out_str(" r");
                out_hex_plain(w2);
            }
        } else if (lines_streq(pszOp, "div")) {
            /* div max-num max-quot num den: d is the remainder (num), q the quotient */
            cMax = (int)lines_dec(&psz);
            cMax2 = (int)lines_dec(&psz);
            parse_big(&psz, 0, &d, 0);
            parse_big(&psz, 2, &b, 0);
            empty_big(1, &q);
            snap();
            rc = _bi_div_rem_bb(&d, cMax, &q, cMax2, &b);
            fQ = 1;
        } else if (lines_streq(pszOp, "div_p2")) {
            cMax = (int)lines_dec(&psz);
            parse_big(&psz, 0, &d, 0);
            k = (int)lines_dec(&psz);
            empty_big(1, &q);
            snap();
            rc = _bi_div_rem_pow2(&d, &q, cMax, k);
            /* The limit on the line belongs to the quotient, so it moves to cMax2; the remainder
               has no limit of its own and is checked against the guard words alone. */
            cMax2 = cMax;
            cMax = AREA;
            fQ = 1;
        } else if (lines_streq(pszOp, "wdiv_p2")) {
            parse_big(&psz, 0, &d, 0);
            snap();
            /* The quotient digit is the return value here, so rc stays 0 and the remainder in d is
               always printed. */
            w = _bi_wdiv_rem_pow2(&d, (int)lines_dec(&psz));
            out_str(" q");
            out_hex_plain(w);
            cMax = AREA;
        } else if (lines_streq(pszOp, "hdiv")) {
            parse_big(&psz, 0, &d, 0);
            parse_big(&psz, 2, &b, 0);
            snap();
            w = _bi_hdiv_rem_b(&d, &b);
            out_str(" q");
            out_hex_plain(w);
            cMax = AREA;
        } else if (lines_streq(pszOp, "sub_mul")) {
            parse_big(&psz, 0, &d, 0);
            parse_big(&psz, 2, &b, 0);
            snap();
            rc = _bi_sub_mul_bw(&d, &b, (_bi_word)lines_hex(&psz));
            cMax = AREA;
        } else if (lines_streq(pszOp, "estimate")) {
            _bi_word aw[3];
            /* The words come most significant first, and the routine gets a pointer to the top
               one, with the lower ones before it in memory. */
            aw[2] = (_bi_word)lines_hex(&psz);
            aw[1] = (_bi_word)lines_hex(&psz);
            aw[0] = (_bi_word)lines_hex(&psz);
            w = (_bi_word)lines_hex(&psz);
            out_str(" q");
            out_hex_plain(_bi_div_estimate(aw + 2, w, (_bi_word)lines_hex(&psz)));
            out_nl();
            /* Skips the common ending, as there is neither a return code nor a destination to
               report. */
            continue;
        } else {
            /* Read-only: "fls a", "cmp a b", "cmp_p2 a k" */
            fD = 0;
            parse_big(&psz, 1, &a, 0);
            if (lines_streq(pszOp, "fls"))
                rc = _bi_fls(&a);
            else if (lines_streq(pszOp, "cmp"))
                rc = _bi_cmp_bb(&a, parse_big(&psz, 2, &b, 0));
            else if (lines_streq(pszOp, "cmp_p2"))
                rc = _bi_cmp_pow2(&a, (int)lines_dec(&psz));
            else
                out_str(" unknown");
        }
        out_str(" ");
        out_int(rc);
        if (fD && !rc) {
            out_big(&d);
            if (fQ)
                out_big(&q);
        }
        /* The guard is checked even when the operation failed, since a refusal must not write past
           max either. */
        if (fD) {
            guard_after(&d, cMax);
            if (fQ)
                guard_after(&q, cMax2);
        }
        if (g_fOverrun)
            out_str(" overrun");
        out_nl();
    }
    return 0;
}
