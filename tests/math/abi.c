/*
 * The calling convention of the mathematics functions, one row per
 * signature class: arguments on the stack (4, 8 or 12 bytes) removed by the
 * caller, a floating result in st(0) as the function computed it (80 bits,
 * not rounded where the function leaves it unrounded), int results in EAX
 * and long long in EDX:EAX, and the register stack otherwise empty.  Each
 * row is called nine times in a row: one register leaked per call would
 * overflow the eight-register stack within that run.
 */
#include "mathtest.h"

typedef enum { R_ST0, R_EAX, R_EDXEAX, R_NONE } ResKind;

typedef struct {
    const char *pszName;
    void *pfn;
    unsigned char abArgs[40];
    unsigned cbArgs;
    ResKind kind;
    long double st0;            /* R_ST0: the 80-bit value */
    long long ll;               /* R_EAX, R_EDXEAX */
} AbiRow;

/* Argument blocks are built at run time from these. */
typedef struct {
    const char *pszName;
    void *pfn;
    char achSig[4];             /* argument types: f, d, l, i, p (pointer) */
    long double a[3];
    ResKind kind;
    long double st0;
    long long ll;
} AbiCase;

static int g_i;
static double g_d1;
static long double g_al[2];

static const AbiCase s_aCases[] = {
    /* scalbn leaves the scaled value beyond double's range in st(0). */
    {"scalbn", (void *)scalbn, "di", {1.5, 2000}, R_ST0, 0x1.8p2000L, 0},
    {"scalbnf", (void *)scalbnf, "fi", {1.5, 200}, R_ST0, 0x1.8p200L, 0},
    {"scalbnl", (void *)scalbnl, "li", {1.5L, -16000}, R_ST0, 0x1.8p-16000L, 0},
    {"scalb", (void *)scalb, "dd", {1.0, -1100}, R_ST0, 0x1p-1100L, 0},
    {"ldexp", (void *)ldexp, "di", {1.0, 1023}, R_ST0, 0x1p1023L, 0},
    {"ceil", (void *)ceil, "d", {2.25}, R_ST0, 3.0L, 0},
    {"floorf", (void *)floorf, "f", {-2.25}, R_ST0, -3.0L, 0},
    {"truncl", (void *)truncl, "l", {-0x1.fffffffffffffffep62L}, R_ST0, -0x1.fffffffffffffffcp62L, 0},
    {"rintl", (void *)rintl, "l", {2.5L}, R_ST0, 2.0L, 0},
    {"nearbyintf", (void *)nearbyintf, "f", {3.5}, R_ST0, 4.0L, 0},
    {"round", (void *)round, "d", {-2.5}, R_ST0, -3.0L, 0},
    {"fmodl", (void *)fmodl, "ll", {10.5L, 3.0L}, R_ST0, 1.5L, 0},
    {"remainder", (void *)remainder, "dd", {10.5, 3.0}, R_ST0, -1.5L, 0},
    {"remquof", (void *)remquof, "ffp", {10.5, 3.0}, R_ST0, -1.5L, 0},
    {"remquol", (void *)remquol, "llp", {10.5L, 3.0L}, R_ST0, -1.5L, 0},
    {"frexpl", (void *)frexpl, "lp", {12.0L}, R_ST0, 0.75L, 0},
    {"modf", (void *)modf, "dp", {-2.75}, R_ST0, -0.75L, 0},
    {"logbl", (void *)logbl, "l", {0x1.8p-16400L}, R_ST0, -16400.0L, 0},
    {"significandf", (void *)significandf, "f", {-12.0}, R_ST0, -1.5L, 0},
    {"nexttoward", (void *)nexttoward, "dl", {1.0, 2.0L}, R_ST0, 1.0L + 0x1p-52L, 0},
    {"fmaxl", (void *)fmaxl, "ll", {-1.0L, 2.0L}, R_ST0, 2.0L, 0},
    {"copysignf", (void *)copysignf, "ff", {3.0, -1.0}, R_ST0, -3.0L, 0},
    {"fabs", (void *)fabs, "d", {-7.0}, R_ST0, 7.0L, 0},
    {"fma", (void *)fma, "ddd", {3.0, 1 + 3 * 0x1p-52, 0x1p-200}, R_ST0, 0x1.8000000000005p+1L, 0},
    {"fmaf", (void *)fmaf, "fff", {1 + 0x1p-12, 1 + 0x1p-12, 0x1p-80}, R_ST0, 0x1.002002p+0L, 0},
    {"fmal", (void *)fmal, "lll", {2.0L, 3.0L, 1.0L}, R_ST0, 7.0L, 0},
    {"sinl", (void *)sinl, "l", {0.0L}, R_ST0, 0.0L, 0},
    {"cosf", (void *)cosf, "f", {0.0}, R_ST0, 1.0L, 0},
    {"tanl", (void *)tanl, "l", {-0.0L}, R_ST0, -0.0L, 0},
    {"atan2l", (void *)atan2l, "ll", {1.0L, 1.0L}, R_ST0, 0xc.90fdaa22168c235p-4L, 0},
    {"atan2f", (void *)atan2f, "ff", {0.0, -1.0}, R_ST0, 0x1.921fb6p+1L, 0},
    {"acos", (void *)acos, "d", {-1.0}, R_ST0, 0x1.921fb54442d18p+1L, 0},
    {"sincos", (void *)sincos, "dpp", {0.0}, R_NONE, 0, 0},
    {"sincosl", (void *)sincosl, "lpp", {0.0L}, R_NONE, 0, 0},
    /* sqrt leaves FSQRT's 64 bits; exp rounds a result beyond double's
       range itself. */
    {"sqrt", (void *)sqrt, "d", {2.0}, R_ST0, 0xb504f333f9de6484p-63L, 0},
    {"exp", (void *)exp, "d", {-800.0}, R_ST0, 0.0L, 0},
    {"exp10f", (void *)exp10f, "f", {50.0}, R_ST0, __builtin_infl(), 0},
    {"exp2l", (void *)exp2l, "l", {3.0L}, R_ST0, 8.0L, 0},
    {"expm1l", (void *)expm1l, "l", {0.0L}, R_ST0, 0.0L, 0},
    {"log2f", (void *)log2f, "f", {0.25}, R_ST0, -2.0L, 0},
    {"log1pl", (void *)log1pl, "l", {-0.0L}, R_ST0, -0.0L, 0},
    {"hypotl", (void *)hypotl, "ll", {-3.0L, 4.0L}, R_ST0, 5.0L, 0},
    {"hypotf", (void *)hypotf, "ff", {3.0, 4.0}, R_ST0, 5.0L, 0},
    {"cbrtl", (void *)cbrtl, "l", {-27.0L}, R_ST0, -3.0L, 0},
    {"coshl", (void *)coshl, "l", {0.0L}, R_ST0, 1.0L, 0},
    {"tanh", (void *)tanh, "d", {-0.0}, R_ST0, -0.0L, 0},
    {"powl", (void *)powl, "ll", {-2.0L, 3.0L}, R_ST0, -8.0L, 0},
    {"pow", (void *)pow, "dd", {2.0, -1.0}, R_ST0, 0.5L, 0},
    {"powf", (void *)powf, "ff", {4.0, 0.5}, R_ST0, 2.0L, 0},
    /* The special functions: T f(int, T) among them. */
    {"jn", (void *)jn, "id", {3, 0.0}, R_ST0, 0.0L, 0},
    {"ynl", (void *)ynl, "il", {2, __builtin_infl()}, R_ST0, 0.0L, 0},
    {"jnf", (void *)jnf, "if", {-1, -0.0}, R_ST0, 0.0L, 0},
    {"lgammal_r", (void *)lgammal_r, "lp", {2.0L}, R_ST0, 0.0L, 0},
    {"lgamma_r", (void *)lgamma_r, "dp", {1.0}, R_ST0, 0.0L, 0},
    {"erfcf", (void *)erfcf, "f", {0.0}, R_ST0, 1.0L, 0},
    {"erfl", (void *)erfl, "l", {-__builtin_infl()}, R_ST0, -1.0L, 0},
    {"j0l", (void *)j0l, "l", {0.0L}, R_ST0, 1.0L, 0},
    {"y1f", (void *)y1f, "f", {__builtin_inff()}, R_ST0, 0.0L, 0},
    {"tgammal", (void *)tgammal, "l", {__builtin_infl()}, R_ST0, __builtin_infl(), 0},
    {"tgamma", (void *)tgamma, "d", {0x1p-1000}, R_ST0, 0x1p1000L, 0},
    {"ilogbl", (void *)ilogbl, "l", {0x1p-16400L}, R_EAX, 0, -16400},
    {"lrintf", (void *)lrintf, "f", {-3.5}, R_EAX, 0, -4},
    {"lroundl", (void *)lroundl, "l", {-3.5L}, R_EAX, 0, -4},
    {"llrint", (void *)llrint, "d", {-0x1p60}, R_EDXEAX, 0, -(1ll << 60)},
    {"llroundl", (void *)llroundl, "l", {0x1.8p62L}, R_EDXEAX, 0, 3ll << 61},
};

