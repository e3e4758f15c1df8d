// The predecessor runtime's directory search, one per thread: its result
// record and its two calls.
#pragma once

extern "C" {

struct _find {
    unsigned long long cbFile;
    unsigned short     time;        // of the last write, FAT-style
    unsigned short     date;
    unsigned char      attr;        // 0x10 directory; 0x80 added for a symbolic link
    char               szName[257];
    unsigned long long ino;         // 0 when unknown
};

// 0, or -1 with errno; a new search ends the thread's previous one.
int __findfirst(const char *pszPath, int fAttr, struct _find *pFind);
int __findnext(struct _find *pFind);

}  // extern "C"
