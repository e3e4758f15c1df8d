/*
 * fork() and the modules that zcc links: each module's own start-up
 * registers its data and bss, so a fork child has the parent's values in a
 * module loaded with the program and in one loaded at run time; a module
 * unloaded again has taken its record along.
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
    return test_done();
}
