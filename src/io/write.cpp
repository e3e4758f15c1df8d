// write with the DOS text mode: each LF goes out as CR LF.  Data without
// an LF goes straight to the handle; the rest is converted through a
// buffer on the stack.
#include "desc.h"

#include <signal.h>
#include <string.h>
#include <sys/types.h>

namespace {

using namespace fh;

constexpr unsigned kcbTextBuf = 1024;
constexpr unsigned char kchCR = '\r';
constexpr unsigned char kchLF = '\n';
constexpr unsigned char kchCtrlZ = 0x1a;

// After a short write that ended in the CR inserted for an LF: a file
// takes that CR back (cut only when the write ended at its end, so that
// nothing behind it is lost), any other kind remembers that the LF alone
// is still due.
void danglingCR(__LIBC_PFILEHANDLE pFH, int fh)
{
    if (kind(pFH) != __LIBC_FH_TYPE_FILE) {
        setBits(pFH, __LIBC_FH_CRPENDING);
        return;
    }
    clearBits(pFH, __LIBC_FH_CRPENDING);
    long long cbFile = fileSize(fh);
    long long off = __libc_Back_ioSeek(fh, -1, 1);
    if (off >= 0 && cbFile >= 0 && off + 1 >= cbFile)
        __libc_Back_ioFileSizeSet(fh, off, 0);
}

// The data bytes among the first cbOut bytes of a converted buffer: the
// buffer holds the data from pbData on, with a CR before each LF except a
// first LF whose CR went out before.
unsigned dataBytes(const unsigned char *pbBuf, unsigned cbOut, const unsigned char *pbData, bool *pfEndsInCR)
{
    unsigned j = 0;
    *pfEndsInCR = false;
    for (unsigned i = 0; i < cbOut; i++) {
        if (pbBuf[i] == pbData[j]) {
            j++;
            *pfEndsInCR = false;
        } else
            *pfEndsInCR = true;             // the CR put in for pbData[j], an LF
    }
    return j;
}

// The text writer: the data bytes written, or a negated errno.
int textWrite(__LIBC_PFILEHANDLE pFH, int fh, const unsigned char *pbData, __SIZE_TYPE__ cbData)
{
    unsigned char abBuf[kcbTextBuf];
    unsigned cbBuf = 0;
    __SIZE_TYPE__ iData = 0;            // the data byte the next one in the buffer is
    __SIZE_TYPE__ iBufData = 0;         // the data byte the buffer starts with
    __SIZE_TYPE__ cbDone = 0;           // data bytes of buffers written whole
    if (pFH->fFlags & __LIBC_FH_CRPENDING) {
        if (pbData[0] == kchLF)
            abBuf[cbBuf++] = pbData[iData++];
        else
            clearBits(pFH, __LIBC_FH_CRPENDING);
    }

    // Writes the buffer: 1 when it all went, 0 when it ended the write
    // (the result is in cbResult), -errno on failure.
    int cbResult = 0;
    auto flush = [&]() -> int {
        int cb = rawWrite(pFH, fh, abBuf, cbBuf);
        if (cb < 0)
            return cb;
        if (unsigned(cb) == cbBuf) {
            clearBits(pFH, __LIBC_FH_CRPENDING);
            cbDone = iData;
            iBufData = iData;
            cbBuf = 0;
            return 1;
        }
        if (cb == 0) {
            cbResult = int(cbDone);
            return 0;
        }
        bool fEndsInCR;
        unsigned cbData = dataBytes(abBuf, unsigned(cb), pbData + iBufData, &fEndsInCR);
        if (fEndsInCR)
            danglingCR(pFH, fh);
        else
            clearBits(pFH, __LIBC_FH_CRPENDING);
        cbResult = int(iBufData + cbData);
        return 0;
    };

    // Runs between LFs are copied whole; the next LF is looked for once.
    const unsigned char *pbLF = static_cast<const unsigned char *>(memchr(pbData + iData, kchLF, cbData - iData));
    while (iData < cbData) {
        if (cbBuf == kcbTextBuf)
            if (int rc = flush(); rc <= 0)
                return rc < 0 ? rc : cbResult;
        size_t cbRun = (pbLF ? size_t(pbLF - pbData) : cbData) - iData;
        size_t cbCopy = cbRun < kcbTextBuf - cbBuf ? cbRun : kcbTextBuf - cbBuf;
        memcpy(abBuf + cbBuf, pbData + iData, cbCopy);
        cbBuf += unsigned(cbCopy);
        iData += cbCopy;
        if (cbCopy < cbRun || !pbLF)
            continue;
        // An LF needs room for the CR in front of it.
        if (cbBuf >= kcbTextBuf - 1)
            if (int rc = flush(); rc <= 0)
                return rc < 0 ? rc : cbResult;
        abBuf[cbBuf++] = kchCR;
        abBuf[cbBuf++] = kchLF;
        iData++;
        pbLF = static_cast<const unsigned char *>(memchr(pbData + iData, kchLF, cbData - iData));
    }
    if (cbBuf)
        if (int rc = flush(); rc <= 0)
            return rc < 0 ? rc : cbResult;
    clearBits(pFH, __LIBC_FH_CRPENDING);
    return int(cbData);
}

// A file in append mode is written at its end; nothing is written for no
// bytes, and at most 2 GB - 1 at once.
template <typename Transfer>
ssize_t writeWith(int fh, unsigned fFlags, size_t cbWrite, Transfer fnTransfer)
{
    if ((fFlags & (__LIBC_FH_TYPEMASK | __LIBC_FH_APPEND)) == (__LIBC_FH_TYPE_FILE | __LIBC_FH_APPEND))
        __libc_Back_ioSeek(fh, 0, 2);
    if (!cbWrite)
        return 0;
    return fnTransfer(cbWrite > 0x7fffffff ? 0x7fffffff : cbWrite);
}

}  // namespace

