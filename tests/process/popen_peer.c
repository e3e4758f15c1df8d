/* popen and pclose, built against this library and against the host's: the
   output of a command, its status, both directions, a command that does
   not exist, a command that writes more than is read, a bad mode, and the
   caller's descriptors 0 and 1 as they were. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include "compare.h"

#ifdef __ZARVO__
#define WHO "ours"
#else
#define WHO "host"
#endif

static void line(const char *pszLabel, long long ll)
{
    out_str(pszLabel);
    out_str(" ");
    out_int(ll);
    out_nl();
}

/* What identifies descriptor fd: its device, inode and close-on-exec flag. */
static void identity(int fd, long long *pll)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        pll[0] = pll[1] = -1;
    else {
        pll[0] = (long long)st.st_dev;
        pll[1] = (long long)st.st_ino;
    }
    pll[2] = fcntl(fd, F_GETFD);
}

static void readCase(const char *pszLabel, const char *pszCommand, unsigned cbMax)
{
    long long allBefore[6], allAfter[6];
    identity(0, allBefore);
    identity(1, allBefore + 3);
    FILE *pf = popen(pszCommand, "r");
    identity(0, allAfter);
    identity(1, allAfter + 3);
    out_str(pszLabel);
    if (!pf) {
        out_str(": popen failed");
        out_nl();
        return;
    }
    char sz[256];
    unsigned cb = (unsigned)fread(sz, 1, cbMax < sizeof(sz) - 1 ? cbMax : sizeof(sz) - 1, pf);
    sz[cb] = '\0';
    for (char *p = sz; *p; p++)
        if (*p == '\n')
            *p = '|';
    out_str(": read \"");
    out_str(sz);
    out_str("\"");
    out_nl();
    line("  status", pclose(pf));
    line("  descriptors kept", !memcmp(allBefore, allAfter, sizeof(allBefore)));
}

int main(void)
{
    fcntl(1, F_SETFD, FD_CLOEXEC);      /* kept as it is, too */
    readCase("echo", "echo hi; echo there", 255);
    readCase("exit code", "echo out; exit 3", 255);
    readCase("not found", "no-such-command-of-popen-tests 2>/dev/null", 255);
    readCase("more than read", "yes | head -c 2000000", 10);
    readCase("killed", "kill -TERM $$", 255);

    /* Writing: what the command reads arrives once the stream is closed. */
    char szFile[64] = "process_popen_peer_" WHO;     /* in the tests' directory */
    char szCommand[128] = "tr a-z A-Z > ";
    strcat(szCommand, szFile);
    FILE *pf = popen(szCommand, "w");
    if (pf) {
        fputs("to upper\n", pf);
        fputs("again\n", pf);
        line("write status", pclose(pf));
        FILE *pfIn = fopen(szFile, "r");
        char sz[64] = "";
        if (pfIn) {
            size_t cb = fread(sz, 1, sizeof(sz) - 1, pfIn);
            sz[cb] = '\0';
            fclose(pfIn);
        }
        out_str("written: ");
        out_str(sz);
        unlink(szFile);
    }
    pf = popen("cat > /dev/null; exit 5", "w");
    line("write exit", pf ? pclose(pf) : -1);

    errno = 0;
    line("bad mode", popen("echo x", "x") == NULL && errno == EINVAL);
#ifdef __ZARVO__
    /* Not a pipe stream: refused, and it stays open. */
    FILE *pfPlain = fopen("/dev/null", "r");
    errno = 0;
    int fRefused = pclose(pfPlain) == -1 && errno == ECHILD && fclose(pfPlain) == 0;
#else
    int fRefused = 1;
#endif
    line("plain stream refused", fRefused);
    return 0;
}
