/*
 * The terminal settings calls: the speed in c_cflag, the actions of
 * tcsetattr, terminal process groups and names.
 */
#include <errno.h>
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
    /* Terminal names are not known. */
    errno = 0;
    CHECK(ttyname(0) == NULL);
    CHECK_EQ(errno, ENOSYS);
    return test_done();
}
