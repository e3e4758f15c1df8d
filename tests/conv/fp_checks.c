/*
 * Breaks one precondition of the pool's arithmetic, named by the argument,
 * for fp_checks.sh: the routine must write its message to standard error
 * and end the process with status 1.
 */
#include <string.h>
#include <sys/fpconv.h>

int main(int argc, char **argv)
{
    const char *psz = argc > 1 ? argv[1] : "";
    Bigint *a = __i2b_D2A(5), *b = __i2b_D2A(7);
    int e, n;
    a = __multadd_D2A(a, 1, 0);
    a->x[1] = 0;
    a->wds = 2;     /* a top word of zero */
    if (!strcmp(psz, "cmp-a"))
        __cmp_D2A(a, b);
    else if (!strcmp(psz, "cmp-b"))
        __cmp_D2A(b, a);
    else if (!strcmp(psz, "b2d")) {
        b->x[0] = 0;
        __b2d_D2A(b, &e);
    } else if (!strcmp(psz, "d2b"))
        __d2b_D2A(-0.0, &e, &n);
    else if (!strcmp(psz, "quorem-size")) {
        a->x[1] = 1;
        __quorem_D2A(a, b);
    } else if (!strcmp(psz, "quorem-digit")) {
        b->x[0] = 1000;
        __quorem_D2A(b, __i2b_D2A(7));
    }
    return 0;
}
