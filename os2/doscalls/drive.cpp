// The drive table: each drive's host directory and what its kind of file
// system keeps.
//
//   kind   names                     EAs   new space   times
//   JFS    long, case kept           yes   zeros       all three
//   HPFS   long, case kept           yes   zeros       all three
//   FAT    8.3, stored upper case    yes   zeros       last write only
//   RAMFS  long, case kept           no    not zeroed  all three
//   LAN    long, case kept           yes   zeros       all three (a remote drive)
// Another kind name is kept as it is, with long names and no EAs.  The
// knob drive.x.eas overrides the EA column.
#include "fs.h"

#include <string.h>

namespace layer::fs {

namespace {

struct KindRow {
    const char *pszName;
    Kind        kind;
    bool        fEAs, fZeroFill, fShortNames, fAllTimes;
};

constexpr KindRow g_aKinds[] = {
    {"JFS", Kind::kJfs, true, true, false, true},     {"HPFS", Kind::kHpfs, true, true, false, true},
    {"FAT", Kind::kFat, true, true, true, false},     {"RAMFS", Kind::kRamfs, false, false, false, true},
    {"LAN", Kind::kLan, true, true, false, true},
};

// A serial number for a drive that was given none: the same for the same
// letter and directory in every run.
ULONG madeSerial(unsigned iDrive, const char *pszDir)
{
    uint32_t u = 2166136261u ^ iDrive;
    for (const char *p = pszDir; *p; p++)
        u = (u ^ uint8_t(*p)) * 16777619u;
    return u;
}

}  // namespace

bool driveGet(unsigned iDrive, Drive &drv)
{
    if (iDrive >= 26)
        return false;
    const DriveKnob &k = knobs().aDrive[iDrive];
    if (!k.szDir[0])
        return false;
    drv.iDrive = iDrive;
    drv.pszKind = k.szKind[0] ? k.szKind : "JFS";
    drv.kind = Kind::kOther;
    drv.fEAs = false;
    drv.fZeroFill = true;
    drv.fShortNames = false;
    drv.fAllTimes = true;
    for (const KindRow &r : g_aKinds)
        if (!strcmp(r.pszName, drv.pszKind)) {
            drv.kind = r.kind;
            drv.fEAs = r.fEAs;
            drv.fZeroFill = r.fZeroFill;
            drv.fShortNames = r.fShortNames;
            drv.fAllTimes = r.fAllTimes;
            break;
        }
    if (k.iEAs >= 0)
        drv.fEAs = k.iEAs != 0;
    drv.pszLabel = k.szLabel;
    drv.pszAttach = k.szAttach;
    drv.fRemote = drv.kind == Kind::kLan || k.szAttach[0];
    drv.ulSerial = k.ulSerial ? k.ulSerial : madeSerial(iDrive, k.szDir);
    size_t cch = strlen(k.szDir);
    while (cch && k.szDir[cch - 1] == '/')
        cch--;
    drv.pszRoot = k.szDir;
    drv.cchRoot = cch;
    return true;
}

ULONG driveMap()
{
    ULONG fMap = 0;
    const DriveKnob *paDrive = knobs().aDrive;
    for (unsigned i = 0; i < 26; i++)
        if (paDrive[i].szDir[0])
            fMap |= 1UL << i;
    return fMap;
}

bool driveOfHost(const char *pszHost, unsigned *piDrive, const char **ppszRest)
{
    bool fFound = false;
    size_t cchBest = 0;
    for (unsigned i = 0; i < 26; i++) {
        Drive drv;
        if (!driveGet(i, drv) || strncmp(pszHost, drv.pszRoot, drv.cchRoot) != 0)
            continue;
        char ch = pszHost[drv.cchRoot];
        if (ch != '/' && ch != '\0')
            continue;
        if (!fFound || drv.cchRoot > cchBest) {
            fFound = true;
            cchBest = drv.cchRoot;
            *piDrive = i;
        }
    }
    if (fFound)
        *ppszRest = pszHost + cchBest;
    return fFound;
}

}  // namespace layer::fs
