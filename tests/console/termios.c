/*
 * The terminal settings calls: the speed in c_cflag, the actions of
 * tcsetattr, the descriptors that refuse them, terminal process groups
 * and names.
 */
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>
#include "harness.h"

int main(void)
{
    struct termios t;
    memset(&t, 0, sizeof(t));
    t.c_cflag = CS8 | CREAD;
    static const speed_t s_aSpeeds[] = {B0, B300, B9600, B38400};
    for (unsigned i = 0; i < 4; i++) {
        CHECK_EQ(cfsetispeed(&t, s_aSpeeds[i]), 0);
        CHECK_EQ(cfgetospeed(&t), s_aSpeeds[i]);
        CHECK_EQ(cfsetospeed(&t, B1200), 0);
        CHECK_EQ(cfgetispeed(&t), B1200);
        CHECK_EQ(cfsetspeed(&t, s_aSpeeds[i]), 0);
        CHECK_EQ(t.c_cflag, CS8 | CREAD | s_aSpeeds[i]);
    }
    /* A speed the 4 bits cannot hold changes nothing. */
    errno = 0;
    CHECK_EQ(cfsetspeed(&t, 16), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(cfsetispeed(&t, 1000), -1);
    CHECK_EQ(t.c_cflag, CS8 | CREAD | B38400);

    /* An unknown action fails before the descriptor is looked at. */
    static const int s_aiActions[] = {3, -1, 100};
    for (unsigned i = 0; i < 3; i++) {
        errno = 0;
        CHECK_EQ(tcsetattr(-5, s_aiActions[i], &t), -1);
        CHECK_EQ(errno, EINVAL);
    }
    errno = 0;
    CHECK_EQ(tcgetpgrp(0), -1);
    CHECK_EQ(errno, ENOSYS);
    errno = 0;
    CHECK_EQ(tcsetpgrp(0, 1), -1);
    CHECK_EQ(errno, ENOSYS);
    /* Files, pipes, the null device and the console have no terminal
       settings. */
    int afd[2];
    CHECK_EQ(pipe(afd), 0);
    int fdFile = open("console_termios.tmp", O_RDWR | O_CREAT | O_TRUNC, 0666);
    int fdNul = open("/dev/null", O_RDWR);
    HFILE hCon;
    ULONG ulAction;
    CHECK_EQ(DosOpen("CON", &hCon, &ulAction, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE,
                     0), NO_ERROR);
    const int afdNone[] = {afd[0], afd[1], fdFile, fdNul, (int)hCon};
    for (unsigned i = 0; i < sizeof(afdNone) / sizeof(afdNone[0]); i++) {
        CHECK(afdNone[i] >= 0);
        errno = 0;
        CHECK_EQ(tcgetattr(afdNone[i], &t), -1);
        CHECK_EQ(errno, EINVAL);
        errno = 0;
        CHECK_EQ(tcsetattr(afdNone[i], TCSAFLUSH, &t), -1);
        CHECK_EQ(errno, EINVAL);
        CHECK_EQ(tcflush(afdNone[i], TCIOFLUSH), -1);
        CHECK_EQ(tcdrain(afdNone[i]), -1);
        CHECK_EQ(tcflow(afdNone[i], TCOON), -1);
        CHECK_EQ(tcsendbreak(afdNone[i], 0), -1);
    }
    errno = 0;
    CHECK_EQ(tcgetattr(999, &t), -1);
    CHECK_EQ(errno, EBADF);
    close(fdFile);
    unlink("console_termios.tmp");

    /* Terminal names are not known. */
    errno = 0;
    CHECK(ttyname(0) == NULL);
    CHECK_EQ(errno, ENOSYS);
    return test_done();
}
