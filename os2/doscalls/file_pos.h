// File positions: the kernel's, or one the layer keeps for a file no other
// process can share (see file_pos.cpp).
#pragma once
#include "layer.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace layer {

// The position the moves and transfers of one call act on.  A kept
// position is locked for the object's life, as the kernel serialises the
// users of one open file; a handle without one costs nothing here.
class FilePos {
public:
    explicit FilePos(HFILE hFile);
    ~FilePos();
    FilePos(const FilePos &) = delete;
    FilePos &operator=(const FilePos &) = delete;

    bool kept() const { return m_iKept != 0; }
    // The position, or -1 with errno set.
    off64_t current();
    // The file's end as the host has it now (another process may have grown
    // it); the kernel's position moves there.
    off64_t end();
    // Moves to off; false with errno set when the host refuses it.
    bool moveTo(off64_t off);
    // After a refused move: the kernel's position as it was before end().
    void putBack(off64_t off);
    // One host transfer at the position, which advances by what was moved.
    ssize_t read(void *pv, size_t cb);
    ssize_t write(const void *pv, size_t cb);

private:
    template <typename At, typename Plain>
    ssize_t transfer(At fnAt, Plain fnPlain);
    void giveBack();

    HFILE m_hFile;
    unsigned m_iKept;       // the kept position's slot + 1, 0: the kernel's
};

// pread64 and pwrite64 without the host library's bookkeeping for thread
// cancellation, two locked operations a call once a process has several
// threads: the layer cancels no thread.  The offset goes in two words,
// the low one first.
inline ssize_t hostReadAt(int fd, void *pv, size_t cb, off64_t off)
{
    return syscall(SYS_pread64, fd, pv, cb, uint32_t(off), uint32_t(uint64_t(off) >> 32));
}

inline ssize_t hostWriteAt(int fd, const void *pv, size_t cb, off64_t off)
{
    return syscall(SYS_pwrite64, fd, pv, cb, uint32_t(off), uint32_t(uint64_t(off) >> 32));
}

// DosOpen made hFile on a regular file: its position may be kept here.
// uGeneration: posGeneration() before the host opened it.
unsigned posGeneration();
void posOpened(HFILE hFile, unsigned uGeneration);
// The handle is closed, or a new handle shares its open file (DosDupHandle).
void posClosing(HFILE hFile);
void posDuplicated(HFILE hOld, HFILE hNew);
// Before hNew becomes a duplicate of hOld: a standard handle, which the
// layer and the console modules write directly, must find the kernel's
// position right from the moment it names the open file.
void posDuplicating(HFILE hOld, HFILE hNew);

// Another process may share every open file from now on (a child is
// started): each kept position goes back to the kernel for good, and none
// is kept while the object lives.
class PositionsShared {
public:
    PositionsShared();
    ~PositionsShared();
    PositionsShared(const PositionsShared &) = delete;
    PositionsShared &operator=(const PositionsShared &) = delete;
};

}  // namespace layer
