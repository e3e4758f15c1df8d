// Process groups, user and group ids and the rights they give.
#include "spm_impl.h"
#include <errno.h>

namespace spm {

namespace {

// Reads and changes the ids in the process's own record and looks through the list of live
// processes by group or user. The setters share setOne and setAll, which reach the user or group
// fields through an IdSet. The rights checks return 0 for yes and -1 for no, so a '!' before such
// a call means that the right is there.
constexpr unsigned kIpcM = 0x1000;

// Runs the callback with the lock held and a reference on the record, so the record stays while it
// is in use. A nonzero callback result ends the walk and is returned; -ESRCH means that nothing
// matched.
template <typename Fn>
int enumAlive(Fn fnMatch, int (*pfnCallback)(__LIBC_PSPMPROCESS, void *), void *pvUser)
{
    Lock lock;
    if (lock.rc)
        return lock.rc;
    bool fAny = false;
    for (__LIBC_PSPMPROCESS p = gpSPMHdr->apHeads[__LIBC_PROCSTATE_ALIVE]; p && valid(p); p = p->pNext) {
        if (fnMatch(p)) {
            fAny = true;
            p->cReferences++;
            int rc = pfnCallback(p, pvUser);
            if (p->cReferences)
                p->cReferences--;
            if (rc)
                return rc;
        }
        if (p->pNext == p)
            break;
    }
    return fAny ? 0 : -ESRCH;
}

// The saved, effective and real ids of the user or of the group.
struct IdSet {
    unsigned __libc_SPMProcess::*pReal;
    unsigned __libc_SPMProcess::*pEff;
    unsigned __libc_SPMProcess::*pSaved;
};
constexpr IdSet g_User = {&__libc_SPMProcess::uid, &__libc_SPMProcess::euid, &__libc_SPMProcess::svuid};
constexpr IdSet g_Group = {&__libc_SPMProcess::gid, &__libc_SPMProcess::egid, &__libc_SPMProcess::svgid};

// Effective user 0 sets all three ids, for groups too, and so keeps no old id to return to. Others
// may only switch the effective id to their real or saved one.
int setOne(const IdSet &ids, unsigned uId)
{
    Lock lock;
    if (lock.rc)
        return lock.rc;
    __LIBC_PSPMPROCESS p = gpSPMSelf;
    if (!p)
        return -1;
    if (p->euid == 0) {
        p->*ids.pReal = p->*ids.pEff = p->*ids.pSaved = uId;
        return 0;
    }
    if (uId == p->*ids.pReal || uId == p->*ids.pSaved) {
        p->*ids.pEff = uId;
        return 0;
    }
    return -1;
}

// -1 leaves an id as it is. All three values are checked before the first is stored, so a refusal
// changes nothing.
int setAll(const IdSet &ids, int iReal, int iEff, int iSaved)
{
    Lock lock;
    if (lock.rc)
        return lock.rc;
    __LIBC_PSPMPROCESS p = gpSPMSelf;
    if (!p)
        return -1;
    auto fnAllowed = [&](int i) {
        return i == -1 || unsigned(i) == p->*ids.pReal || unsigned(i) == p->*ids.pEff || unsigned(i) == p->*ids.pSaved;
    };
    if (p->euid != 0 && !(fnAllowed(iReal) && fnAllowed(iEff) && fnAllowed(iSaved)))
        return -1;
    if (iReal != -1)
        p->*ids.pReal = unsigned(iReal);
    if (iEff != -1)
        p->*ids.pEff = unsigned(iEff);
    if (iSaved != -1)
        p->*ids.pSaved = unsigned(iSaved);
    return 0;
}

}  // namespace

}  // namespace spm

using namespace spm;

