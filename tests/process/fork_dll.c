/*
 * fork() and the modules that zcc links: each module's own start-up
 * registers its data and bss, so a fork child has the parent's values in a
 * module loaded with the program and in one loaded at run time; a module
 * unloaded again has taken its record along, also in a fork child that
 * loads modules of its own.
 *
 * A child reports through its exit code: bit n set means its check n
 * failed.
 */
#include "harness.h"
#include "fork_child.h"
#include <dlfcn.h>
#include <unistd.h>

/* FORKMOD is linked with the program. */
int forkmod_set(int i);
int forkmod_get(void);

static int moduleLoaded(const char *pszName)
{
    HMODULE hmod = 0;
    return DosQueryModuleHandle(pszName, &hmod) == NO_ERROR;
}

typedef int FNSET(int);
typedef int FNGET(void);

/* One of the modules built from FORKMOD's source, loaded at run time. */
struct Twin {
    void *pvMod;
    FNSET *pfnSet;
    FNGET *pfnGet;
};

static int twinLoad(struct Twin *pTwin, const char *pszName)
{
    pTwin->pvMod = dlopen(pszName, RTLD_NOW);
    if (!pTwin->pvMod)
        return 0;
    pTwin->pfnSet = (FNSET *)dlsym(pTwin->pvMod, "ForkmodSet");
    pTwin->pfnGet = (FNGET *)dlsym(pTwin->pvMod, "ForkmodGet");
    return pTwin->pfnSet && pTwin->pfnGet;
}

/* A fork child whose parent loaded two modules at run time loads a third
   itself: it joins the list the child got from its parent, so the
   grandchild has all three with the child's values; unloaded again, it is
   gone from the next fork while the others stay. */
static int childLoads(struct Twin *pTwo, int *piDlValue)
{
    struct Twin Three;
    if (!twinLoad(&Three, "FORKTHREE"))
        return 1;
    Three.pfnSet(6);
    pTwo->pfnSet(7);
    *piDlValue = 66;
    int pid = fork();
    if (pid == 0) {
        unsigned fBad = 0;
        CHILD_CHECK(0, Three.pfnGet() == 6006);
        CHILD_CHECK(1, pTwo->pfnGet() == 7007);
        CHILD_CHECK(2, *piDlValue == 66);
        CHILD_CHECK(3, forkmod_get() == 8008);
        _exit((int)fBad);
    }
    int iCode = childCode(pid);
    if (iCode)
        return 0x10 | iCode;
    if (dlclose(Three.pvMod))
        return 2;
    pid = fork();
    if (pid == 0) {
        unsigned fBad = 0;
        CHILD_CHECK(0, !moduleLoaded("FORKTHREE"));
        CHILD_CHECK(1, pTwo->pfnGet() == 7007);
        CHILD_CHECK(2, *piDlValue == 66);
        _exit((int)fBad);
    }
    iCode = childCode(pid);
    return iCode ? 0x20 | iCode : 0;
}

int main(void)
{
    static const int s_aiValues[] = {77, -5, 123456};
    for (unsigned iRound = 0; iRound < sizeof(s_aiValues) / sizeof(s_aiValues[0]); iRound++) {
        const int iValue = s_aiValues[iRound];
        void *pvMod = dlopen("DLMOD", RTLD_NOW);
        CHECK(pvMod != NULL);
        if (!pvMod)
            break;
        int *piValue = (int *)dlsym(pvMod, "DlValue");
        CHECK(piValue != NULL);
        if (!piValue)
            break;
        CHECK_EQ(*piValue, 4321);
        *piValue = iValue;
        forkmod_set((int)iRound + 1);

        int pid = fork();
        if (pid == 0) {
            unsigned fBad = 0;
            CHILD_CHECK(0, moduleLoaded("DLMOD"));
            CHILD_CHECK(1, *piValue == iValue);
            CHILD_CHECK(2, forkmod_get() == ((int)iRound + 1) * 1001);
            /* The child's own change stays its own. */
            *piValue = 1;
            _exit((int)fBad);
        }
        CHECK_EQ(childCode(pid), 0);
        CHECK_EQ(*piValue, iValue);

        /* Unloaded, the module is gone from the next child, whose fork
           calls nothing of it. */
        CHECK_EQ(dlclose(pvMod), 0);
        CHECK(!moduleLoaded("DLMOD"));
        pid = fork();
        if (pid == 0) {
            unsigned fBad = 0;
            CHILD_CHECK(0, !moduleLoaded("DLMOD"));
            CHILD_CHECK(1, forkmod_get() == ((int)iRound + 1) * 1001);
            _exit((int)fBad);
        }
        CHECK_EQ(childCode(pid), 0);
    }
    struct Twin Two;
    void *pvDl = dlopen("DLMOD", RTLD_NOW);
    int *piDlValue = pvDl ? (int *)dlsym(pvDl, "DlValue") : NULL;
    const int fLoaded = twinLoad(&Two, "FORKTWO") && piDlValue;
    CHECK(fLoaded);
    if (fLoaded) {
        forkmod_set(8);
        int pid = fork();
        if (pid == 0)
            _exit(childLoads(&Two, piDlValue));
        CHECK_EQ(childCode(pid), 0);
    }
    return test_done();
}
