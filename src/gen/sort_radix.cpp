// radixsort and sradixsort: most-significant-byte-first radix sorts of
// byte strings, in place and stable.
#include "sort_impl.h"

namespace {

typedef const unsigned char *PCUCH;

constexpr int kcSimple = 20;     // piles below this size are insertion-sorted

// Piles still to sort.  Of the piles a split leaves, the largest are
// stacked first, so a pile taken with k of its siblings still below it has
// at most 1/(k+1) of its parent's elements; with at most 255 stacked piles
// of 20 or more elements per split, that bounds the stack at 775 entries
// for 2^32 strings.
constexpr unsigned kcStack = 800;
struct Pile {
    PCUCH   *pa;
    int      n;
    unsigned iDepth;
};

// The counters are static, as the interface documents (one thread at a
// time); each of the two sorts has its own set.
struct State {
    Pile aStack[kcStack];
    int  acCount[256];
};
constinit State g_inPlace, g_stable;

// Strings compare by their translated bytes; a byte translated to the end
// value (0: ended strings sort first, 255: last) ends a string.
struct Order {
    unsigned char abKey[256];
    unsigned char bEnd;
};

bool makeOrder(Order &o, const unsigned char *pabTable, unsigned uEnd)
{
    if (uEnd > 255)
        return false;
    if (!pabTable) {
        for (unsigned b = 0; b < 256; b++)
            o.abKey[b] = (unsigned char)(b < uEnd ? b + 1 : b == uEnd ? 0 : b);
        o.bEnd = 0;
        return true;
    }
    o.bEnd = pabTable[uEnd];
    if (o.bEnd != 0 && o.bEnd != 255)
        return false;
    for (unsigned b = 0; b < 256; b++)
        o.abKey[b] = pabTable[b];
    return true;
}

// Insertion sort of strings that agree on their first iDepth bytes; stable.
void simpleSort(PCUCH *pa, int n, unsigned iDepth, const Order &o)
{
    const unsigned char *pabKey = o.abKey;
    for (int i = 1; i < n; i++) {
        for (int j = i; j > 0; j--) {
            PCUCH p1 = pa[j - 1] + iDepth, p2 = pa[j] + iDepth;
            while (pabKey[*p1] != o.bEnd && pabKey[*p1] == pabKey[*p2])
                p1++, p2++;
            if (pabKey[*p1] <= pabKey[*p2])
                break;
            PCUCH p = pa[j];
            pa[j] = pa[j - 1];
            pa[j - 1] = p;
        }
    }
}

// ppTmp, when given, makes the distribution stable (through that array);
// otherwise elements are permuted into their piles in place.
void radixAll(State &st, PCUCH *paAll, int nAll, const Order &o, PCUCH *ppTmp)
{
    const unsigned char *pabKey = o.abKey;
    int *ac = st.acCount;
    unsigned cStack = 0;
    st.aStack[cStack++] = Pile{paAll, nAll, 0};
    while (cStack) {
        const Pile pile = st.aStack[--cStack];
        PCUCH *pa = pile.pa;
        const int n = pile.n;
        const unsigned iDepth = pile.iDepth;
        if (n < kcSimple) {
            simpleSort(pa, n, iDepth, o);
            continue;
        }
        for (int k = 0; k < 256; k++)
            ac[k] = 0;
        for (int i = 0; i < n; i++)
            ac[pabKey[pa[i][iDepth]]]++;

        int aiTop[256], aiNext[256], iPos = 0;
        for (int k = 0; k < 256; k++) {
            aiTop[k] = aiNext[k] = iPos;
            iPos += ac[k];
        }
        if (ac[pabKey[pa[0][iDepth]]] == n) {
            // One pile: nothing moves at this depth.
        } else if (ppTmp) {
            for (int i = 0; i < n; i++)
                ppTmp[aiNext[pabKey[pa[i][iDepth]]]++] = pa[i];
            for (int i = 0; i < n; i++)
                pa[i] = ppTmp[i];
        } else {
            // Follow the cycles: each element goes to the next free slot of
            // its pile and takes out the one it displaces.
            for (int k = 0; k < 256; k++) {
                const int iEnd = aiTop[k] + ac[k];
                while (aiNext[k] < iEnd) {
                    PCUCH p = pa[aiNext[k]];
                    unsigned kp;
                    while ((kp = pabKey[p[iDepth]]) != unsigned(k)) {
                        PCUCH pOut = pa[aiNext[kp]];
                        pa[aiNext[kp]++] = p;
                        p = pOut;
                    }
                    pa[aiNext[k]++] = p;
                }
            }
        }

        // The end pile holds strings that ended here, all equal.  Of the
        // others, the small ones are finished now and the rest stacked,
        // largest first.
        unsigned char abBig[256];
        unsigned cBig = 0;
        for (int k = 0; k < 256; k++) {
            if (k == o.bEnd)
                continue;
            if (ac[k] >= kcSimple) {
                unsigned j = cBig++;
                for (; j > 0 && ac[abBig[j - 1]] < ac[k]; j--)
                    abBig[j] = abBig[j - 1];
                abBig[j] = (unsigned char)k;
            } else if (ac[k] > 1)
                simpleSort(pa + aiTop[k], ac[k], iDepth + 1, o);
        }
        for (unsigned j = 0; j < cBig; j++)
            st.aStack[cStack++] = Pile{pa + aiTop[abBig[j]], ac[abBig[j]], iDepth + 1};
    }
}

}  // namespace

extern "C" {

int radixsort(const unsigned char **papsz, int cElems, const unsigned char *pabTable, unsigned uEnd)
{
    Order o;
    if (cElems < 0 || !makeOrder(o, pabTable, uEnd)) {
        errno = EINVAL;
        return -1;
    }
    if (cElems > 1)
        radixAll(g_inPlace, papsz, cElems, o, nullptr);
    return 0;
}

int sradixsort(const unsigned char **papsz, int cElems, const unsigned char *pabTable, unsigned uEnd)
{
    Order o;
    if (cElems < 0 || !makeOrder(o, pabTable, uEnd)) {
        errno = EINVAL;
        return -1;
    }
    if (cElems < kcSimple) {
        simpleSort(papsz, cElems, 0, o);
        return 0;
    }
    PCUCH *ppTmp = (PCUCH *)_std_malloc((unsigned)cElems * sizeof(PCUCH));
    if (!ppTmp)
        return -1;
    radixAll(g_stable, papsz, cElems, o, ppTmp);
    _std_free(ppTmp);
    return 0;
}

}  // extern "C"