/* Lays out the arguments as the caller pushes them. */
static unsigned build_args(const AbiCase *pc, unsigned char *pb)
{
    unsigned cb = 0;
    for (int i = 0; pc->achSig[i]; i++) {
        switch (pc->achSig[i]) {
        case 'f': { float f = (float)pc->a[i]; __builtin_memcpy(pb + cb, &f, 4); cb += 4; break; }
        case 'd': { double d = (double)pc->a[i]; __builtin_memcpy(pb + cb, &d, 8); cb += 8; break; }
        case 'l': { long double l = pc->a[i]; __builtin_memcpy(pb + cb, &l, 12); cb += 12; break; }
        case 'i': { int n = (int)pc->a[i]; __builtin_memcpy(pb + cb, &n, 4); cb += 4; break; }
        default: {
            /* frexp and remquo write an int, modf a double, sincos two
               values of up to 12 bytes. */
            void *pv = pc->pfn == (void *)modf ? (void *)&g_d1 : (void *)&g_i;
            if (pc->pfn == (void *)sincos || pc->pfn == (void *)sincosl)
                pv = i == 1 ? (void *)&g_al[0] : (void *)&g_al[1];
            __builtin_memcpy(pb + cb, &pv, 4);
            cb += 4;
            break;
        }
        }
    }
    return cb;
}

