// The packages a fork sends: page ranges (DUPLICATE), calls to run in the
// child (INVOKE), completion callbacks; the flush that hands a full buffer
// over; and the page copier.
#include "fork_impl.h"

namespace frk {

namespace {

// The low twelve bits carry page attributes, the rest are the known flags; opDuplicatePages
// refuses any other bit with -EINVAL.
constexpr unsigned kfDupValid = 0xfffu | __LIBC_FORK_DUP_POOLS | __LIBC_FORK_DUP_ATTRIBUTES | __LIBC_FORK_DUP_AS_IS;
constexpr unsigned kcbDupMax = 0x20000000;          // 512 MB
constexpr unsigned kfNoContents = 0x4028;           // free, decommitted or guard
// Cuts off the state bits that DosQueryMem adds, which DosSetMem does not take.
constexpr unsigned kfAttrMask = 0x1f;               // access, guard and commit

void copyPlain(void *pvDst, const void *pvSrc, unsigned cb)
{
    // A remainder below four bytes would be dropped; opDuplicatePages only makes chunks of whole
    // pages, so there is none.
    unsigned cWords = cb / 4;
    __asm__ __volatile__("rep movsl" : "+D"(pvDst), "+S"(pvSrc), "+c"(cWords) : : "memory");
}

// 64 bytes a step through the eight multimedia registers; EMMS leaves the
// x87 state as it was.  The library is built without multimedia code, so
// the compiler keeps nothing in these registers.
void copyMmx(void *pvDst, const void *pvSrc, unsigned cb)
{
    char *pchDst = static_cast<char *>(pvDst);
    const char *pchSrc = static_cast<const char *>(pvSrc);
    // Sizes are rounded up to 64 bytes here; a page of 4096 takes exactly 64 steps.
    for (unsigned off = 0; off < cb; off += 64)
        __asm__ __volatile__("movq   (%1), %%mm0\n\t"
                             "movq  8(%1), %%mm1\n\t"
                             "movq 16(%1), %%mm2\n\t"
                             "movq 24(%1), %%mm3\n\t"
                             "movq 32(%1), %%mm4\n\t"
                             "movq 40(%1), %%mm5\n\t"
                             "movq 48(%1), %%mm6\n\t"
                             "movq 56(%1), %%mm7\n\t"
                             "movq %%mm0,   (%0)\n\t"
                             "movq %%mm1,  8(%0)\n\t"
                             "movq %%mm2, 16(%0)\n\t"
                             "movq %%mm3, 24(%0)\n\t"
                             "movq %%mm4, 32(%0)\n\t"
                             "movq %%mm5, 40(%0)\n\t"
                             "movq %%mm6, 48(%0)\n\t"
                             "movq %%mm7, 56(%0)"
                             :
                             : "r"(pchDst + off), "r"(pchSrc + off)
                             : "memory");
    __asm__ __volatile__("emms");
}

void copyPick(void *pvDst, const void *pvSrc, unsigned cb);

typedef void (*PFNCOPYPAGES)(void *, const void *, unsigned);
// Starts at copyPick, which replaces it on the first call, so the processor is asked once.
// Constant initialisation makes it usable before any constructor has run.
constinit PFNCOPYPAGES volatile gpfnCopyPages = copyPick;

void copyPick(void *pvDst, const void *pvSrc, unsigned cb)
{
    // Bit 23 reports the multimedia (MMX) instructions.
    gpfnCopyPages = cpuHasFeature(23) ? copyMmx : copyPlain;
    gpfnCopyPages(pvDst, pvSrc, cb);
}

// DosSetMem with the attributes; asking to commit pages that already are
// fails, so the second try leaves commit out.
int setAttributes(void *pv, unsigned cb, unsigned fAttr)
{
    APIRET rc = DosSetMem(pv, cb, fAttr);
    if (rc != NO_ERROR && (fAttr & PAG_COMMIT))
        rc = DosSetMem(pv, cb, fAttr & ~PAG_COMMIT);
    return rc == NO_ERROR ? 0 : negErrno(rc);
}

}  // namespace

// Each pass of the outer loop builds one DUPLICATE package; the inner loop adds a chunk for each
// run of pages with like attributes. When the buffer is full, the package is closed, flushed, and
// a new one starts at the first page not yet sent.
int opDuplicatePages(__LIBC_FORKHANDLE *pFH, void *pvStart, void *pvEnd, unsigned fFlags)
{
    // The range grows to whole pages: 0x11234 to 0x12001 becomes 0x11000 to 0x13000, two pages.
    uintptr_t uStart = uintptr_t(pvStart) & ~uintptr_t(kcbPage - 1);
    uintptr_t uEnd = (uintptr_t(pvEnd) + kcbPage - 1) & ~uintptr_t(kcbPage - 1);
    if (uintptr_t(pvEnd) < uintptr_t(pvStart) || uEnd - uStart > kcbDupMax || (fFlags & ~kfDupValid))
        return -EINVAL;
    // Only AS_IS without ATTRIBUTES goes without a query: the range is then one run, with the
    // attributes given in fFlags.
    const bool fQuery = !((fFlags & __LIBC_FORK_DUP_AS_IS) && !(fFlags & __LIBC_FORK_DUP_ATTRIBUTES));
    while (uStart < uEnd) {
        // 40 bytes are the package header and one chunk header, 20 each.
        if (pFH->cbBufLeft < 40) {
            int rc = opFlush(pFH);
            if (rc < 0)
                return rc;
        }
        __LIBC_PFORKPKGHDR pPkg = pkgStart(pFH, __LIBC_FORK_HDR_TYPE_DUPLICATE, kcbPkgDupHdr);
        pPkg->u.Duplicate.fFlags = fFlags;
        unsigned cbPkg = kcbPkgDupHdr;
        bool fFlushDue = false;
        while (uStart < uEnd && !fFlushDue) {
            char *pchChunk = reinterpret_cast<char *>(pPkg) + cbPkg;
            // Padding that puts the page data on a 64-byte boundary. With the buffer at such a
            // boundary and the chunk at offset 20, data would start at 40, so 24 bytes are
            // skipped.
            unsigned offData = unsigned(-(uintptr_t(pchChunk) + kcbChunkHdr)) & 63;
            unsigned cbVirt = unsigned(uEnd - uStart), cb = cbVirt, fAttr = fFlags & 0xfff;
            if (fQuery) {
                ULONG cbQuery = cbVirt, fl = 0;
                APIRET rc = DosQueryMem(reinterpret_cast<void *>(uStart), &cbQuery, &fl);
                if (rc != NO_ERROR) {
                    // The length is both input and output, so it is set again before the second
                    // try.
                    cbQuery = cbVirt;
                    rc = DosQueryMem(reinterpret_cast<void *>(uStart), &cbQuery, &fl);
                    if (rc != NO_ERROR)
                        return negErrno(rc);
                }
                cbQuery = (cbQuery + kcbPage - 1) & ~(kcbPage - 1);
                cbVirt = cb = cbQuery < cbVirt ? unsigned(cbQuery) : cbVirt;
                fAttr = unsigned(fl);
            }
            // Pages without readable contents travel as a chunk with cb 0; cbVirt still covers
            // them, so the receiver can set their attributes.
            if (!(fFlags & __LIBC_FORK_DUP_AS_IS) && (!(fAttr & PAG_COMMIT) || (fAttr & kfNoContents)))
                cb = 0;
            const unsigned cbNeed = cbPkg + kcbChunkHdr + offData;
            if (cbNeed + cb > pFH->cbBufLeft) {
                // The pages that fit go now, the rest after a flush.
                fFlushDue = true;
                if (cbNeed >= pFH->cbBufLeft)
                    break;
                // With 10000 bytes left and cbNeed 64, 9936 remain, so two pages (8192 bytes) go
                // now.
                unsigned cbFit = (pFH->cbBufLeft - cbNeed) & ~(kcbPage - 1);
                if (cb) {
                    if (!cbFit)
                        break;
                    cb = cbVirt = cbFit;
                }
            }
            __LIBC_FORKPGCHUNK *pChunk = reinterpret_cast<__LIBC_FORKPGCHUNK *>(pchChunk);
            pChunk->pv = reinterpret_cast<void *>(uStart);
            pChunk->cb = cb;
            pChunk->cbVirt = cbVirt;
            pChunk->fFlags = fAttr;
            pChunk->offData = offData;
            if (cb)
                gpfnCopyPages(pChunk->achData + offData, reinterpret_cast<void *>(uStart), cb);
            cbPkg += kcbChunkHdr + offData + cb;
            // Moves by cbVirt, not cb, to get past pages sent without contents.
            uStart += cbVirt;
        }
        // A package that got no chunk is not taken from the buffer; the next header overwrites it.
        if (cbPkg > kcbPkgDupHdr) {
            pPkg->cb = cbPkg;
            pFH->pBufCur += cbPkg;
            pFH->cbBufLeft -= cbPkg;
        }
        if (uStart < uEnd) {
            int rc = opFlush(pFH);
            if (rc < 0)
                return rc;
        }
    }
    return 0;
}

int opInvoke(__LIBC_FORKHANDLE *pFH, __LIBC_PFNFORKINVOKE pfn, void *pvArg, __SIZE_TYPE__ cbArg)
{
    // Checked before the header size is added, so that the sum cannot wrap around.
    if (cbArg > pFH->cbBuf)
        return -E2BIG;
    unsigned cb = unsigned(cbArg) + kcbPkgInvokeHdr;
    // Must come before pkgStart, since a flush moves pBufCur back to the start.
    if (int rc = bufferSpace(pFH, cb))
        return rc;
    __LIBC_PFORKPKGHDR pPkg = pkgStart(pFH, __LIBC_FORK_HDR_TYPE_INVOKE, cb);
    // The function travels as a bare address and must be valid at that address in the receiver;
    // the argument is copied.
    pPkg->u.Invoke.pfn = pfn;
    pPkg->u.Invoke.cbArg = unsigned(cbArg);
    __builtin_memcpy(pPkg->u.Invoke.achStart, pvArg, cbArg);
    pFH->pBufCur += cb;
    pFH->cbBufLeft -= cb;
    return 0;
}

int opFlush(__LIBC_FORKHANDLE *pFH)
{
    if (!pFH->fFlushable)
        return -1;
    bufferEnd(pFH);
    // Either process may get here, so the pid decides which side hands over.
    Side enmSide = selfPid() == pFH->pidParent ? kParent : kChild;
    int rc = bufferGive(pFH, enmSide);
    if (rc == 0)
        rc = bufferWait(pFH, enmSide);
    // The answer is processed at once, and its END leaves the buffer empty for the caller. A NEXT
    // in it is ignored.
    if (rc == 0)
        rc = bufferProcess(pFH, enmSide, nullptr);
    return rc;
}

int opCompletionCallback(__LIBC_FORKHANDLE *pFH, __LIBC_PFNCOMPLETIONCALLBACK pfn, void *pvArg, int enmContext)
{
    constexpr unsigned cbEntry = sizeof(__LIBC_FORKCOMPLETIONCALLBACK);
    if (int rc = bufferSpace(pFH, cbEntry))
        return rc;
    // The entry is taken from the buffer's tail: cbBuf shrinks for good, and the list grows down
    // towards the packages.
    pFH->cbBuf -= cbEntry;
    pFH->cbBufLeft -= cbEntry;
    __LIBC_PFORKCOMPLETIONCALLBACK pa = pFH->papfnCompletionCallbacks - 1;
    pFH->papfnCompletionCallbacks = pa;
    unsigned c = pFH->cCompletionCallbacks++;
    __LIBC_FORKCOMPLETIONCALLBACK New = {pfn, enmContext & __LIBC_FORK_CTX_MASK, pvArg};
    // Without the LAST flag an entry goes to the front, and completion runs from the front.
    // Registering A, B, then C with LAST gives the order B, A, C.
    if (enmContext & __LIBC_FORK_CTX_FLAGS_LAST) {
        // The last of all: the others move down one entry.
        for (unsigned i = 0; i < c; i++)
            pa[i] = pa[i + 1];
        pa[c] = New;
    } else
        pa[0] = New;
    return 0;
}

int applyDuplicate(const __LIBC_FORKPKGHDR *pPkg)
{
    const unsigned fPkg = pPkg->u.Duplicate.fFlags;
    const char *pch = reinterpret_cast<const char *>(pPkg) + kcbPkgDupHdr;
    const char *pchEnd = reinterpret_cast<const char *>(pPkg) + pPkg->cb;
    while (pch < pchEnd) {
        const __LIBC_FORKPGCHUNK *pChunk = reinterpret_cast<const __LIBC_FORKPGCHUNK *>(pch);
        const unsigned fAttr = pChunk->fFlags & kfAttrMask;
        // Attributes equal to those named in the package's flags are taken as already in place,
        // which saves the DosSetMem call.
        const bool fSet = (fPkg & __LIBC_FORK_DUP_ATTRIBUTES) && fAttr != (fPkg & kfAttrMask);
        // Pages without write access get their data while still writable
        // and their own attributes after that.
        const bool fWriteFirst = fSet && pChunk->cb && !(fAttr & PAG_WRITE);
        if (fSet) {
            // A committed read-only chunk (0x11) is set to 0x13 here, filled, and put back to 0x11
            // below.
            int rc = setAttributes(pChunk->pv, pChunk->cbVirt, fWriteFirst ? fAttr | PAG_WRITE : fAttr);
            if (rc < 0)
                return rc;
        }
        if (pChunk->cb) {
            // Written whole: the layer may back it in larger pages (a hint;
            // its answer changes nothing here).
            __os2_mem_filling(pChunk->pv, pChunk->cb);
            gpfnCopyPages(pChunk->pv, pChunk->achData + pChunk->offData, pChunk->cb);
        }
        if (fWriteFirst) {
            int rc = setAttributes(pChunk->pv, pChunk->cbVirt, fAttr);
            if (rc < 0)
                return rc;
        }
        // Same step as the sender's cbPkg; cbVirt does not count, as pages without contents take
        // no room in the buffer.
        pch += kcbChunkHdr + pChunk->offData + pChunk->cb;
    }
    return 0;
}

}  // namespace frk
