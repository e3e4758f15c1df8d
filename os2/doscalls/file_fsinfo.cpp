// What is attached where: drives with their file systems (and a remote
// drive's server and share), the character devices, and each drive's
// space, serial number and label.
#include "fs.h"
#include "strict.h"

#include <string.h>
#include <strings.h>
#include <sys/statvfs.h>

using namespace layer;
using namespace layer::fs;

namespace {

// The character devices, each also reached as \DEV\NAME or /dev/NAME.
constexpr const char *g_apszDevices[] = {"NUL", "CON", "CLOCK$", "KBD$", "SCREEN$"};
constexpr unsigned kcDevices = sizeof(g_apszDevices) / sizeof(g_apszDevices[0]);

inline bool isSep(char ch)
{
    return ch == '/' || ch == '\\';
}

// The device a name means, or -1.
int deviceOf(const char *psz)
{
    // The tests run left to right and stop at the first mismatch, so psz[4] is read only once
    // "dev" has matched and a shorter name is not read past its end. "\DEV\KBD$" skips five
    // characters and leaves "KBD$".
    if (isSep(psz[0]) && !strncasecmp(psz + 1, "dev", 3) && isSep(psz[4]))
        psz += 5;
    for (unsigned i = 0; i < kcDevices; i++)
        if (!strcasecmp(psz, g_apszDevices[i]))
            return int(i);
    return -1;
}

// Fills the answer: the name, the file system's name and the attach data.
APIRET answer(PFSQBUFFER2 pfsqb, PULONG pcb, USHORT iType, const char *pszName, const char *pszFsd,
              const char *pszData)
{
    // Empty attach data takes no bytes at all, not even a terminator. A local "C:" on "JFS"
    // without attach data needs 3 + 4 + 0 = 7 bytes beyond the offset of szName.
    size_t cchName = strlen(pszName), cchFsd = strlen(pszFsd), cbData = *pszData ? strlen(pszData) + 1 : 0;
    ULONG cbNeed = ULONG(offsetof(FSQBUFFER2, szName) + cchName + 1 + cchFsd + 1 + cbData);
    // The size is tested before the pointer, so a call with a null buffer and a length of 0 still
    // learns the length it needs.
    if (*pcb < cbNeed) {
        *pcb = cbNeed;
        return ERROR_BUFFER_OVERFLOW;
    }
    if (!pfsqb)
        return ERROR_INVALID_PARAMETER;
    pfsqb->iType = iType;
    // The two name lengths leave out the terminator, whereas cbFSAData counts it.
    pfsqb->cbName = USHORT(cchName);
    pfsqb->cbFSDName = USHORT(cchFsd);
    pfsqb->cbFSAData = USHORT(cbData);
    // The strings are packed back to back from szName on, so a reader finds the second at szName +
    // cbName + 1, not at a fixed member offset.
    char *pch = reinterpret_cast<char *>(pfsqb->szName);
    memcpy(pch, pszName, cchName + 1);
    memcpy(pch + cchName + 1, pszFsd, cchFsd + 1);
    memcpy(pch + cchName + 1 + cchFsd + 1, pszData, cbData);
    *pcb = cbNeed;
    return NO_ERROR;
}

APIRET answerDrive(unsigned iDrive, PFSQBUFFER2 pfsqb, PULONG pcb)
{
    Drive drv;
    if (!driveGet(iDrive, drv))
        return ERROR_INVALID_DRIVE;
    char szName[3] = {char('A' + iDrive), ':', '\0'};
    return answer(pfsqb, pcb, drv.fRemote ? FSAT_REMOTEDRV : FSAT_LOCALDRV, szName, drv.pszKind, drv.pszAttach);
}

}  // namespace

