/* bsd_setmode and getmode over a table of mode texts and old modes (umask 022): who letters, operations,
   permission and copy letters, set-id and sticky bits, X, octal texts, the bad texts; the umask and the signal
   mask are as they were afterwards. */
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include "harness.h"

static const struct {
    const char *pszMode;
    mode_t mOld, mWant;
} g_aCases[] = {
    {"u+x", 0644, 0744},
    {"a=rX", S_IFDIR | 0700, S_IFDIR | 0555},
    {"a=rX", 0600, 0444},
    {"a=rX", 0710, 0555},
    {"755", 04777, 0755},
    {"0", 07777, 0},
    {"7777", 0, 07777},
    {"u+x,g-r", 0644, 0704},
    {"go-w", 0666, 0644},
    {"u+r-w+x", 0200, 0500},
    /* No one named: + and - go through the umask, = clears everything but the sticky bit. */
    {"+x", 0644, 0755},
    {"+w", 0444, 0644},
    {"-w", 0666, 0466},
    {"=w", 01777, 01200},
    {"=", 0755, 0},
    {"u=", 04755, 0055},
    {"a=", 07777, 01000},
    /* Copies from one class to others. */
    {"u=g", 0640, 0440},
    {"g+u", 0700, 0770},
    {"o=u", 0751, 0757},
    {"go=u", 0701, 0777},
    {"u-o", 0775, 0275},
    {"g=u-w", 0700, 0750},
    {"=u", 0751, 0755},
    {"u+g,g-o", 0631, 0721},
    /* Set-id and sticky bits, never for "other" alone. */
    {"u+s", 0755, 04755},
    {"g+s", 0755, 02755},
    {"o+s", 0755, 0755},
    {"+s", 0755, 06755},
    {"o+t", 0755, 0755},
    {"+t", 0755, 01755},
    {"u+t", 0755, 01755},
    {"a-st", 07777, 0777},
    /* X: execute where it applies, and taking it away takes the bits away. */
    {"+X", 0644, 0644},
    {"+X", 0744, 0755},
    {"a+X", S_IFDIR | 0600, S_IFDIR | 0711},
    {"a-X", 0755, 0644},
    {"a-X", S_IFDIR | 0755, S_IFDIR | 0644},
    {"u+X,g-x", 0744, 0744},
    /* Runs of commands merge with the effect they have one by one. */
    {"u+x,u-x", 0744, 0644},
    {"u-x,u+x", 0644, 0744},
    {"a+x,a-x,a+X", 0644, 0644},
    {"a+x,a-x,a+X", 0744, 0755},           /* X looks at the mode given to getmode */
    {"u=g,g=o,o=u,u=g,g=o,o=u,u=g,g=o,o=u,u=g,g=o,o=u,u=g,g=o,o=u,u=g,g=o,o=u,u=g,g=o,o=u,u=g,g=o,o=u,"
     "u=g,g=o,o=u,u=g,g=o,o=u", 0754, 0454},
};

static const char *const g_apszBad[] = {
    "", "888", "u!x", "08", "17777", "77777777777777777777", "u+x,", "u+x,,g+w", "x", "u+q", "-1", "ug", "a+r w",
};

int main(void)
{
    unsigned i;
    sigset_t setBefore, setAfter;
    umask(022);
    sigemptyset(&setBefore);
    sigaddset(&setBefore, SIGUSR1);
    sigprocmask(SIG_SETMASK, &setBefore, NULL);
    for (i = 0; i < sizeof(g_aCases) / sizeof(g_aCases[0]); i++) {
        void *pv = bsd_setmode(g_aCases[i].pszMode);
        if (!CHECK(pv != NULL) || !CHECK_EQ(getmode(pv, g_aCases[i].mOld), g_aCases[i].mWant)) {
            test_write("    mode \"");
            test_write(g_aCases[i].pszMode);
            test_write("\"\n");
        }
        free(pv);
    }
    for (i = 0; i < sizeof(g_apszBad) / sizeof(g_apszBad[0]); i++)
        if (!CHECK(bsd_setmode(g_apszBad[i]) == NULL)) {
            test_write("    mode \"");
            test_write(g_apszBad[i]);
            test_write("\" was taken\n");
        }
    CHECK(bsd_setmode(NULL) == NULL);
    CHECK(getmode(NULL, 0644) == 0644);
    /* The umask decides only where no one is named. */
    umask(077);
    void *pv = bsd_setmode("+rw");
    CHECK_EQ(getmode(pv, 0), 0600);
    free(pv);
    CHECK_EQ(umask(022), 077);
    sigprocmask(SIG_SETMASK, NULL, &setAfter);
    CHECK(sigismember(&setAfter, SIGUSR1) == 1);
    CHECK(sigismember(&setAfter, SIGUSR2) == 0);
    return test_done();
}