extern "C" {

// Group 0 stands for the caller's own group. With fOnlyChildren, only a live direct child in the
// group counts.
int __libc_spmValidPGrp(int pgrp, int fOnlyChildren)
{
    Lock lock;
    if (lock.rc)
        return lock.rc;
    __LIBC_PSPMPROCESS pSelf = gpSPMSelf;
    if (!pSelf)
        return -ESRCH;
    if (!pgrp)
        pgrp = pSelf->pgrp;
    for (__LIBC_PSPMPROCESS p = gpSPMHdr->apHeads[__LIBC_PROCSTATE_ALIVE]; p && valid(p); p = p->pNext) {
        if (p->pgrp == pgrp && (!fOnlyChildren || p->pidParent == pSelf->pid))
            return 0;
        if (p->pNext == p)
            break;
    }
    return -ESRCH;
}

int __libc_spmEnumProcessesByPGrp(int pgrp, int (*pfnCallback)(__LIBC_PSPMPROCESS pProcess, void *pvUser),
                                  void *pvUser)
{
    if (pgrp < 0)
        return -EINVAL;
    if (!pgrp) {
        __LIBC_PSPMPROCESS pSelf = __libc_spmSelf();
        if (!pSelf)
            return -ESRCH;
        pgrp = pSelf->pgrp;
    }
    return enumAlive([pgrp](__LIBC_PSPMPROCESS p) { return p->pgrp == pgrp; }, pfnCallback, pvUser);
}

int __libc_spmEnumProcessesByUser(unsigned euid, int (*pfnCallback)(__LIBC_PSPMPROCESS pProcess, void *pvUser),
                                  void *pvUser)
{
    return enumAlive([euid](__LIBC_PSPMPROCESS p) { return p->euid == euid; }, pfnCallback, pvUser);
}

int __libc_spmGetId(int iIndex)
{
    Lock lock;
    __LIBC_PSPMPROCESS p = gpSPMSelf;
    if (lock.rc || !p)
        return -1;
    switch (iIndex) {
    case __LIBC_SPMID_PID:   return p->pid;
    case __LIBC_SPMID_PPID:  return p->pidParent;
    case __LIBC_SPMID_SID:   return p->sid;
    case __LIBC_SPMID_PGRP:  return p->pgrp;
    case __LIBC_SPMID_UID:   return int(p->uid);
    case __LIBC_SPMID_EUID:  return int(p->euid);
    case __LIBC_SPMID_SVUID: return int(p->svuid);
    case __LIBC_SPMID_GID:   return int(p->gid);
    case __LIBC_SPMID_EGID:  return int(p->egid);
    case __LIBC_SPMID_SVGID: return int(p->svgid);
    default:                 return -1;
    }
}

int __libc_spmSetUid(unsigned uid)
{
    return setOne(g_User, uid);
}

int __libc_spmSetGid(unsigned gid)
{
    return setOne(g_Group, gid);
}

int __libc_spmSetUidAll(int uid, int euid, int svuid)
{
    return setAll(g_User, uid, euid, svuid);
}

int __libc_spmSetGidAll(int gid, int egid, int svgid)
{
    return setAll(g_Group, gid, egid, svgid);
}

int __libc_spmIsSuperUser(void)
{
    __LIBC_PSPMPROCESS p = __libc_spmSelf();
    return p && p->euid == 0 ? 0 : -1;
}

// The target's effective user must match the caller's effective or real user: with uid 100 and
// euid 200, targets with euid 100 or 200 pass and 300 doesn't.
int __libc_spmCanModify(__LIBC_PSPMPROCESS pProcess)
{
    __LIBC_PSPMPROCESS p = __libc_spmSelf();
    if (!p || !pProcess)
        return -1;
    return p->euid == 0 || pProcess->euid == p->euid || pProcess->euid == p->uid ? 0 : -1;
}

int __libc_spmIsGroupMember(unsigned gid)
{
    __LIBC_PSPMPROCESS p = __libc_spmSelf();
    if (!p)
        return -1;
    if (gid == p->egid)
        return 0;
    for (unsigned g : p->agidGroups)
        if (g == gid)
            return 0;
    return -1;
}

// fMode asks in the owner's bits and is shifted down for others. A read request of 0400 becomes
// 040 for a group member and 04 for the rest, so mode 0640 lets the member in but not the rest,
// unless the caller is superuser.
int __libc_spmCanIPC(struct ipc_perm *pPerm, unsigned fMode)
{
    const SpmIpcPerm *pIpc = (const SpmIpcPerm *)pPerm;
    __LIBC_PSPMPROCESS p = __libc_spmSelf();
    if (!p || !pIpc)
        return -1;
    unsigned fMask;
    if (p->euid == pIpc->cuid || p->euid == pIpc->uid) {
        if (fMode & kIpcM)
            return 0;
        fMask = fMode;
    } else {
        if (fMode & kIpcM)
            return __libc_spmIsSuperUser();
        // Membership in either the owning or the creating group is enough.
        if (!__libc_spmIsGroupMember(pIpc->gid) || !__libc_spmIsGroupMember(pIpc->cgid))
            fMask = fMode >> 3;
        else
            fMask = fMode >> 6;
    }
    // All requested bits must be granted, not just one of them.
    if ((fMask & unsigned(pIpc->mode)) == fMask)
        return 0;
    return __libc_spmIsSuperUser();
}

int __libc_spmCanSee(__LIBC_PSPMPROCESS pProcess)
{
    return 0;
}

}  // extern "C"
