/* Information segments and blocks, and the per-thread accessor. */
#include <os2.h>
#include <sys/os2tls.h>
#include "harness.h"

int main(void)
{
    PTIB ptib;
    PPIB ppib;
    CHECK_EQ(DosGetInfoBlocks(&ptib, &ppib), NO_ERROR);
    CHECK_EQ(ptib->tib_ptib2->tib2_ultid, 1);
    CHECK_EQ(__os2_tid(), 1);

    GINFOSEG *pGis = (GINFOSEG *)OS2_SEL2FLAT(DosGlobalSeg);
    LINFOSEG *pLis = (LINFOSEG *)OS2_SEL2FLAT(DosLocalSeg);
    CHECK_EQ((ULONG)pGis, 0x1ffe0000);
    CHECK_EQ((ULONG)pLis, 0x1fff0000);
    CHECK_EQ(pLis->pidCurrent, ppib->pib_ulpid);
    CHECK_EQ(pLis->pidParent, 0);
    /* The segment's clock follows time; on a busy system its updates may
       come late, so it is given a while to show the 50 ms. */
    ULONG ms0 = pGis->msecs;
    DosSleep(50);
    for (int i = 0; pGis->msecs - ms0 < 45 && i < 100; i++)
        DosSleep(10);
    CHECK(pGis->msecs - ms0 >= 45);

    ULONG aul[2];
    CHECK_EQ(DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MINOR, aul, sizeof(aul)), NO_ERROR);
    CHECK_EQ(aul[0], 20);
    CHECK_EQ(aul[1], 45);
    CHECK_EQ(DosQuerySysInfo(QSV_VERSION_MINOR, QSV_VERSION_MAJOR, aul, sizeof(aul)), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosQuerySysInfo(1, 2, aul, 4), ERROR_BUFFER_OVERFLOW);
    return test_done();
}
