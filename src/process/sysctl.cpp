// The management information base: the tree engine, the "user" table, the
// "sysctl" branch and the value handlers.
//
// Entries are static records in a linker set, linked into their parents'
// lists (ascending numbers) on the first call.  Every tree operation runs
// under the "sysctl lock".
#include "sysctl_impl.h"
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/fmutex.h>
#include <sys/smutex.h>

namespace {

// Answers queries and updates on a tree of numbered entries. A call builds a request with the
// caller's buffers, finds the entry by its number path under the lock, and runs the entry's
// handler, which writes the old value through oldOut and reads the new one through newIn. The
// handlers in mib query the tree itself: numbers to name, next entry, name to numbers, format and
// description. The by-name calls resolve the name with such a query first. The "user" table is
// constant and is answered without tree or lock.
_fmutex gmtxSysctl;
_smutex gsmtxInit;
volatile bool gfInited;
// Next number for an OID_AUTO entry. One counter serves all lists, so an automatic number is not
// handed out twice.
int gNewOid = 256;

// Links one entry into its parent's list, which must stay ascending because nextIn depends on it.
// Names are unique within a list: a second entry with a known name is dropped, and if the first is
// a node its reference count goes up instead.
void registerOid(struct sysctl_oid *pOid)
{
    struct sysctl_oid_list *pList = pOid->oid_parent;
    for (struct sysctl_oid *p = pList->slh_first; p; p = p->oid_link)
        if (!strcmp(p->oid_name, pOid->oid_name)) {
            if ((p->oid_kind & CTLTYPE) == CTLTYPE_NODE)
                p->oid_refcnt++;
            return;
        }
    if (pOid->oid_number == OID_AUTO)
        pOid->oid_number = gNewOid++;
    struct sysctl_oid *pPrev = nullptr;
    // Stops behind the last number not above the new one, so equal numbers keep their order of
    // registration: 5 put into 1, 5, 7 lands between 5 and 7. Without such an entry it becomes the
    // head.
    for (struct sysctl_oid *p = pList->slh_first; p && p->oid_number <= pOid->oid_number; p = p->oid_link)
        pPrev = p;
    struct sysctl_oid **ppLink = pPrev ? &pPrev->oid_link : &pList->slh_first;
    pOid->oid_link = *ppLink;
    *ppLink = pOid;
}

void init()
{
    // The quick way out once the tree stands. The acquire pairs with the release store below, so a
    // thread that sees true also sees the finished lists and the created mutex.
    if (__atomic_load_n(&gfInited, __ATOMIC_ACQUIRE))
        return;
    _smutex_request(&gsmtxInit);
    // Tested again because another thread may have built the tree while this one waited;
    // registering twice would raise the nodes' reference counts.
    if (!gfInited) {
        _fmutex_create2(&gmtxSysctl, 0, "sysctl lock");
        // The set: the word -2, the entries, a closing 0.
        for (void **ppv = __libc_sysctl_set__ + 1; *ppv; ppv++)
            registerOid((struct sysctl_oid *)*ppv);
        __atomic_store_n(&gfInited, true, __ATOMIC_RELEASE);
    }
    _smutex_release(&gsmtxInit);
}

// Appends cb bytes to the old value. The index advances by the full cb even when little or nothing
// fits, so a request without a buffer measures the size. With 10 valid bytes and index 8, writing
// 4 copies 2, moves the index to 12 and returns ENOMEM.
int oldOut(struct sysctl_req *pReq, const void *pv, size_t cb)
{
    size_t cbCopied = 0;
    if (pReq->oldptr && pReq->oldidx < pReq->validlen) {
        cbCopied = pReq->validlen - pReq->oldidx < cb ? pReq->validlen - pReq->oldidx : cb;
        memcpy((char *)pReq->oldptr + pReq->oldidx, pv, cbCopied);
    }
    pReq->oldidx += cb;
    return pReq->oldptr && cbCopied != cb ? ENOMEM : 0;
}

// Takes the next cb bytes of the new value. Without a new value it succeeds and leaves pv
// untouched, so a handler may call it on a plain read. Too few bytes give EINVAL before anything
// is copied.
int newIn(struct sysctl_req *pReq, void *pv, size_t cb)
{
    if (!pReq->newptr)
        return 0;
    if (pReq->newlen - pReq->newidx < cb)
        return EINVAL;
    memcpy(pv, (const char *)pReq->newptr + pReq->newidx, cb);
    pReq->newidx += cb;
    return 0;
}

bool isNode(const struct sysctl_oid *pOid)
{
    return (pOid->oid_kind & CTLTYPE) == CTLTYPE_NODE;
}

// A node whose children are walked (no handler of its own).
struct sysctl_oid_list *childrenOf(const struct sysctl_oid *pOid)
{
    return isNode(pOid) && !pOid->oid_handler ? (struct sysctl_oid_list *)pOid->oid_arg1 : nullptr;
}

// Walks one list until the number matches, then goes down a level. It stops at a leaf, at a node
// with its own handler, or when the path is used up; *pcUsed tells how many numbers were matched.
// pReq may be null when the entry is merely looked up, as oidfmt and oiddescr do.
int findOid(const int *paName, unsigned cName, struct sysctl_oid **ppOid, unsigned *pcUsed, struct sysctl_req *pReq)
{
    struct sysctl_oid *pOid = __libc_sysctl__children.slh_first;
    unsigned i = 0;
    while (pOid && i < CTL_MAXNAME && i < cName) {
        if (pOid->oid_number != paName[i]) {
            pOid = pOid->oid_link;
            continue;
        }
        i++;
        if ((pOid->oid_kind & CTLFLAG_NOLOCK) && pReq)
            pReq->lock = 0;
        if (!isNode(pOid)) {
            // Numbers left over below a leaf cannot name anything.
            if (i != cName)
                return ENOTDIR;
        } else if (!pOid->oid_handler && i != cName) {
            pOid = ((struct sysctl_oid_list *)pOid->oid_arg1)->slh_first;
            continue;
        }
        *ppOid = pOid;
        *pcUsed = i;
        return 0;
    }
    return ENOENT;
}

int rootDispatch(const int *paName, unsigned cName, struct sysctl_req *pReq)
{
    struct sysctl_oid *pOid;
    unsigned cUsed;
    if (int rc = findOid(paName, cName, &pOid, &cUsed, pReq))
        return rc;
    // A plain node has no value of its own. This test comes first, so a write to one gives EISDIR
    // and not EPERM.
    if (isNode(pOid) && !pOid->oid_handler)
        return EISDIR;
    if (pReq->newptr && !(pOid->oid_kind & CTLFLAG_WR))
        return EPERM;
    if (!pOid->oid_handler)
        return EINVAL;
    // A node's handler gets the unmatched rest of the path in place of its own arguments: with
    // path 0, 1, 6, 2 and a match on the first two, it receives 6, 2 and the count 2.
    if (isNode(pOid))
        return pOid->oid_handler(pOid, (void *)(paName + cUsed), int(cName - cUsed), pReq);
    return pOid->oid_handler(pOid, pOid->oid_arg1, pOid->oid_arg2, pReq);
}

// ---- The "user" table ------------------------------------------------------------

constexpr char kszCsPath[] = "/@unixroot/usr/bin:/@unixroot/usr/sbin";
static_assert(sizeof(kszCsPath) == 39);
constexpr int kaiUser[21] = {0, 0, 99, 2048, 99, 1000, 0, 32, 2048, 32767, 199212, 0, 0, 0, 0, 0, 0, 0, 0, 14, 256};

int userBranch(const int *paName, unsigned cName, void *pvOld, size_t *pcbOld, const void *pvNew)
{
    if (pvNew)
        return EPERM;
    if (cName != 2)
        return EINVAL;
    // The path counts with its NUL, 39 bytes; the other values are one int. Unlike oldOut, this
    // branch copies no partial value: too small a buffer gives ENOMEM and leaves *pcbOld alone.
    const size_t cbNeeded = paName[1] == USER_CS_PATH ? sizeof(kszCsPath) : sizeof(int);
    // No length to read means no room.
    if (pvOld && (!pcbOld || *pcbOld < cbNeeded))
        return ENOMEM;
    if (pcbOld)
        *pcbOld = cbNeeded;
    if (!pvOld)
        return 0;
    if (paName[1] == USER_CS_PATH) {
        memcpy(pvOld, kszCsPath, sizeof(kszCsPath));
        return 0;
    }
    // Guards the index into kaiUser.
    if (paName[1] < USER_BC_BASE_MAX || paName[1] > USER_TZNAME_MAX)
        return EINVAL;
    memcpy(pvOld, &kaiUser[paName[1]], sizeof(int));
    return 0;
}

int fail(int iErrNo)
{
    *_errno() = iErrNo;
    return -1;
}

}  // namespace

