/*
 * The type-generic macros choose the function of the arguments' type:
 * the result's type and value tell which one ran.
 */
#include "harness.h"
#include <tgmath.h>

int main(void)
{
    float f = 4.0f;
    double d = 4.0;
    long double l = 4.0L;
    /* The square root of -4 + 0i is 2i, so testing the imaginary part for 2 shows that the complex
       function ran; the real one would give a NaN. The zero must be positive: with -0 the root is
       -2i. */
    float _Complex fz = CMPLXF(-4.0f, 0.0f);
    double _Complex dz = CMPLX(-4.0, 0.0);
    long double _Complex lz = CMPLXL(-4.0L, 0.0L);
    /* sizeof only takes the type of the call, and fOk runs it. Both are needed, since a float
       _Complex is as large as a double and size alone would not tell them apart. */
    const struct {
        const char *psz;
        unsigned cbGot, cbWant;
        int fOk;
    } s_a[] = {
        {"sqrt float", sizeof(sqrt(f)), sizeof(float), sqrt(f) == 2.0f},
        {"sqrt double", sizeof(sqrt(d)), sizeof(double), sqrt(d) == 2.0},
        {"sqrt long double", sizeof(sqrt(l)), sizeof(long double), sqrt(l) == 2.0L},
        {"sqrt int", sizeof(sqrt(4)), sizeof(double), sqrt(4) == 2.0},
        {"sqrt float complex", sizeof(sqrt(fz)), sizeof(float _Complex), cimagf(sqrt(fz)) == 2.0f},
        {"sqrt double complex", sizeof(sqrt(dz)), sizeof(double _Complex), cimag(sqrt(dz)) == 2.0},
        {"sqrt long double complex", sizeof(sqrt(lz)), sizeof(long double _Complex), cimagl(sqrt(lz)) == 2.0L},
        {"fabs complex", sizeof(fabs(dz)), sizeof(double), fabs(dz) == 4.0},
        {"pow float, long double", sizeof(pow(f, l)), sizeof(long double), pow(f, 0.5L) == 2.0L},
        {"atan2 float", sizeof(atan2(f, f)), sizeof(float), atan2(0.0f, f) == 0.0f},
        {"creal of a real", sizeof(creal(f)), sizeof(float), creal(f) == 4.0f},
        {"conj double complex", sizeof(conj(dz)), sizeof(double _Complex), cimag(conj(CMPLX(1.0, 2.0))) == -2.0},
        {"acos complex", sizeof(acos(dz)), sizeof(double _Complex), creal(acos(CMPLX(1.0, 0.0))) == 0.0},
        {"atanh float", sizeof(atanh(f)), sizeof(float), atanh(0.0f) == 0.0f},
        {"exp complex", sizeof(exp(lz)), sizeof(long double _Complex), creall(exp(CMPLXL(0.0L, 0.0L))) == 1.0L},
    };
    /* A wrong size skips the value check, because || stops at the first failure. */
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++)
        if (!CHECK_EQ(s_a[i].cbGot, s_a[i].cbWant) || !CHECK(s_a[i].fOk)) {
            /* The label names the row, which the failed check cannot do from inside the loop. */
            test_write("    ");
            test_write(s_a[i].psz);
            test_write("\n");
        }
    return test_done();
}
