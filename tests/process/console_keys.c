/* Console keys as signals, on a pseudo-terminal played by ptykeys: Ctrl-C
   runs the SIGINT handler and the program goes on, Ctrl-Break runs the
   SIGBREAK handler, and with SIGBREAK at its default Ctrl-Break ends the
   program as killed. */
#include <os2.h>
#include <signal.h>
#include <string.h>

static volatile int g_cInt, g_cBreak;
static void onInt(int iSig) { (void)iSig; g_cInt++; }
static void onBreak(int iSig) { (void)iSig; g_cBreak++; }

static void say(const char *psz)
{
    ULONG cb;
    DosWrite(1, (PVOID)psz, strlen(psz), &cb);
    DosWrite(1, "\n", 1, &cb);
}

/* Waits up to 10 s for *pc to reach c. */
static void await(volatile int *pc, int c, const char *pszWhat)
{
    int i;
    for (i = 0; i < 1000 && *pc < c; i++)
        DosSleep(10);
    say(*pc == c ? "ok" : "FAIL");
    if (*pc != c)
        say(pszWhat);
}

int main(void)
{
    signal(SIGINT, onInt);
    signal(SIGBREAK, onBreak);
    say("press INT");
    await(&g_cInt, 1, "no SIGINT for Ctrl-C");
    say("press BREAK");
    await(&g_cBreak, 1, "no SIGBREAK for Ctrl-Break");
    /* A program that handled the key goes on: its handlers each ran once. */
    say(g_cInt == 1 && g_cBreak == 1 ? "ok" : "FAIL");
    signal(SIGBREAK, SIG_DFL);
    say("press BREAK");
    DosSleep(10000);
    say("FAIL");
    say("still running after Ctrl-Break with SIGBREAK at its default");
    return 0;
}
