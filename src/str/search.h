// Substring search for strstr, strnstr and wcsstr, linear in the text.
//
// Candidates are found with the single-unit search and the needle compared
// there: on ordinary text that is the quickest way.  On text like "aaa...a"
// and a needle like "aa...ab" the comparisons add up to the product of the
// two lengths, so once they cost more than the text passed over, the search
// goes on with the two-way algorithm (critical factorisation of the needle),
// which compares every unit of the text a bounded number of times and needs
// no table.  The text is read no further than the needle can reach: a text
// is its units up to the first NUL or a limit, whichever comes first.
#pragma once

#include "str.h"

namespace str::search {

// A text without a limit (up to its NUL), and "not found" among positions.
constexpr size_t kcchUnbounded = ~(size_t)0;
constexpr size_t kNotFound = ~(size_t)0;
// Comparisons allowed beyond one per unit of text passed before the
// search changes to the two-way algorithm.
constexpr size_t kcchFreeCompares = 256;

// T gives the units of one kind of string:
//   typename T::Char
//   static unsigned at(const Char *p)                 the unit at p
//   static size_t span(const Char *p, size_t cchMax)  units before the NUL, at most cchMax
//   static const Char *chr(const Char *p, unsigned u) first u before the NUL, or NULL
//   static const Char *mchr(const Char *p, unsigned u, size_t cch)  first u of cch units, or NULL
//   static const Char *pair(const Char *p, unsigned u0, unsigned u1)
//       first u0 followed by u1 before the NUL, or NULL (u1 is not NUL)
template <class T>
class Text {
public:
    using Char = typename T::Char;

    Text(const Char *p, size_t cchMax) : m_p(p), m_cchMax(cchMax) {}

    // Whether the first cch units all belong to the text.  It looks ahead
    // in steps, so a long text is measured a piece at a time.
    bool has(size_t cch)
    {
        while (m_cchKnown < cch) {
            if (m_fEnd)
                return false;
            size_t cchAsk = cch - m_cchKnown;
            if (cchAsk < kcchAhead)
                cchAsk = kcchAhead;
            if (cchAsk > m_cchMax - m_cchKnown)
                cchAsk = m_cchMax - m_cchKnown;
            size_t c = T::span(m_p + m_cchKnown, cchAsk);
            m_cchKnown += c;
            if (c < cchAsk || m_cchKnown == m_cchMax)
                m_fEnd = true;
        }
        return true;
    }

    // The units before cch are known to belong to the text.
    void known(size_t cch)
    {
        if (cch > m_cchKnown)
            m_cchKnown = cch;
    }

    // The first position at or after j where u stands, with the units up to
    // it known; kNotFound when u does not occur.  A text without a limit is
    // searched by the NUL-terminated search, which finds the end by itself.
    size_t find(size_t j, unsigned u)
    {
        if (m_cchMax == kcchUnbounded) {
            const Char *p = T::chr(m_p + j, u);
            if (!p)
                return kNotFound;
            known((size_t)(p - m_p) + 1);
            return (size_t)(p - m_p);
        }
        while (has(j + 1)) {
            const Char *p = T::mchr(m_p + j, u, m_cchKnown - j);
            if (p)
                return (size_t)(p - m_p);
            j = m_cchKnown;
        }
        return kNotFound;
    }

    // The first position at or after j where u0 and u1 stand in a row, in
    // a text without a limit; kNotFound when there is none.
    size_t findPair(size_t j, unsigned u0, unsigned u1)
    {
        const Char *p = T::pair(m_p + j, u0, u1);
        if (!p)
            return kNotFound;
        known((size_t)(p - m_p) + 2);
        return (size_t)(p - m_p);
    }

