/* DosQuerySysInfo reports the state of the system now: the largest free
   object of each arena (within its cap), resident memory, and the foreground
   process of the terminal. */
#include <os2.h>
#include "harness.h"
#include <string.h>
#include "core/spawn_self.h"

static ULONG query(ULONG iWhat)
{
    ULONG ul = 0;
    CHECK_EQ(DosQuerySysInfo(iWhat, iWhat, &ul, sizeof(ul)), NO_ERROR);
    return ul;
}

static APIRET allocIn(int fShared, ULONG cb, ULONG fl, PVOID *ppv)
{
    return fShared ? DosAllocSharedMem(ppv, 0, cb, fl | OBJ_GETTABLE) : DosAllocMem(ppv, cb, fl);
}

/* An object of the reported size fits in the arena, one page more does not. */
static void check_largest(const char *pszArena, ULONG iWhat, int fShared, ULONG fl)
{
    ULONG cb = query(iWhat);
    PVOID pv = 0;
    APIRET rcFit = cb ? allocIn(fShared, cb, fl, &pv) : NO_ERROR;
    if (!rcFit && cb)
        DosFreeMem(pv);
    APIRET rcMore = allocIn(fShared, cb + 4096, fl, &pv);
    if (!rcMore)
        DosFreeMem(pv);
    if (!CHECK_EQ(rcFit, NO_ERROR) | !CHECK_EQ(rcMore, ERROR_NOT_ENOUGH_MEMORY)) {
        test_write("    the largest free object of the ");
        test_write(pszArena);
        test_write(" arena, reported as ");
        test_write_num(cb, 0, 16);
        test_write("\n");
    }
}

int main(int argc, char **argv)
{
    const char *pszArg = argc > 1 ? argv[1] : "";
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);

    /* The foreground process, as the test script arranges the terminal. */
    if (!strcmp(pszArg, "fg")) {
        CHECK_EQ(query(QSV_FOREGROUND_PROCESS), ppib->pib_ulpid);
        /* A child in the same foreground group sees its parent. */
        RESULTCODES res;
        CHECK_EQ(spawn_self("fgchild", 0, 0, &res, 0), NO_ERROR);
        CHECK_EQ(res.codeResult, 0);
        return test_done();
    }
    if (!strcmp(pszArg, "fgchild"))
        return query(QSV_FOREGROUND_PROCESS) == ppib->pib_ulppid ? 0 : 1;
    if (!strcmp(pszArg, "nofg")) {
        CHECK_EQ(query(QSV_FOREGROUND_PROCESS), 0);
        return test_done();
    }

    static const struct { const char *psz; ULONG iWhat; int fShared; ULONG fl; ULONG cbCap; } s_a[] = {
        {"low private", QSV_MAXPRMEM, 0, PAG_READ | PAG_WRITE, 1UL << 20},
        {"low shared", QSV_MAXSHMEM, 1, PAG_READ | PAG_WRITE, 1UL << 20},
        {"high private", QSV_MAXHPRMEM, 0, PAG_READ | PAG_WRITE | OBJ_ANY, 2UL << 20},
        {"high shared", QSV_MAXHSHMEM, 1, PAG_READ | PAG_WRITE | OBJ_ANY, 1UL << 20},
    };
    int fCaps = !strcmp(pszArg, "caps");    /* run with the caps in the table */
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        ULONG cb0 = query(s_a[i].iWhat);
        CHECK(cb0 > 0 && (!fCaps || cb0 <= s_a[i].cbCap));
        check_largest(s_a[i].psz, s_a[i].iWhat, s_a[i].fShared, s_a[i].fl);
        /* Taking a part of the arena leaves less; giving it back restores it. */
        PVOID pv = 0;
        CHECK_EQ(allocIn(s_a[i].fShared, cb0 / 2, s_a[i].fl, &pv), NO_ERROR);
        ULONG cb1 = query(s_a[i].iWhat);
        CHECK(cb1 < cb0 && cb1 >= cb0 / 2 - 0x10000);
        check_largest(s_a[i].psz, s_a[i].iWhat, s_a[i].fShared, s_a[i].fl);
        CHECK_EQ(DosFreeMem(pv), NO_ERROR);
        CHECK_EQ(query(s_a[i].iWhat), cb0);
    }

    ULONG cbPhys = query(QSV_TOTPHYSMEM), cbRes = query(QSV_TOTRESMEM);
    CHECK(cbRes > 0 && cbRes < cbPhys);
    return test_done();
}