// ---- The "sysctl" branch ------------------------------------------------------------

namespace mib {

// Writes the dotted name of the path in pvArg1. A number without an entry is written in decimal,
// and so is whatever follows it, since there is no list left to search. An empty path gives an
// empty string.
int name(struct sysctl_oid *, void *pvArg1, int iArg2, struct sysctl_req *pReq)
{
    const int *paName = (const int *)pvArg1;
    unsigned cName = unsigned(iArg2);
    struct sysctl_oid_list *pList = &__libc_sysctl__children;
    int rc = 0;
    while (cName && !rc) {
        const char *pszPart = nullptr;
        char szNum[16];
        struct sysctl_oid_list *pNext = nullptr;
        if (pList)
            for (struct sysctl_oid *pOid = pList->slh_first; pOid; pOid = pOid->oid_link)
                if (pOid->oid_number == *paName) {
                    pszPart = pOid->oid_name;
                    pNext = childrenOf(pOid);
                    break;
                }
        if (!pszPart) {
            snprintf(szNum, sizeof(szNum), "%d", *paName);
            pszPart = szNum;
        }
        // The index is still 0 before the first part, so the dot goes between parts and not in
        // front.
        if (pReq->oldidx)
            rc = SYSCTL_OUT(pReq, ".", 1);
        if (!rc)
            rc = SYSCTL_OUT(pReq, pszPart, strlen(pszPart));
        pList = pNext;
        paName++;
        cName--;
    }
    return rc ? rc : SYSCTL_OUT(pReq, "", 1);
}

namespace {

// The first visible entry after the path (paName, cName) in depth-first
// order of ascending numbers, written from paOut[iLevel] on.
bool nextIn(struct sysctl_oid_list *pList, const int *paName, unsigned cName, int *paOut, int iLevel, int *pcOut)
{
    // Keeps the writes to paOut inside its CTL_MAXNAME elements.
    if (iLevel >= CTL_MAXNAME)
        return false;
    for (struct sysctl_oid *pOid = pList->slh_first; pOid; pOid = pOid->oid_link) {
        if (pOid->oid_kind & CTLFLAG_SKIP)
            continue;
        // These numbers lie before the path. The path itself need not exist: with leaves 1.1 and
        // 1.3, the entry after 1.2 is 1.3.
        if (cName && pOid->oid_number < paName[0])
            continue;
        paOut[iLevel] = pOid->oid_number;
        struct sysctl_oid_list *pChildren = childrenOf(pOid);
        if (cName && pOid->oid_number == paName[0]) {
            // The path runs through this entry: only what lies below it counts.
            if (pChildren && nextIn(pChildren, paName + 1, cName - 1, paOut, iLevel + 1, pcOut))
                return true;
            continue;
        }
        if (!pChildren) {
            *pcOut = iLevel + 1;
            return true;
        }
        // Past the path, the first leaf below wins. In a tree of 1.1, 1.3 and 2.5, the path 1.3
        // finds nothing more under 1, moves on to 2 and yields 2.5 with a count of 2.
        if (nextIn(pChildren, nullptr, 0, paOut, iLevel + 1, pcOut))
            return true;     // an empty node is passed over
    }
    return false;
}

}  // namespace

// Feeding each result back in as the next path walks the whole visible tree; ENOENT marks its end.
// An empty path gives the first entry.
int next(struct sysctl_oid *, void *pvArg1, int iArg2, struct sysctl_req *pReq)
{
    int aiOut[CTL_MAXNAME], cOut = 0;
    if (!nextIn(&__libc_sysctl__children, (const int *)pvArg1, unsigned(iArg2), aiOut, 0, &cOut))
        return ENOENT;
    return SYSCTL_OUT(pReq, aiOut, sizeof(int) * unsigned(cOut));
}

// The name arrives as the new value and the numbers leave as the old one, so its entry needs
// CTLFLAG_WR to get past rootDispatch.
int name2oid(struct sysctl_oid *, void *, int, struct sysctl_req *pReq)
{
    if (!pReq->newlen)
        return ENOENT;
    // Leaves room for the NUL: at most 259 characters fit the buffer.
    if (pReq->newlen >= 260)
        return ENAMETOOLONG;
    char szName[260];
    const size_t cch = pReq->newlen;
    if (int rc = SYSCTL_IN(pReq, szName, cch))
        return rc;
    szName[cch] = '\0';
    // One closing dot is dropped, so "a.b." means "a.b".
    if (cch && szName[cch - 1] == '.')
        szName[cch - 1] = '\0';
    int aiOid[CTL_MAXNAME];
    unsigned cOid = 0;
    struct sysctl_oid_list *pList = &__libc_sysctl__children;
    for (char *pszPart = szName;;) {
        char *pszDot = strchr(pszPart, '.');
        if (pszDot)
            *pszDot = '\0';
        // pList is null after a leaf or a node with its own handler, so a name that goes on below
        // one is not found.
        if (!pList || cOid >= CTL_MAXNAME)
            return ENOENT;
        struct sysctl_oid *pOid = pList->slh_first;
        while (pOid && strcmp(pOid->oid_name, pszPart))
            pOid = pOid->oid_link;
        if (!pOid)
            return ENOENT;
        aiOid[cOid++] = pOid->oid_number;
        pList = childrenOf(pOid);
        if (!pszDot)
            break;
        pszPart = pszDot + 1;
    }
    return SYSCTL_OUT(pReq, aiOid, sizeof(int) * cOid);
}

int oidfmt(struct sysctl_oid *, void *pvArg1, int iArg2, struct sysctl_req *pReq)
{
    struct sysctl_oid *pOid;
    unsigned cUsed;
    if (int rc = findOid((const int *)pvArg1, unsigned(iArg2), &pOid, &cUsed, nullptr))
        return rc;
    if (!pOid->oid_fmt)
        return ENOENT;
    // The kind comes first, then the format text with its NUL, in one output.
    int rc = SYSCTL_OUT(pReq, &pOid->oid_kind, sizeof(pOid->oid_kind));
    return rc ? rc : SYSCTL_OUT(pReq, pOid->oid_fmt, strlen(pOid->oid_fmt) + 1);
}

int oiddescr(struct sysctl_oid *, void *pvArg1, int iArg2, struct sysctl_req *pReq)
{
    struct sysctl_oid *pOid;
    unsigned cUsed;
    if (int rc = findOid((const int *)pvArg1, unsigned(iArg2), &pOid, &cUsed, nullptr))
        return rc;
    if (!pOid->descr)
        return ENOENT;
    return SYSCTL_OUT(pReq, pOid->descr, strlen(pOid->descr) + 1);
}

}  // namespace mib

