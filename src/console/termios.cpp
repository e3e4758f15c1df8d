// The terminal settings calls over the descriptor control requests: only
// kinds with operations of their own answer them, so files, pipes and the
// console refuse them.
#include "libc.h"

#include <errno.h>
#include <termios.h>

extern "C" int _std_ioctl(int fh, unsigned long ulRequest, ...);

namespace {

// The requests of the terminal calls.
constexpr unsigned long kreqFlush = 5;
constexpr unsigned long kreqBreak = 6;
constexpr unsigned long kreqFlow = 7;
constexpr unsigned long kreqGet = 8;
constexpr unsigned long kreqSet = 9;
constexpr unsigned long kreqSetDrain = 10;
constexpr unsigned long kreqSetFlush = 11;

constexpr tcflag_t kfSpeed = 0x0f;

}  // namespace

extern "C" {

int _std_tcgetattr(int fh, struct termios *pTermios)
{
    return _std_ioctl(fh, kreqGet, pTermios);
}

int _std_tcsetattr(int fh, int iAction, const struct termios *pTermios)
{
    static const unsigned long s_aulRequests[] = {kreqSet, kreqSetDrain, kreqSetFlush};
    if (iAction < TCSANOW || iAction > TCSAFLUSH) {
        errno = EINVAL;
        return -1;
    }
    return _std_ioctl(fh, s_aulRequests[iAction], pTermios);
}

int _std_tcdrain(int fh)
{
    return _std_ioctl(fh, kreqBreak, 1);
}

int _std_tcsendbreak(int fh, int iDuration)
{
    return _std_ioctl(fh, kreqBreak, iDuration);
}

int _std_tcflow(int fh, int iAction)
{
    return _std_ioctl(fh, kreqFlow, iAction);
}

int _std_tcflush(int fh, int iQueue)
{
    return _std_ioctl(fh, kreqFlush, iQueue);
}

// Process groups of terminals are not kept.
pid_t _std_tcgetpgrp(int)
{
    errno = ENOSYS;
    return -1;
}

int _std_tcsetpgrp(int, pid_t)
{
    errno = ENOSYS;
    return -1;
}

// Input and output speed are one value, the low 4 bits of c_cflag.
speed_t _std_cfgetispeed(const struct termios *pTermios)
{
    return pTermios->c_cflag & kfSpeed;
}

speed_t _std_cfgetospeed(const struct termios *pTermios)
{
    return pTermios->c_cflag & kfSpeed;
}

int _std_cfsetspeed(struct termios *pTermios, speed_t speed)
{
    if (speed > kfSpeed) {
        errno = EINVAL;
        return -1;
    }
    pTermios->c_cflag = (pTermios->c_cflag & ~kfSpeed) | speed;
    return 0;
}

int _std_cfsetispeed(struct termios *pTermios, speed_t speed)
{
    return _std_cfsetspeed(pTermios, speed);
}

int _std_cfsetospeed(struct termios *pTermios, speed_t speed)
{
    return _std_cfsetspeed(pTermios, speed);
}

}  // extern "C"
