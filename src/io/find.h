// Private header of the predecessor runtime's directory search, shared
// with opendir, which reads a whole directory the same way.
#pragma once

#include "desc.h"

#include <dirent.h>
#include <io.h>
#include <sys/stat.h>

namespace fh {

// The search level that gives the entries' EA sizes: with the large-file
// services the 64-bit one.
ULONG findLevel();
// An entry of a search at that level into the result (ino 0): the size of
// the entry's EA list, whose Unix attributes are read when it is larger
// than 15 bytes.
ULONG findTake(const unsigned char *pbEntry, ULONG fLevel, struct _find *pFind);
// The same for an entry of the EA-list search that goes with that level,
// but for its name (left empty), which follows the entry's EA list.
void findTakeFixed(const unsigned char *pbEntry, ULONG fLevel, struct _find *pFind);
// The Unix attributes found for an entry: a symbolic link adds 0x80 to its
// attributes, and the inode number is theirs.
void findTakeUnix(const struct stat &st, struct _find *pFind);
// The length of the directory part of a resolved pattern, with its
// separator (0 for none).
size_t findDirLength(const char *pszNative);

// opendir whose entries carry their lstat records as the directory read
// gives them, for walks that would ask lstat of every entry: readdirStat
// hands out an entry with its record, *ppStat NULL where lstat is to be
// asked after all (a directory outside the Unix mode, a device's name).
DIR *opendirStat(const char *pszName);
struct dirent *readdirStat(DIR *pDir, const struct stat **ppStat);

}  // namespace fh