extern "C" {

ssize_t _std_write(int fh, const void *pvBuf, size_t cbWrite)
{
    if (!pvBuf && cbWrite)
        return setErrno(EFAULT);
    auto pb = static_cast<const unsigned char *>(pvBuf);
    // A binary write needs only the flags.
    unsigned fFlags;
    if (plainRecord(fh, __LIBC_FH_TEXT, &fFlags))
        return writeWith(fh, fFlags, cbWrite, [&](size_t cb) {
            return writeOutcome(fFlags, pb, handleWrite(fFlags, fh, pb, cb));
        });
    Use use(fh);
    if (use.rc)
        return setErrno(-use.rc);
    __LIBC_PFILEHANDLE pFH = use.pFH;
    fFlags = pFH->fFlags;
    return writeWith(fh, fFlags, cbWrite, [&](size_t cb) {
        int cbDone;
        if ((fFlags & __LIBC_FH_TEXT) && ((fFlags & __LIBC_FH_CRPENDING) || memchr(pb, kchLF, cb)))
            cbDone = textWrite(pFH, fh, pb, cb);
        else
            cbDone = rawWrite(pFH, fh, pb, cb);
        return writeOutcome(pFH->fFlags, pb, cbDone);
    });
}

}  // extern "C"

int fh::writeOutcome(unsigned fFlags, const unsigned char *pb, int cb)
{
    if (cb == -EPIPE) {
        raise(SIGPIPE);
        return setErrno(EPIPE);
    }
    if (cb < 0)
        return setErrno(-cb);
    if (cb == 0) {
        unsigned fKind = fFlags & __LIBC_FH_TYPEMASK;
        if (fKind == __LIBC_FH_TYPE_DEV && pb[0] == kchCtrlZ)
            return 0;
        bool fStream = fKind == __LIBC_FH_TYPE_DEV || fKind == __LIBC_FH_TYPE_SOCKET || fKind == __LIBC_FH_TYPE_PIPE;
        return setErrno((fFlags & __LIBC_FH_NONBLOCK) && fStream ? EAGAIN : ENOSPC);
    }
    return cb;
}
