/*
 * Scatter and gather transfers.
 */
#ifndef _SYS_UIO_H_
#define _SYS_UIO_H_

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

struct iovec {
    void  *iov_base;
    size_t iov_len;
};

/* The most vectors of one call. */
#define UIO_MAXIOV      1024
#ifndef IOV_MAX
#define IOV_MAX         UIO_MAXIOV
#endif

/* One read or write of the total length, through one buffer; -1 with
   EINVAL for a count outside 1 to 1024 or a total above SSIZE_MAX. */
ssize_t readv(int __fd, const struct iovec *__iov, int __iovcnt) __asm__("_std_readv");
ssize_t writev(int __fd, const struct iovec *__iov, int __iovcnt) __asm__("_std_writev");

#ifdef __cplusplus
}
#endif

#endif /* _SYS_UIO_H_ */
