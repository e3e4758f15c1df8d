// The Unix attributes kept in extended attributes: the request and
// creation lists handed to OS/2 as they stand (a binary format, byte for
// byte), and the routines that fill, read and write them.
#pragma once

#include "fs.h"

#include <sys/stat.h>

namespace fs {

#pragma pack(push, 1)

// One 4-byte EAT_BINARY value behind an FEA2 header.
template <unsigned cchName>
struct UnixFea4 {
    ULONG  oNextEntryOffset;
    BYTE   fEA;
    BYTE   cbName;
    USHORT cbValue;             // 8: type, length, data
    CHAR   szName[cchName + 1];
    USHORT usType;              // EAT_BINARY
    USHORT cbData;              // 4
    uint32_t u32;
};

// A GEA2 request list as bytes.
template <unsigned cb>
struct GeaBytes {
    unsigned char ab[cb];
};

}  // namespace fs

extern "C" {

// The seven attributes a new file gets, data 0 in the template.
typedef struct __LIBC_FSUNIXATTRIBSCREATEFEA2LIST {
    ULONG cbList;                               // 176
    fs::UnixFea4<3> Uid;                        // at 4, data at 20
    CHAR  achUidAlign[4];
    fs::UnixFea4<3> Gid;                        // at 28, data at 44
    CHAR  achGidAlign[4];
    fs::UnixFea4<4> Mode;                       // at 52, type at 65, data at 69
    CHAR  achModeAlign[3];
    struct {                                    // at 76, data at 92
        ULONG  oNextEntryOffset;
        BYTE   fEA;
        BYTE   cbName;
        USHORT cbValue;                         // 12
        CHAR   szName[4];
        USHORT usType;
        USHORT cbData;                          // 8
        uint64_t u64;
    } Ino;
    CHAR  achInoAlign[4];
    fs::UnixFea4<4> RDev;                       // at 104, type at 117, data at 121
    CHAR  achRDevAlign[3];
    fs::UnixFea4<3> Gen;                        // at 128, data at 144
    CHAR  achGenAlign[4];
    fs::UnixFea4<5> Flags;                      // at 152, type at 166, data at 170
    CHAR  achFlagsAlign[2];
} __LIBC_FSUNIXATTRIBSCREATEFEA2LIST;

// The same for a symbolic link, every attribute critical, and "SYMLINK"
// behind them with the text from offset 196.
typedef struct __LIBC_FSUNIXATTRIBSCREATESYMLINKFEA2LIST {
    __LIBC_FSUNIXATTRIBSCREATEFEA2LIST Attribs; // "FLAGS" continues at 176
    ULONG  oNextEntryOffset;                    // at 176: 0
    BYTE   fEA;
    BYTE   cbName;                              // 7
    USHORT cbValue;                             // 4 + the text's length
    CHAR   szName[8];                           // "SYMLINK" at 184
    USHORT usType;                              // EAT_ASCII at 192
    USHORT cbText;                              // at 194
    CHAR   szText[1];                           // from 196
} __LIBC_FSUNIXATTRIBSCREATESYMLINKFEA2LIST;

// One "MODE" to write (25 bytes).
typedef struct __LIBC_FSUNIXATTRIBSSETMODE {
    ULONG cbList;
    fs::UnixFea4<4> Mode;                       // type at 17, mode at 21
} __LIBC_FSUNIXATTRIBSSETMODE;

// "UID" and "GID" to write (52 bytes).
typedef struct __LIBC_FSUNIXATTRIBSSETOWNER {
    ULONG cbList;
    fs::UnixFea4<3> Uid;                        // owner at 20
    CHAR  achUidAlign[4];
    fs::UnixFea4<3> Gid;                        // group at 44
    CHAR  achGidAlign[4];
} __LIBC_FSUNIXATTRIBSSETOWNER;

#pragma pack(pop)

extern const char __libc_gszUidEA[4], __libc_gszGidEA[4], __libc_gszModeEA[5], __libc_gszInoEA[4],
    __libc_gszRDevEA[5], __libc_gszGenEA[4], __libc_gszFlagsEA[6], __libc_gszSymlinkEA[8];
extern const __LIBC_FSUNIXATTRIBSCREATEFEA2LIST __libc_gFsUnixAttribsCreateFEA2List;
extern const __LIBC_FSUNIXATTRIBSCREATESYMLINKFEA2LIST __libc_gFsUnixAttribsCreateSymlinkFEA2List;
extern const fs::GeaBytes<104> __libc_gFsUnixAttribsGEA2List;
extern const fs::GeaBytes<17> gGEA2ListSymlink;
extern const fs::GeaBytes<14> gGEA2ListMode;
// What a directory stream needs of an entry: whether it is a link, and
// its inode number.
extern const fs::GeaBytes<41> gGEA2ListTypeIno;

// Fills UID, GID, MODE and INO of a copy of one of the creation lists for
// the new file at the native path; returns the path's device number.
unsigned __libc_back_fsUnixAttribsInit(__LIBC_FSUNIXATTRIBSCREATEFEA2LIST *pList, const char *pszNativePath,
                                       unsigned fMode);
// Merges the attributes of a file (by handle, else by path) into a stat
// record; the inode and device numbers are hashed from the path when the
// file has none.  0 or a negated errno.
int __libc_back_fsUnixAttribsGet(HFILE hFile, const char *pszNativePath, struct stat *pStat);
// The same from an answer to a query of __libc_gFsUnixAttribsGEA2List, or
// of a part of it (an FEA2 list of cbRoom bytes at most): an answer of 15
// bytes or less holds nothing; returns 0.
int __libc_back_fsUnixAttribsTake(const unsigned char *pbList, unsigned cbRoom, const char *pszNativePath,
                                  struct stat *pStat);
// The "MODE" attribute: 0, -EOPNOTSUPP when the file has no usable one
// (*pfMode 0), or another negated errno.
int __libc_back_fsUnixAttribsGetMode(HFILE hFile, const char *pszNativePath, unsigned *pfMode);
// Writes the list's attributes (by handle, else by path; when the file is
// open elsewhere, through a handle of its own): the OS/2 code.
APIRET __libc_back_fsNativeSetEAs(HFILE hFile, const char *pszNativePath, PFEA2LIST pFEA2List, PEAOP2 pEaOp2);
// The device number of a native path, and its hashed inode number.
unsigned __libc_back_fsPathCalcInodeAndDev(const char *pszNativePath, unsigned long long *pInode);

}  // extern "C"

namespace fs {

// The room an answer to a query of __libc_gFsUnixAttribsGEA2List takes at
// most (a link's text among them).
constexpr unsigned kcbUnixAnswer = 752;

// Whether an answer to a query of Unix attributes holds a value of at
// least one of them.
bool unixAttribsAny(const unsigned char *pbList, unsigned cbRoom);
// Whether it holds a link's text.
bool unixAttribsLink(const unsigned char *pbList, unsigned cbRoom);

// The device number of a native path, as __libc_back_fsPathCalcInodeAndDev
// gives it beside the path's inode number.
unsigned pathDev(const char *pszNativePath);
// The standard CRC-32 of a text up to its NUL.
uint32_t crc32str(const char *psz);

}  // namespace fs
