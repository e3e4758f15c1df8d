/* The binary interface programs and the library share: type sizes, record layouts and how results come back. */
#include <stddef.h>
#include "harness.h"

typedef struct { int a, b; } PAIR;
typedef struct { int a, b, c; } BIG;
PAIR abi_pair(void);
float _Complex abi_cfloat(void);
double abi_double(void);
long double abi_ldouble(void);
BIG abi_big(void);

/* The same shapes from compiled code, called from hand-written asm would
   need the same conventions; check the compiler agrees by calling ours. */
static PAIR make_pair(int a, int b) { PAIR p = {a, b}; return p; }

int main(void)
{
    CHECK_EQ(sizeof(long double), 12);
    CHECK_EQ(__alignof__(long double), 4);
    CHECK_EQ(sizeof(wchar_t), 2);
    CHECK((wchar_t)-1 > 0);                 /* unsigned, UCS-2 */
    CHECK_EQ(sizeof(L"ab"), 6);
    CHECK_EQ(sizeof(void *), 4);
    CHECK_EQ(sizeof(long), 4);
    CHECK_EQ(sizeof(long long), 8);
    /* 8-byte members are 4-aligned in records. */
    CHECK_EQ(offsetof(struct { char c; long long ll; }, ll), 4);
    CHECK_EQ(offsetof(struct { char c; double d; }, d), 4);
    CHECK_EQ(offsetof(struct { char c; long double ld; }, ld), 4);
    /* OS/2's date and time record is packed. */
    CHECK_EQ(sizeof(DATETIME), 11);
    static const struct { size_t off, offWanted; } s_aDateTime[] = {
        {offsetof(DATETIME, hours), 0},      {offsetof(DATETIME, minutes), 1},  {offsetof(DATETIME, seconds), 2},
        {offsetof(DATETIME, hundredths), 3}, {offsetof(DATETIME, day), 4},      {offsetof(DATETIME, month), 5},
        {offsetof(DATETIME, year), 6},       {offsetof(DATETIME, timezone), 8}, {offsetof(DATETIME, weekday), 10},
    };
    for (unsigned i = 0; i < sizeof(s_aDateTime) / sizeof(s_aDateTime[0]); i++)
        if (!CHECK_EQ(s_aDateTime[i].off, s_aDateTime[i].offWanted))
            test_write_num(i, 0, 10), test_write(" <- DATETIME field\n");

    PAIR p = abi_pair();
    CHECK_EQ(p.a, 0x11111111);
    CHECK_EQ(p.b, 0x22222222);
    float _Complex c = abi_cfloat();
    CHECK(__real__ c == 1.5f && __imag__ c == -2.5f);
    CHECK(abi_double() == 1.5);
    CHECK(abi_ldouble() == 10.0L);

    /* A hidden-pointer return whose callee removes the pointer: the stack
       must be as before the call. */
    unsigned long ulEspBefore, ulEspAfter;
    __asm__ __volatile__("movl %%esp, %0" : "=r"(ulEspBefore));
    BIG big = abi_big();
    __asm__ __volatile__("movl %%esp, %0" : "=r"(ulEspAfter));
    CHECK_EQ(ulEspAfter, ulEspBefore);
    CHECK(big.a == 1 && big.b == 2 && big.c == 3);

    PAIR q = make_pair(5, 6);
    CHECK(q.a == 5 && q.b == 6);
    return test_done();
}