/* sin, cos, tan and atan2 leave the instruction's 80-bit result in st(0). */
static void check_x87_results(void)
{
    static const double s_ax[] = {1.0, -0.3, 100.0};
    for (unsigned i = 0; i < sizeof(s_ax) / sizeof(s_ax[0]); i++) {
        double x = s_ax[i], y = 0.7;
        long double want[4];
        __asm__("fldl %1\n\tfsin" : "=t"(want[0]) : "m"(x));
        __asm__("fldl %1\n\tfcos" : "=t"(want[1]) : "m"(x));
        __asm__("fldl %1\n\tfptan\n\tfstp %%st(0)" : "=t"(want[2]) : "m"(x));
        __asm__("fldl %1\n\tfldl %2\n\tfpatan" : "=t"(want[3]) : "m"(x), "m"(y));
        void *apfn[4] = {(void *)sin, (void *)cos, (void *)tan, (void *)atan2};
        unsigned char ab[16];
        __builtin_memcpy(ab, &x, 8);
        __builtin_memcpy(ab + 8, &y, 8);
        for (int k = 0; k < 4; k++) {
            AbiResult r;
            abi_call(apfn[k], ab, k == 3 ? 16 : 8, &r);
            long double got;
            __builtin_memcpy(&got, r.abSt0, 10);
            CHECK_EQ(r.cDepth, 1);
            CHECK(same_value(got, want[k], 'l', 0));
        }
    }
}

int main(void)
{
    check_x87_results();
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        const AbiCase *pc = &s_aCases[i];
        unsigned char ab[40];
        unsigned cb = build_args(pc, ab);
        for (int n = 0; n < 9; n++) {
            AbiResult r;
            fpu_clear();
            abi_call(pc->pfn, ab, cb, &r);
            unsigned short sw;
            __asm__ __volatile__("fnstsw %0" : "=m"(sw));
            int fOk = CHECK_EQ(r.iEspDelta, 0) & CHECK_EQ(r.cDepth, pc->kind == R_ST0 ? 1 : 0)
                    & CHECK_EQ(sw & 0x40, 0);
            if (pc->kind == R_ST0) {
                long double got;
                __builtin_memcpy(&got, r.abSt0, 10);
                fOk &= CHECK(same_value(got, pc->st0, 'l', 0));
            } else if (pc->kind == R_EAX)
                fOk &= CHECK_EQ((int)r.uEax, pc->ll);
            else if (pc->kind == R_EDXEAX)
                fOk &= CHECK_EQ((long long)((unsigned long long)r.uEdx << 32 | r.uEax), pc->ll);
            if (!fOk) {
                test_write("    in ");
                test_write(pc->pszName);
                test_write("\n");
                break;
            }
        }
    }
    return test_done();
}
