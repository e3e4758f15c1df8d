/* What fork tests' children report: bit n of the exit code set means the
   child's check n failed. */
#ifndef PROCESS_FORK_CHILD_H
#define PROCESS_FORK_CHILD_H

#include <errno.h>
#include <sys/wait.h>

#define CHILD_CHECK(bit, cond) (fBad |= (cond) ? 0u : 1u << (bit))

/* The child's exit code, minus its signal number when one ended it. */
static int childCode(int pid)
{
    int st = 0;
    if (pid <= 0)
        return -1000;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
}

#endif
