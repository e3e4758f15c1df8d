// read with the DOS text mode: CR LF becomes LF, and a Ctrl-Z at the very
// end of a file ends its data.  A CR at the end of what the handle gave is
// held back (the look-ahead byte) until the next read shows whether an LF
// follows it.
#include "desc.h"

#include <string.h>
#include <sys/types.h>

namespace {

using namespace fh;

constexpr unsigned char kchCR = '\r';
constexpr unsigned char kchLF = '\n';
constexpr unsigned char kchCtrlZ = 0x1a;

// The position of a file is its end.
bool atEnd(int fh)
{
    long long off = __libc_Back_ioSeek(fh, 0, 1);
    long long cb = fileSize(fh);
    return off >= 0 && cb >= 0 && off >= cb;
}

// The look-ahead byte and then the handle's bytes: the count delivered, or
// a negated errno.  A failure after the look-ahead byte was delivered
// shows on the next call: that byte is already the caller's.  Inlined, as
// the seek is (seek.cpp): one call level less between a transfer and its
// caller.
[[gnu::always_inline]] inline int readWithLookAhead(__LIBC_PFILEHANDLE pFH, int fh, unsigned char *pb, __SIZE_TYPE__ cb)
{
    int cbGot = 0;
    if (cb && pFH->iLookAhead != -1) {
        int ch = __atomic_exchange_n(&pFH->iLookAhead, -1, __ATOMIC_ACQ_REL);
        if (ch != -1) {
            *pb++ = (unsigned char)ch;
            cb--;
            cbGot = 1;
        }
    }
    int cbRead = rawRead(pFH, fh, pb, cb);
    if (cbRead < 0)
        return cbGot ? cbGot : cbRead;
    return cbGot + cbRead;
}

}  // namespace

extern "C" {

int _crlf(char *pchBuf, __SIZE_TYPE__ cb, __SIZE_TYPE__ *pcbNew)
{
    char *pchCR = static_cast<char *>(memchr(pchBuf, kchCR, cb));
    if (!pchCR) {
        *pcbNew = cb;
        return 0;
    }
    char *pchEnd = pchBuf + cb;
    char *pchDst = pchCR;
    for (const char *pch = pchCR; pch < pchEnd; pch++) {
        if (*pch == char(kchCR)) {
            if (pch + 1 == pchEnd) {
                *pcbNew = size_t(pchDst - pchBuf);
                return 1;
            }
            if (pch[1] == char(kchLF))
                continue;
        }
        *pchDst++ = *pch;
    }
    *pcbNew = size_t(pchDst - pchBuf);
    return 0;
}

ssize_t _std_read(int fh, void *pvBuf, size_t cbRead)
{
    if (!pvBuf && cbRead)
        return setErrno(EFAULT);
    // A binary read with nothing held back or to clear needs only the flags.
    unsigned fFlags;
    if (plainRecord(fh, __LIBC_FH_TEXT | __LIBC_FH_TRANSLATED | __LIBC_FH_CTRLZ, &fFlags))
        return frontEnd(handleRead(fFlags, fh, pvBuf, cbRead));
    Use use(fh);
    if (use.rc)
        return setErrno(-use.rc);
    __LIBC_PFILEHANDLE pFH = use.pFH;
    if (pFH->fFlags & __LIBC_FH_TRANSLATED)
        clearBits(pFH, __LIBC_FH_TRANSLATED);
    if (cbRead && (pFH->fFlags & __LIBC_FH_CTRLZ))
        return 0;
    auto pb = static_cast<unsigned char *>(pvBuf);
    int cb = readWithLookAhead(pFH, fh, pb, cbRead);
    if (cb < 0)
        return setErrno(-cb);
    fFlags = pFH->fFlags;
    if (!(fFlags & __LIBC_FH_TEXT) || (fFlags & __LIBC_FH_TERMIOS) || cb == 0)
        return cb;

    if (pb[cb - 1] == kchCtrlZ && kind(pFH) == __LIBC_FH_TYPE_FILE && atEnd(fh)) {
        setBits(pFH, __LIBC_FH_CTRLZ);
        if (--cb == 0)
            return 0;
    }

    if (cb == 1 && pb[0] == kchCR) {
        // One more byte tells a CR LF pair from a lone CR.
        unsigned char ch;
        int cbNext = readWithLookAhead(pFH, fh, &ch, 1);
        if (cbNext == -EAGAIN) {
            pFH->iLookAhead = kchCR;
            return setErrno(EAGAIN);
        }
        if (cbNext == 1) {
            if (ch == kchLF) {
                pb[0] = kchLF;
                setBits(pFH, __LIBC_FH_TRANSLATED);
            } else
                pFH->iLookAhead = ch;
        }
        return 1;
    }

    __SIZE_TYPE__ cbNew;
    int fHeldBack = _crlf(reinterpret_cast<char *>(pb), size_t(cb), &cbNew);
    if (fHeldBack)
        pFH->iLookAhead = kchCR;
    if (cbNew != size_t(cb - fHeldBack))
        setBits(pFH, __LIBC_FH_TRANSLATED);
    return ssize_t(cbNew);
}

}  // extern "C"
