/* Formatted output and input on strings: sprintf of each conversion and of
   a mixed format, snprintf cutting its output short, fprintf of the mixed
   format to a buffered stream, sscanf of integers and of doubles;
   nanoseconds per call, the best of three runs of each. */
#include <stdio.h>
#include <stdlib.h>
#include "../bench.h"

/* Each case function makes C_CALLS calls of one conversion, cycling through tables that main fills
   beforehand with pseudo-random numbers and their text forms. run times a case function as a whole
   and divides by the number of calls, so the loop and the table lookup are part of the figure.
   Results are added to a volatile sink, which keeps the calls from being dropped as unused. The
   stream case also needs g_pfNull open before it runs. */
#define C_CALLS 200000
#define C_VALUES 256

static char g_szOut[256];
static volatile unsigned long g_ulSink;
static int g_aiValues[C_VALUES];
static double g_adValues[C_VALUES];
static char g_aszInts[C_VALUES][16];
/* Text of %.17g takes at most 24 characters, so 32 bytes leave room for the terminator. */
static char g_aszDoubles[C_VALUES][32];
static FILE *g_pfNull;

static void print_d(void)
{
    for (long i = 0; i < C_CALLS; i++)
        g_ulSink += (unsigned long)sprintf(g_szOut, "%d", g_aiValues[i % C_VALUES]);
}

static void print_s(void)
{
    for (long i = 0; i < C_CALLS; i++)
        g_ulSink += (unsigned long)sprintf(g_szOut, "%s", g_aszDoubles[i % C_VALUES]);
}

static void print_x(void)
{
    for (long i = 0; i < C_CALLS; i++)
        g_ulSink += (unsigned long)sprintf(g_szOut, "%x", (unsigned)g_aiValues[i % C_VALUES]);
}

static void print_08u(void)
{
    /* The shift leaves at most 134217727, so values have up to nine digits; the width of 8 pads
       short ones and cuts none. */
    for (long i = 0; i < C_CALLS; i++)
        g_ulSink += (unsigned long)sprintf(g_szOut, "%08u", (unsigned)g_aiValues[i % C_VALUES] >> 5);
}

static void print_lld(void)
{
    /* The cast comes before the multiplication, so the product is formed in 64 bits and cannot
       overflow. */
    for (long i = 0; i < C_CALLS; i++)
        g_ulSink += (unsigned long)sprintf(g_szOut, "%lld", (long long)g_aiValues[i % C_VALUES] * 1000003);
}

static void snprint_d(void)
{
    /* A size of 8 stores seven characters and a terminator, while the result is still the full
       length: -1234567 is stored as -123456 and returns 8. */
    for (long i = 0; i < C_CALLS; i++)
        g_ulSink += (unsigned long)snprintf(g_szOut, 8, "%d", g_aiValues[i % C_VALUES]);
}

static void print_g17(void)
{
    for (long i = 0; i < C_CALLS; i++)
        g_ulSink += (unsigned long)sprintf(g_szOut, "%.17g", g_adValues[i % C_VALUES]);
}

static void print_f(void)
{
    for (long i = 0; i < C_CALLS; i++)
        g_ulSink += (unsigned long)sprintf(g_szOut, "%f", g_adValues[i % C_VALUES]);
}

static void print_e(void)
{
    for (long i = 0; i < C_CALLS; i++)
        g_ulSink += (unsigned long)sprintf(g_szOut, "%e", g_adValues[i % C_VALUES]);
}

static void print_mixed(void)
{
    for (long i = 0; i < C_CALLS; i++)
        g_ulSink += (unsigned long)sprintf(g_szOut, "[%5d] %-8s %08x %.3f\n", g_aiValues[i % C_VALUES], "name",
                                           (unsigned)i, g_adValues[i % C_VALUES]);
}

static void fprint_mixed(void)
{
    for (long i = 0; i < C_CALLS; i++)
        g_ulSink += (unsigned long)fprintf(g_pfNull, "[%5d] %-8s %08x %.3f\n", g_aiValues[i % C_VALUES], "name",
                                           (unsigned)i, g_adValues[i % C_VALUES]);
}

static void scan_ints(void)
{
    int iValue;
    for (long i = 0; i < C_CALLS; i++) {
        /* The text was written by sprintf with a matching format, so the conversion succeeds and
           iValue is set before it is used. */
        sscanf(g_aszInts[i % C_VALUES], "%d", &iValue);
        g_ulSink += (unsigned long)iValue;
    }
}

static void scan_doubles(void)
{
    double d;
    for (long i = 0; i < C_CALLS; i++) {
        sscanf(g_aszDoubles[i % C_VALUES], "%lf", &d);
        g_ulSink += (unsigned long)d;
    }
}

static void run(const char *pszCase, void (*pfn)(void))
{
    double dBest = 0;
    for (int i = 0; i < 3; i++) {
        double d = bench_now_ns();
        pfn();
        d = bench_now_ns() - d;
        /* The first run is taken unconditionally, because no time would be below the initial 0. */
        if (i == 0 || d < dBest)
            dBest = d;
    }
    bench_report(pszCase, dBest / C_CALLS);
}

int main(void)
{
    for (int i = 0; i < C_VALUES; i++) {
        /* The difference of two draws can be negative, so the sign is exercised too. */
        g_aiValues[i] = (int)bench_rand() - (int)bench_rand();
        /* Adding 1.0 keeps a draw of zero from becoming a zero divisor. */
        g_adValues[i] = (double)bench_rand() / ((double)bench_rand() + 1.0) * 1000.0;
        sprintf(g_aszInts[i], "%d", g_aiValues[i]);
        sprintf(g_aszDoubles[i], "%.17g", g_adValues[i]);
    }
    run("sprintf-%d", print_d);
    run("sprintf-%s", print_s);
    run("sprintf-%x", print_x);
    run("sprintf-%08u", print_08u);
    run("sprintf-%lld", print_lld);
    run("snprintf-%d", snprint_d);
    run("sprintf-%.17g", print_g17);
    run("sprintf-%f", print_f);
    run("sprintf-%e", print_e);
    run("sprintf-mixed", print_mixed);
    /* Without this device the stream case is skipped and the remaining cases still run. */
    g_pfNull = fopen("/dev/null", "w");
    if (g_pfNull) {
        /* The buffer mode has to be set before the first output to the stream. */
        setvbuf(g_pfNull, NULL, _IOFBF, 8192);
        run("fprintf-mixed", fprint_mixed);
        fclose(g_pfNull);
    }
    run("sscanf-int", scan_ints);
    run("sscanf-double", scan_doubles);
    return 0;
}