    unsigned at(size_t i) const { return T::at(m_p + i); }
    const Char *ptr(size_t i) const { return m_p + i; }

private:
    static constexpr size_t kcchAhead = 256;
    const Char *m_p;
    size_t m_cchMax;
    size_t m_cchKnown = 0;
    bool m_fEnd = false;
};

// The start of the lexicographically largest suffix of x (by the units'
// order, or by the reverse order), -1 for the whole needle, and its period.
template <class T>
long maxSuffix(const typename T::Char *x, long m, bool fReverse, long *pPer)
{
    long ms = -1, j = 0, k = 1, p = 1;
    while (j + k < m) {
        unsigned a = T::at(x + j + k), b = T::at(x + ms + k);
        if (fReverse ? a > b : a < b) {
            j += k;
            k = 1;
            p = j - ms;
        } else if (a == b) {
            if (k != p)
                k++;
            else {
                j += p;
                k = 1;
            }
        } else {
            ms = j;
            j = ms + 1;
            k = p = 1;
        }
    }
    *pPer = p;
    return ms;
}

// The two-way search for x (m units, m >= 2) in the text from position j on.
template <class T>
const typename T::Char *twoWay(Text<T> &text, long j, const typename T::Char *x, long m)
{
    long per, perRev;
    long ell = maxSuffix<T>(x, m, false, &per);
    long ellRev = maxSuffix<T>(x, m, true, &perRev);
    if (ellRev > ell) {
        ell = ellRev;
        per = perRev;
    }
    bool fPeriodic = true;
    for (long i = 0; i <= ell && fPeriodic; i++)
        fPeriodic = T::at(x + i) == T::at(x + i + per);

    if (fPeriodic) {
        // The left part repeats in the right one: after a match of the
        // right part, the units the last shift kept need no new look.
        long memory = -1;
        while (text.has((size_t)(j + m))) {
            long i = (ell > memory ? ell : memory) + 1;
            while (i < m && T::at(x + i) == text.at((size_t)(i + j)))
                i++;
            if (i >= m) {
                i = ell;
                while (i > memory && T::at(x + i) == text.at((size_t)(i + j)))
                    i--;
                if (i <= memory)
                    return text.ptr((size_t)j);
                j += per;
                memory = m - per - 1;
            } else {
                j += i - ell;
                memory = -1;
            }
        }
        return nullptr;
    }

    per = (ell + 1 > m - ell - 1 ? ell + 1 : m - ell - 1) + 1;
    while (text.has((size_t)(j + m))) {
        long i = ell + 1;
        while (i < m && T::at(x + i) == text.at((size_t)(i + j)))
            i++;
        if (i >= m) {
            i = ell;
            while (i >= 0 && T::at(x + i) == text.at((size_t)(i + j)))
                i--;
            if (i < 0)
                return text.ptr((size_t)j);
            j += per;
        } else
            j += i - ell;
    }
    return nullptr;
}

// The first occurrence of x (m units, none of them NUL) in the text of at
// most cchMax units at p (kcchUnbounded: up to the NUL only); NULL when none.
template <class T>
const typename T::Char *find(const typename T::Char *p, size_t cchMax, const typename T::Char *x, size_t m)
{
    Text<T> text(p, cchMax);
    if (m == 0)
        return p;
    unsigned uFirst = T::at(x), uSecond = m > 1 ? T::at(x + 1) : 0;
    // Without a limit candidates are found by the first two units, and the
    // text need not be measured: a comparison stops at its NUL, which no
    // unit of the needle matches.
    bool fPairs = cchMax == kcchUnbounded && m > 1;
    size_t cCompared = 0;
    const unsigned uLast = T::at(x + m - 1);
    for (size_t j = 0;; j++) {
        // The next position is tried in place when it is a candidate; the
        // search finds the others.
        if (!(fPairs && j && text.at(j) == uFirst && text.at(j + 1) == uSecond))
            j = fPairs ? text.findPair(j, uFirst, uSecond) : text.find(j, uFirst);
        if (j == kNotFound)
            return nullptr;
        // A needle longer than two units is measured against the text once
        // (each unit of the text is measured only once), and its last unit
        // compared first: a text too short for it, and most wrong
        // candidates, then cost one look.
        if ((cchMax != kcchUnbounded || m > 2) && !text.has(j + m))
            return nullptr;
        if (m > 2 && text.at(j + m - 1) != uLast) {
            cCompared++;
            if (cCompared > j + kcchFreeCompares)
                return twoWay<T>(text, (long)j + 1, x, (long)m);
            continue;
        }
        size_t i = fPairs ? 2 : 1;
        while (i < m && T::at(x + i) == text.at(j + i))
            i++;
        if (i == m)
            return text.ptr(j);
        if (!text.at(j + i))
            return nullptr;
        // Linear so far while the comparisons stay within the text passed.
        cCompared += i;
        if (cCompared > j + kcchFreeCompares)
            return twoWay<T>(text, (long)j + 1, x, (long)m);
    }
}

}  // namespace str::search
