/* Must-complete sections: the nesting count, its copy in the thread information block, and leaving too often. */
#include <os2.h>
#include "harness.h"

/* Steps the thread's section count through a table of depths, comparing the value handed back and
   the thread information block after each call, then checks null pointers and a timed wait inside
   a section. */
int main(void)
{
    PTIB ptib;
    PPIB ppib;
    ULONG ul = 99;
    DosGetInfoBlocks(&ptib, &ppib);
    CHECK_EQ(ptib->tib_ptib2->tib2_usMCCount, 0);
    /* ul starts at 99, so the 0 below shows that the refused call still stores the count. */
    CHECK_EQ(DosExitMustComplete(&ul), ERROR_INVALID_FUNCTION);
    CHECK_EQ(ul, 0);
    CHECK_EQ(ptib->tib_ptib2->tib2_usMCCount, 0);

    static const ULONG s_aDepth[] = {1, 2, 3, 2, 1, 0, 1, 0};
    ULONG cPrev = 0;
    for (unsigned i = 0; i < sizeof(s_aDepth) / sizeof(s_aDepth[0]); i++) {
        /* Neighbouring depths must differ by one: 3 to 2 leaves once, 0 to 1 enters again. */
        APIRET rc = s_aDepth[i] > cPrev ? DosEnterMustComplete(&ul) : DosExitMustComplete(&ul);
        CHECK_EQ(rc, NO_ERROR);
        CHECK_EQ(ul, s_aDepth[i]);
        CHECK_EQ(ptib->tib_ptib2->tib2_usMCCount, s_aDepth[i]);
        cPrev = s_aDepth[i];
    }
    CHECK_EQ(DosEnterMustComplete(0), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosExitMustComplete(0), ERROR_INVALID_PARAMETER);
    CHECK_EQ(ptib->tib_ptib2->tib2_usMCCount, 0);

    /* Waiting inside a section works as outside. */
    HEV hev;
    CHECK_EQ(DosCreateEventSem(0, &hev, 0, FALSE), NO_ERROR);
    CHECK_EQ(DosEnterMustComplete(&ul), NO_ERROR);
    CHECK_EQ(DosWaitEventSem(hev, 20), ERROR_TIMEOUT);
    CHECK_EQ(DosExitMustComplete(&ul), NO_ERROR);
    CHECK_EQ(ul, 0);
    CHECK_EQ(DosCloseEventSem(hev), NO_ERROR);
    return test_done();
}
