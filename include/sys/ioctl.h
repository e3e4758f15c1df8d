/*
 * Device control: ioctl and its request encoding.
 */
#ifndef _SYS_IOCTL_H_
#define _SYS_IOCTL_H_

#ifdef __cplusplus
extern "C" {
#endif

/* A request: direction bits, the argument's size, a group letter and a number. */
#define IOCPARM_MASK    0x1fff
#define IOC_VOID        0x20000000UL
#define IOC_OUT         0x40000000UL
#define IOC_IN          0x80000000UL
#define IOC_INOUT       (IOC_IN | IOC_OUT)
#define _IOC(inout, group, num, len) \
    ((unsigned long)(inout) | (((unsigned long)(len) & IOCPARM_MASK) << 16) | ((group) << 8) | (num))
#define _IO(g, n)       _IOC(IOC_VOID, (g), (n), 0)
#define _IOR(g, n, t)   _IOC(IOC_OUT, (g), (n), sizeof(t))
#define _IOW(g, n, t)   _IOC(IOC_IN, (g), (n), sizeof(t))
#define _IOWR(g, n, t)  _IOC(IOC_INOUT, (g), (n), sizeof(t))

/* Non-blocking mode on or off (an int); kept by the descriptor only for
   files, pipes and devices. */
#define FIONBIO         _IOW('f', 126, int)
/* Bytes ready to read (an int). */
#define FIONREAD        _IOR('f', 127, int)

/* The type of the handle behind a descriptor, stored in an int. */
#define FGETHTYPE       32
#define HT_FILE         0
#define HT_UPIPE        1   /* unnamed pipe */
#define HT_NPIPE        2   /* named pipe */
#define HT_DEV_OTHER    3
#define HT_DEV_NUL      4
#define HT_DEV_CON      5
#define HT_DEV_CLK      7
#define HT_ISDEV(t)     ((t) >= HT_DEV_OTHER)

/* The request's result, or -1 with errno.  Files, pipes and devices know
   FGETHTYPE; the other requests belong to sockets and terminals. */
int ioctl(int __fd, unsigned long __request, ...) __asm__("_std_ioctl");

#ifdef __cplusplus
}
#endif

#endif /* _SYS_IOCTL_H_ */
