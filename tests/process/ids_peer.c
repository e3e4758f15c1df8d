/* User and group id transitions from the superuser: setuid, seteuid and
   setresuid (and their group forms), built against this library and
   against the host's C library, where the host kernel decides; run as
   root (ids_peer.sh).  Each sequence runs in a process of its own: a child
   of this program (a fork on the host). */
#ifndef __ZARVO__
#define _GNU_SOURCE                 /* getresuid and setresuid */
#endif
#include <errno.h>
#include <string.h>
#include <unistd.h>
#include "compare.h"

#define KEEP 0xffffffffu            /* setresuid's "no change" */

enum Op { END, UID, EUID, RESUID, GID, EGID, RESGID };

static const char *const g_apszOp[] = {"", "setuid", "seteuid", "setresuid", "setgid", "setegid", "setresgid"};

struct Step {
    enum Op enmOp;
    unsigned a, b, c;
};

/* Sequences from root (0, 0, 0); each ends at the first step that fails
   or after its last. */
static const struct Step g_aaSeq[][5] = {
    {{UID, 1000}, {UID, 0}, {UID, 1000}},                               /* root gives up all three */
    {{EUID, 1000}, {EUID, 0}, {EUID, 2000}},                            /* back to root through the saved id */
    {{EUID, 1000}, {UID, 0}, {UID, 2000}},                              /* unprivileged setuid: effective only */
    {{EUID, 1000}, {EUID, 2000}},
    {{RESUID, 1000, 2000, KEEP}, {RESUID, KEEP, 0, KEEP}, {RESUID, 3000, KEEP, KEEP}, {RESUID, KEEP, KEEP, 4000}},
    {{RESUID, 1000, 1000, 1000}, {RESUID, 0, KEEP, KEEP}, {RESUID, KEEP, KEEP, 1000}, {EUID, 1000}},
    {{RESUID, 1000, 2000, 3000}, {RESUID, 3000, 1000, 2000}, {RESUID, KEEP, 4000, KEEP}},
    {{RESUID, KEEP, KEEP, KEEP}, {RESUID, 0, 0, 0}},
    {{GID, 100}, {EGID, 200}, {RESGID, 300, KEEP, 400}, {EUID, 1000}, {EGID, 500}},
    {{EUID, 1000}, {GID, 100}, {RESGID, KEEP, KEEP, KEEP}, {EUID, 0}, {GID, 100}},
};

static void printIds(void)
{
    unsigned r, e, s;
    getresuid(&r, &e, &s);
    out_str(" uid ");
    out_uint(r), out_str(" "), out_uint(e), out_str(" "), out_uint(s);
    getresgid(&r, &e, &s);
    out_str(" gid ");
    out_uint(r), out_str(" "), out_uint(e), out_str(" "), out_uint(s);
    out_nl();
}

static int doStep(const struct Step *p)
{
    switch (p->enmOp) {
    case UID:    return setuid(p->a);
    case EUID:   return seteuid(p->a);
    case RESUID: return setresuid(p->a, p->b, p->c);
    case GID:    return setgid(p->a);
    case EGID:   return setegid(p->a);
    default:     return setresgid(p->a, p->b, p->c);
    }
}

static void runSeq(unsigned iSeq)
{
    const struct Step *p;
    for (p = g_aaSeq[iSeq]; p < g_aaSeq[iSeq] + 5 && p->enmOp != END; p++) {
        int rc;
        errno = 0;
        rc = doStep(p);
        out_str(g_apszOp[p->enmOp]);
        out_str(" ");
        out_int((int)p->a);
        if (p->enmOp == RESUID || p->enmOp == RESGID) {
            out_str(" "), out_int((int)p->b), out_str(" "), out_int((int)p->c);
        }
        out_str(rc == 0 ? ": ok" : errno == EPERM ? ": EPERM" : ": other error");
        printIds();
        if (rc != 0)
            break;
    }
}

#ifdef __ZARVO__
#include "../core/spawn_self.h"
static void runChild(unsigned iSeq)
{
    char sz[8] = "seq ";
    RESULTCODES res;
    PID pid;
    sz[4] = (char)('a' + iSeq);
    sz[5] = '\0';
    spawn_self(sz, NULL, 0, &res, &pid);
}
static int childSeq(void)
{
    const char *psz = self_arg();
    return !strncmp(psz, "seq ", 4) ? psz[4] - 'a' : -1;
}
#else
#include <sys/wait.h>
static void runChild(unsigned iSeq)
{
    pid_t pid = fork();
    if (pid == 0) {
        runSeq(iSeq);
        _exit(0);
    }
    waitpid(pid, NULL, 0);
}
static int childSeq(void)
{
    return -1;
}
#endif

int main(void)
{
    unsigned i;
    int iSeq = childSeq();
    if (iSeq >= 0) {
        runSeq((unsigned)iSeq);
        return 0;
    }
    for (i = 0; i < sizeof(g_aaSeq) / sizeof(g_aaSeq[0]); i++) {
        out_str("sequence ");
        out_uint(i);
        out_nl();
        runChild(i);
    }
    return 0;
}