extern "C" {

// ---- Handlers ----------------------------------------------------------------------

int __libc_sysctl_handle_int(struct sysctl_oid *, void *pvArg1, int iArg2, struct sysctl_req *pReq)
{
    // Without a variable the value is the constant iArg2, which can be read but not written.
    int i = pvArg1 ? *(int *)pvArg1 : iArg2;
    int rc = SYSCTL_OUT(pReq, &i, sizeof(i));
    // The old value goes out first, so a buffer too small for it also stops the write.
    if (rc || !pReq->newptr)
        return rc;
    if (!pvArg1)
        return EPERM;
    return SYSCTL_IN(pReq, pvArg1, sizeof(int));
}

int __libc_sysctl_handle_long(struct sysctl_oid *, void *pvArg1, int, struct sysctl_req *pReq)
{
    if (!pvArg1)
        return EINVAL;
    long l = *(long *)pvArg1;
    int rc = SYSCTL_OUT(pReq, &l, sizeof(l));
    if (rc || !pReq->newptr)
        return rc;
    return SYSCTL_IN(pReq, pvArg1, sizeof(long));
}

int __libc_sysctl_handle_string(struct sysctl_oid *, void *pvArg1, int iArg2, struct sysctl_req *pReq)
{
    const char *psz = (const char *)pvArg1;
    char *pszCopy = nullptr;
    size_t cb;
    // A copy of the text, taken again when it changed while copied.
    for (;;) {
        cb = strlen(psz) + 1;
        pszCopy = (char *)_hmalloc(cb);
        if (!pszCopy)
            return ENOMEM;
        memcpy(pszCopy, psz, cb);
        // Length and bytes are both compared, so the copy sent out matches the text as it was just
        // seen again.
        if (strlen(psz) + 1 == cb && !memcmp(pszCopy, psz, cb))
            break;
        _std_free(pszCopy);
    }
    int rc = SYSCTL_OUT(pReq, pszCopy, cb);
    _std_free(pszCopy);
    if (rc || !pReq->newptr)
        return rc;
    const size_t cbNew = pReq->newlen - pReq->newidx;
    // iArg2 is the size of the variable, and the NUL needs one byte of it: with 16, at most 15
    // characters are taken.
    if (cbNew >= size_t(iArg2))
        return EINVAL;
    if ((rc = SYSCTL_IN(pReq, pvArg1, cbNew)) != 0)
        return rc;
    ((char *)pvArg1)[cbNew] = '\0';
    return 0;
}

int __libc_sysctl_handle_opaque(struct sysctl_oid *, void *pvArg1, int iArg2, struct sysctl_req *pReq)
{
    int rc = SYSCTL_OUT(pReq, pvArg1, size_t(iArg2));
    return rc ? rc : SYSCTL_IN(pReq, pvArg1, size_t(iArg2));
}

// ---- The calls -----------------------------------------------------------------------

int _std_sysctl(const int *paName, unsigned cName, void *pvOld, size_t *pcbOld, const void *pvNew, size_t cbNew)
{
    // Handled before init because these values are constants that need neither the tree nor the
    // lock.
    if (cName >= 1 && paName && paName[0] == CTL_USER) {
        int rc = userBranch(paName, cName, pvOld, pcbOld, pvNew);
        return rc ? fail(rc) : 0;
    }
    init();
    if (!paName || cName < 2 || cName > CTL_MAXNAME)
        return fail(EINVAL);
    struct sysctl_req Req = {};
    // Without a length the buffer counts as having no room, so output into it fails with ENOMEM.
    Req.oldlen = Req.validlen = pcbOld ? *pcbOld : 0;
    Req.oldptr = pvOld;
    Req.newptr = pvNew;
    Req.newlen = cbNew;
    Req.oldfunc = oldOut;
    Req.newfunc = newIn;
    Req.lock = 1;
    _fmutex_request(&gmtxSysctl, 0);
    int rc;
    do {
        // A handler may ask for another try with EAGAIN. Both indices go back to 0, or the
        // repeated output would follow the first one.
        Req.oldidx = 0;
        Req.newidx = 0;
        rc = rootDispatch(paName, cName, &Req);
    } while (rc == EAGAIN);
    _fmutex_release(&gmtxSysctl);
    // Reports the bytes stored, or the size needed when there is no buffer: a 12-byte value gives
    // 10 with ENOMEM for a 10-byte buffer, and 12 for a null one. Other errors leave the length as
    // it was.
    if ((rc == 0 || rc == ENOMEM) && pcbOld)
        *pcbOld = Req.oldptr && Req.oldidx > Req.validlen ? Req.validlen : Req.oldidx;
    return rc ? fail(rc) : 0;
}

int _std_sysctlnametomib(const char *pszName, int *paiMib, size_t *pcMib)
{
    static const int s_aiName2Oid[2] = {CTL_UNSPEC, 3};
    if (!pszName || !pcMib)
        return fail(EINVAL);
    // The caller counts in ints and the query in bytes, so the size is converted here and back
    // after the call.
    size_t cb = *pcMib * sizeof(int);
    int rc = _std_sysctl(s_aiName2Oid, 2, paiMib, &cb, pszName, strlen(pszName));
    *pcMib = cb / sizeof(int);
    return rc;
}

int _std_sysctlbyname(const char *pszName, void *pvOld, size_t *pcbOld, const void *pvNew, size_t cbNew)
{
    int aiOid[CTL_MAXNAME + 2];
    size_t cOid = CTL_MAXNAME + 2;
    // errno is already set by the lookup. The lock is released between this call and the next, so
    // lookup and access are two separate steps.
    if (_std_sysctlnametomib(pszName, aiOid, &cOid) != 0)
        return -1;
    return _std_sysctl(aiOid, unsigned(cOid), pvOld, pcbOld, pvNew, cbNew);
}

}  // extern "C"
