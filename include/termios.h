/*
 * Terminal settings.  The settings requests go to the descriptor's own
 * control operations, which only some kinds of descriptors have: on files,
 * pipes and the console they fail with EINVAL.  Input and output speed are
 * one value, kept in the low 4 bits of c_cflag.
 */
#ifndef _TERMIOS_H_
#define _TERMIOS_H_

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int  tcflag_t;
typedef unsigned char cc_t;
typedef unsigned int  speed_t;

/* c_cc */
#define VINTR       0
#define VQUIT       1
#define VERASE      2
#define VKILL       3
#define VEOF        4
#define VEOL        5
#define VMIN        6
#define VTIME       7
#define VSUSP       8
#define VSTOP       9
#define VSTART      10
#define NCCS        11

struct termios {
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t     c_line;
    cc_t     c_cc[NCCS];
};

/* c_iflag */
#define IGNBRK      0x0001
#define BRKINT      0x0002
#define IGNPAR      0x0004
#define PARMRK      0x0008
#define INPCK       0x0010
#define ISTRIP      0x0020
#define INLCR       0x0040
#define IGNCR       0x0080
#define ICRNL       0x0100
#define IUCLC       0x0200
#define IXON        0x0400
#define IXANY       0x0800
#define IXOFF       0x1000
/* c_oflag */
#define OPOST       0x0001
#define OLCUC       0x0002
#define ONLCR       0x0004
#define OCRNL       0x0008
#define ONOCR       0x0010
#define ONLRET      0x0020
#define OFILL       0x0040
#define OFDEL       0x0080
/* c_cflag: the speed in the low 4 bits, then */
#define CBAUD       0x000f
#define CSIZE       0x0030
#define CS5         0x0000
#define CS6         0x0010
#define CS7         0x0020
#define CS8         0x0030
#define CSTOPB      0x0040
#define CREAD       0x0080
#define PARENB      0x0100
#define PARODD      0x0200
#define HUPCL       0x0400
#define CLOCAL      0x0800
/* c_lflag; IDEFAULT asks for the untranslated default settings */
#define ISIG        0x0001
#define ICANON      0x0002
#define ECHO        0x0008
#define ECHOE       0x0010
#define ECHOK       0x0020
#define ECHONL      0x0040
#define NOFLSH      0x0080
#define TOSTOP      0x0100
#define IEXTEN      0x0200
#define IDEFAULT    0x8000

/* Speeds */
#define B0          0
#define B50         1
#define B75         2
#define B110        3
#define B134        4
#define B150        5
#define B200        6
#define B300        7
#define B600        8
#define B1200       9
#define B1800       10
#define B2400       11
#define B4800       12
#define B9600       13
#define B19200      14
#define B38400      15

/* tcsetattr actions, tcflush queues, tcflow actions */
#define TCSANOW     0
#define TCSADRAIN   1
#define TCSAFLUSH   2
#define TCIFLUSH    0
#define TCOFLUSH    1
#define TCIOFLUSH   2
#define TCOOFF      0
#define TCOON       1
#define TCIOFF      2
#define TCION       3

int tcgetattr(int __fd, struct termios *__termios) __asm__("_std_tcgetattr");
/* Actions other than TCSANOW, TCSADRAIN and TCSAFLUSH: EINVAL. */
int tcsetattr(int __fd, int __action, const struct termios *__termios) __asm__("_std_tcsetattr");
int tcdrain(int __fd) __asm__("_std_tcdrain");
int tcsendbreak(int __fd, int __duration) __asm__("_std_tcsendbreak");
int tcflow(int __fd, int __action) __asm__("_std_tcflow");
int tcflush(int __fd, int __queue) __asm__("_std_tcflush");
/* Terminal process groups are not kept: -1 with ENOSYS. */
pid_t tcgetpgrp(int __fd) __asm__("_std_tcgetpgrp");
int tcsetpgrp(int __fd, pid_t __pgrp) __asm__("_std_tcsetpgrp");
/* A speed above B38400: EINVAL. */
speed_t cfgetispeed(const struct termios *__termios) __asm__("_std_cfgetispeed");
speed_t cfgetospeed(const struct termios *__termios) __asm__("_std_cfgetospeed");
int cfsetispeed(struct termios *__termios, speed_t __speed) __asm__("_std_cfsetispeed");
int cfsetospeed(struct termios *__termios, speed_t __speed) __asm__("_std_cfsetospeed");
int cfsetspeed(struct termios *__termios, speed_t __speed) __asm__("_std_cfsetspeed");

#ifdef __cplusplus
}
#endif

#endif /* _TERMIOS_H_ */
