/*
 * fork() of a process with a large heap block: the child gets every byte
 * of it (the hand-over moves it in chunks of several megabytes, each
 * filled whole), its own writes stay its own, and a second child after
 * those writes sees the parent's bytes again.
 */
#include "harness.h"
#include "fork_child.h"
#include <stdlib.h>
#include <unistd.h>

static unsigned char pattern(size_t i, unsigned uSeed)
{
    return (unsigned char)((i * 2654435761u) >> 24 ^ uSeed);
}

/* Bit 0: a byte differs from the pattern. */
static int checkBlock(const unsigned char *pb, size_t cb, unsigned uSeed)
{
    for (size_t i = 0; i < cb; i++)
        if (pb[i] != pattern(i, uSeed))
            return 1;
    return 0;
}

int main(void)
{
    static const size_t s_acb[] = {3u << 20, 17u << 20};
    for (unsigned iCase = 0; iCase < sizeof(s_acb) / sizeof(s_acb[0]); iCase++) {
        const size_t cb = s_acb[iCase] + 4321;
        unsigned char *pb = malloc(cb);
        CHECK(pb != NULL);
        if (!pb)
            break;
        for (size_t i = 0; i < cb; i++)
            pb[i] = pattern(i, iCase);
        for (int iChild = 0; iChild < 2; iChild++) {
            int pid = fork();
            if (pid == 0) {
                unsigned fBad = 0;
                CHILD_CHECK(0, !checkBlock(pb, cb, iCase));
                for (size_t i = 0; i < cb; i += 4096)
                    pb[i] ^= 0xff;
                _exit((int)fBad);
            }
            CHECK_EQ(childCode(pid), 0);
            CHECK_EQ(checkBlock(pb, cb, iCase), 0);
        }
        free(pb);
    }
    return test_done();
}
