// The host's query of one mapping of the process: an ioctl on the map file
// (/proc/self/maps) that spares reading and parsing the whole map as text.
// Older hosts refuse it; their callers read the text instead.
#pragma once
#include <errno.h>
#include <stdint.h>
#include <string.h>
#include <sys/ioctl.h>

namespace layer {

struct HostMapping {
    uintptr_t uStart, uEnd;
    bool      fRead, fWrite, fExec;
};

enum class MapAnswer { kFound, kNone, kRefused };

// A descriptor of /proc/self/maps for the queries, opened once at start-up
// (memInit) and kept for the process's life; -1 when it could not be.
int hostMapsFd();

// The mapping holding uAddr, or with fOrNext the first one at or above it.
// fdMaps is an open descriptor of /proc/self/maps.
inline MapAnswer queryHostMapping(int fdMaps, uintptr_t uAddr, bool fOrNext, HostMapping &m)
{
    struct Query {
        uint64_t cbSize, fQuery, uAddr, uStart, uEnd, fVma, cbPage, offFile, ino;
        uint32_t uDevMajor, uDevMinor, cchName, cbBuildId;
        uint64_t uNameAddr, uBuildIdAddr;
    };
    static_assert(sizeof(Query) == 104, "the host's layout");
    constexpr unsigned long kIoctl = _IOWR('f', 17, Query);
    constexpr uint64_t kReadable = 0x01, kWritable = 0x02, kExecutable = 0x04, kCoveringOrNext = 0x10;
    Query q;
    memset(&q, 0, sizeof(q));
    q.cbSize = sizeof(q);
    q.fQuery = fOrNext ? kCoveringOrNext : 0;
    q.uAddr = uAddr;
    if (ioctl(fdMaps, kIoctl, &q) != 0)
        return errno == ENOENT ? MapAnswer::kNone : MapAnswer::kRefused;   // ENOENT: nothing mapped there
    m.uStart = uintptr_t(q.uStart);
    m.uEnd = uintptr_t(q.uEnd);
    m.fRead = q.fVma & kReadable;
    m.fWrite = q.fVma & kWritable;
    m.fExec = q.fVma & kExecutable;
    return MapAnswer::kFound;
}

}  // namespace layer
