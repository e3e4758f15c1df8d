// Symbolic links: files whose "SYMLINK" extended attribute holds the text.
#pragma once

#include "fs.h"

namespace fs {

// The extended-attribute list buffers of resolving and of reading a link.
constexpr unsigned kcbSymlinkListResolve = 309;
constexpr unsigned kcbSymlinkListRead = 321;

// The link text of the file at the native path into pszText (cut to
// cbText - 1 and ended by a NUL): its length; 0 when the file carries no
// "SYMLINK"; -EFTYPE for a malformed value; another negated errno when the
// file cannot be queried (fFindFallback: asked again through a directory
// search, which works while the file is open elsewhere).
int symlinkTextGet(const char *pszNative, char *pszText, unsigned cbText, unsigned cbListBuf, bool fFindFallback);

// Cleans a path or link text in place: '/' for '\', runs of separators
// collapsed (a leading pair kept), "." dropped, and a trailing slash
// removed when fFlags ask for a directory or no-follow lookup, which then
// (pfFlagsAdjust) asks for the directory a link points to.
void cleanPath(char *pszPath, unsigned fFlags, unsigned *pfFlagsAdjust);

}  // namespace fs

extern "C" {
int fsIsSymlink(const char *pszNativePath);
int __libc_back_fsNativeSymlinkRead(const char *pszNativePath, char *pachBuf, unsigned cbBuf);
int __libc_back_fsNativeSymlinkCreate(const char *pszTarget, const char *pszNativePath);
}