extern "C" {

// The level decides what selects the item: the name for FSAIL_QUERYNAME, the ordinal for the two
// numbered levels. *pcbBuffLength is the buffer's size on entry and the size needed or used on
// return.
APIRET APIENTRY DosQueryFSAttach(PCSZ pszDeviceName, ULONG ulOrdinal, ULONG ulFSAInfoLevel, PFSQBUFFER2 pfsqb,
                                 PULONG pcbBuffLength)
{
    if (strictHigh(pszDeviceName, pfsqb, pcbBuffLength))
        return ERROR_INVALID_ADDRESS;
    if (!pcbBuffLength)
        return ERROR_INVALID_PARAMETER;
    switch (ulFSAInfoLevel) {
    case FSAIL_QUERYNAME: {
        if (!pszDeviceName)
            return ERROR_INVALID_PARAMETER;
        // Clearing bit 0x20 folds lower case to upper: 'c' (0x63) becomes 'C' (0x43).
        char ch = pszDeviceName[0] & ~0x20;
        // Only "C:" and "C:\" forms count as drives; a longer path goes on to the device names and
        // ends as an invalid drive.
        if (pszDeviceName[0] && pszDeviceName[1] == ':' && (!pszDeviceName[2] || (isSep(pszDeviceName[2]) && !pszDeviceName[3])))
            return ch >= 'A' && ch <= 'Z' ? answerDrive(unsigned(ch - 'A'), pfsqb, pcbBuffLength) : ERROR_INVALID_DRIVE;
        int iDev = deviceOf(pszDeviceName);
        if (iDev < 0)
            return ERROR_INVALID_DRIVE;
        return answer(pfsqb, pcbBuffLength, FSAT_CHARDEV, g_apszDevices[iDev], "", "");
    }
    case FSAIL_DEVNUMBER:
        // Ordinals start at 1: 1 is NUL, 5 is SCREEN$, and 6 ends an enumeration.
        if (ulOrdinal < 1 || ulOrdinal > kcDevices)
            return ERROR_NO_MORE_ITEMS;
        return answer(pfsqb, pcbBuffLength, FSAT_CHARDEV, g_apszDevices[ulOrdinal - 1], "", "");
    case FSAIL_DRVNUMBER:
        if (ulOrdinal < 1 || ulOrdinal > 26)
            return ERROR_INVALID_DRIVE;
        return answerDrive(ulOrdinal - 1, pfsqb, pcbBuffLength);
    default:
        return ERROR_INVALID_LEVEL;
    }
}

APIRET APIENTRY DosQueryFSInfo(ULONG disknum, ULONG ulFSInfoLevel, PVOID pBuf, ULONG cbBuf)
{
    if (strictHigh(pBuf))
        return ERROR_INVALID_ADDRESS;
    Drive drv;
    // 0 means the current drive, and 3 becomes index 2, C:.
    if (disknum > 26 || !driveGet(disknum ? disknum - 1 : curDrive(), drv))
        return ERROR_INVALID_DRIVE;
    if (ulFSInfoLevel != FSIL_ALLOC && ulFSInfoLevel != FSIL_VOLSER)
        return ERROR_INVALID_LEVEL;
    if (!pBuf)
        return ERROR_INVALID_PARAMETER;
    if (ulFSInfoLevel == FSIL_VOLSER) {
        if (cbBuf < sizeof(FSINFO))
            return ERROR_BUFFER_OVERFLOW;
        FSINFO fsi;
        // Bytes behind the label reach the caller as zeros.
        memset(&fsi, 0, sizeof(fsi));
        fsi.ulVSN = drv.ulSerial;
        fsi.vol.cch = BYTE(strlen(drv.pszLabel));
        memcpy(fsi.vol.szVolLabel, drv.pszLabel, fsi.vol.cch);
        memcpy(pBuf, &fsi, sizeof(fsi));
        return NO_ERROR;
    }
    if (cbBuf < sizeof(FSALLOCATE))
        return ERROR_BUFFER_OVERFLOW;
    struct statvfs64 sv;
    if (statvfs64(drv.cchRoot ? drv.pszRoot : "/", &sv) != 0)
        return ERROR_NOT_READY;
    // 512-byte sectors in units of the host's fragments; huge volumes in
    // larger units, so that the counts fit 32 bits.
    uint64_t cbUnit = sv.f_frsize >= 512 ? sv.f_frsize : 512;
    uint64_t cUnits = uint64_t(sv.f_blocks) * sv.f_frsize / cbUnit;
    uint64_t cAvail = uint64_t(sv.f_bavail) * sv.f_frsize / cbUnit;
    // With 4096-byte fragments, 2^33 units are halved twice to 2^31 while the unit grows to 16384
    // bytes, or 32 sectors.
    while (cUnits > 0xffffffffull) {
        cbUnit *= 2;
        cUnits /= 2;
        cAvail /= 2;
    }
    FSALLOCATE fsa;
    fsa.idFileSystem = 0;
    fsa.cSectorUnit = ULONG(cbUnit / 512);
    fsa.cUnit = ULONG(cUnits);
    fsa.cUnitAvail = ULONG(cAvail);
    fsa.cbSector = 512;
    memcpy(pBuf, &fsa, sizeof(fsa));
    return NO_ERROR;
}

}  // extern "C"
