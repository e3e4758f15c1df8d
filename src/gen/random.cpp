// random: the additive-feedback generator x[n] = x[n - degree] + x[n - sep]
// over a state of 7, 15, 31 or 63 words (type 0 is the minimal-standard
// generator on one word).  A state array's first word records its type
// and, for types 1 to 4, the rear pointer's position: type + 5 * position.
#include "rand_impl.h"
#include "diag.h"
#include <stdlib.h>


namespace {

// State words; arrays handed over by callers need not be aligned.
typedef uint32_t Word __attribute__((aligned(1), may_alias));

constexpr int kTypes = 5;
constexpr int kDegrees[kTypes] = {0, 7, 15, 31, 63};
constexpr int kSeps[kTypes] = {0, 3, 1, 3, 1};

// The table as srandom(1) leaves it for type 3: its first word is the
// type, the rear pointer at word 0 and the front pointer at word 3 (310
// outputs move both once round the 31 words).
struct Table {
    uint32_t au[32];
};

constexpr Table initialTable()
{
    Table t{};
    t.au[0] = 3;
    uint32_t *pState = t.au + 1;
    pState[0] = 1;
    for (int i = 1; i < 31; i++)
        pState[i] = uint32_t(rnd::minstdStep(int32_t(pState[i - 1])));
    int f = 3, r = 0;
    for (int n = 0; n < 310; n++) {
        pState[f] += pState[r];
        if (++f >= 31) {
            f = 0;
            ++r;
        } else if (++r >= 31)
            r = 0;
    }
    return t;
}

constinit Table g_randtbl = initialTable();

struct Generator {
    Word *state;
    Word *fptr;
    Word *rptr;
    Word *end_ptr;
    int   rand_type;
    int   rand_deg;
    int   rand_sep;
};

constinit Generator g = {g_randtbl.au + 1, g_randtbl.au + 1 + 3, g_randtbl.au + 1, g_randtbl.au + 1 + 31, 3, 31, 3};

uint32_t next()
{
    if (g.rand_type == 0) {
        int32_t x = rnd::minstdStep(int32_t(g.state[0])) & 0x7fffffff;
        g.state[0] = uint32_t(x);
        return uint32_t(x);
    }
    *g.fptr += *g.rptr;
    uint32_t u = *g.fptr >> 1;
    if (++g.fptr >= g.end_ptr) {
        g.fptr = g.state;
        ++g.rptr;
    } else if (++g.rptr >= g.end_ptr)
        g.rptr = g.state;
    return u;
}

void pointersAtStart()
{
    g.fptr = g.state + g.rand_sep;
    g.rptr = g.state;
}

void seed(uint32_t x)
{
    g.state[0] = x;
    int cDiscard = 50;
    if (g.rand_type != 0) {
        for (int i = 1; i < g.rand_deg; i++)
            g.state[i] = uint32_t(rnd::minstdStep(int32_t(g.state[i - 1])));
        pointersAtStart();
        cDiscard = 10 * g.rand_deg;
    }
    while (cDiscard-- > 0)
        next();
}

// Records the type and rear position in the word before the state.
void saveState()
{
    g.state[-1] = g.rand_type == 0 ? 0 : uint32_t(g.rand_type + kTypes * (g.rptr - g.state));
}

void select(Word *pArray, int iType)
{
    g.rand_type = iType;
    g.rand_deg = kDegrees[iType];
    g.rand_sep = kSeps[iType];
    g.state = pArray + 1;
    g.end_ptr = g.state + g.rand_deg;
}

}  // namespace

extern "C" {

long _std_random(void)
{
    return long(next());
}

void _std_srandom(unsigned uSeed)
{
    seed(uSeed);
}

void srandomdev(void)
{
    unsigned cb = g.rand_type == 0 ? 4 : unsigned(g.rand_deg) * 4;
    if (rnd::readDevice("/dev/random", const_cast<uint32_t *>(g.state), cb)) {
        if (g.rand_type != 0)
            pointersAtStart();
    } else
        seed(rnd::clockSeed());
}

char *_std_initstate(unsigned uSeed, char *pchState, size_t cbState)
{
    saveState();
    if (cbState < 8) {
        _std_fprintf(__stderrp, "random: not enough state (%ld bytes); ignored.\n", long(cbState));
        return nullptr;
    }
    char *pchPrevious = reinterpret_cast<char *>(const_cast<uint32_t *>(g.state - 1));
    int iType = cbState < 32 ? 0 : cbState < 64 ? 1 : cbState < 128 ? 2 : cbState < 256 ? 3 : 4;
    Word *pArray = reinterpret_cast<Word *>(pchState);
    select(pArray, iType);
    seed(uSeed);
    saveState();
    return pchPrevious;
}

char *_std_setstate(const char *pchState)
{
    const Word *pArray = reinterpret_cast<const Word *>(pchState);
    // The current array may be the one given: its word is brought up to
    // date first.
    saveState();
    // An array whose first word no generator wrote (a negative word, a
    // rear position outside the state) would send the pointers outside
    // it: refused, the generator stays as it is.
    int32_t iWord = pArray ? int32_t(pArray[0]) : -1;
    int iType = iWord % kTypes, iPosition = iWord / kTypes;
    if (iWord < 0 || (iType != 0 && iPosition >= kDegrees[iType]))
        return nullptr;
    char *pchPrevious = reinterpret_cast<char *>(const_cast<uint32_t *>(g.state - 1));
    select(const_cast<Word *>(pArray), iType);
    if (iType != 0) {
        g.rptr = g.state + iPosition;
        g.fptr = g.state + (iPosition + g.rand_sep) % g.rand_deg;
    }
    return pchPrevious;
}

}  // extern "C"
