// Scatter and gather transfers through one buffer.
#include "desc.h"

#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

using namespace fh;

// Carries a vectored read or write out as a single read or write call on one contiguous buffer.
// Both entry points first check the vectors with totalLength, then take a Gather of that size;
// reading spreads the buffer over the vectors afterwards, writing fills it from them beforehand.
constexpr int kcMaxVectors = 1024;
constexpr unsigned kcbStackBuf = 4096;

// The vectors' total length: -errno for a count, a total or an array the
// calls refuse.
long long totalLength(const struct iovec *paVecs, int cVecs)
{
    if (cVecs < 1 || cVecs > kcMaxVectors)
        return -EINVAL;
    if (!paVecs)
        return -EFAULT;
    unsigned long long cbTotal = 0;
    for (int i = 0; i < cVecs; i++) {
        cbTotal += paVecs[i].iov_len;
        // The limit keeps the total within a positive 32-bit signed count.
        if (cbTotal > 0x7fffffff)
            return -EINVAL;
    }
    return (long long)cbTotal;
}

// One buffer of the total length, on the stack when it is small.
class Gather {
public:
    explicit Gather(size_t cb) : m_pb(cb <= kcbStackBuf ? m_ab : static_cast<unsigned char *>(_std_malloc(cb))) {}
    ~Gather()
    {
        if (m_pb != m_ab)
            _std_free(m_pb);
    }
    // A copy's m_pb would point into the other object's m_ab, or both would free one block.
    Gather(const Gather &) = delete;
    Gather &operator=(const Gather &) = delete;
    unsigned char *get() const { return m_pb; }

private:
    unsigned char m_ab[kcbStackBuf];
    unsigned char *m_pb;
};

}  // namespace

extern "C" {

ssize_t _std_readv(int fh, const struct iovec *paVecs, int cVecs)
{
    long long cbTotal = totalLength(paVecs, cVecs);
    if (cbTotal < 0)
        return setErrno(int(-cbTotal));
    Gather buf{size_t(cbTotal)};
    if (!buf.get())
        return setErrno(EINVAL);
    ssize_t cb = read(fh, buf.get(), size_t(cbTotal));
    // Only the bytes read are spread, in vector order: with lengths 4 and 8 and a read of 6, the
    // first gets 4 and the second 2. On failure or end of file the vectors stay untouched.
    if (cb > 0) {
        const unsigned char *pb = buf.get();
        size_t cbLeft = size_t(cb);
        for (int i = 0; i < cVecs && cbLeft; i++) {
            size_t cbPart = paVecs[i].iov_len < cbLeft ? paVecs[i].iov_len : cbLeft;
            memcpy(paVecs[i].iov_base, pb, cbPart);
            pb += cbPart;
            cbLeft -= cbPart;
        }
    }
    return cb;
}

ssize_t _std_writev(int fh, const struct iovec *paVecs, int cVecs)
{
    long long cbTotal = totalLength(paVecs, cVecs);
    if (cbTotal < 0)
        return setErrno(int(-cbTotal));
    Gather buf{size_t(cbTotal)};
    if (!buf.get())
        return setErrno(EINVAL);
    // pb moves while buf keeps the start for the write.
    unsigned char *pb = buf.get();
    for (int i = 0; i < cVecs; i++) {
        memcpy(pb, paVecs[i].iov_base, paVecs[i].iov_len);
        pb += paVecs[i].iov_len;
    }
    return write(fh, buf.get(), size_t(cbTotal));
}

}  // extern "C"
