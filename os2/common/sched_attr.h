// The host's scheduling attributes record of sched_setattr and
// sched_getattr (the first 48 bytes of it), which the host's C library has
// no type for.
#pragma once

#include <stdint.h>

struct HostSchedAttr {
    uint32_t cbSize;
    uint32_t uPolicy;
    uint64_t fFlags;
    int32_t  iNice;
    uint32_t uPriority;
    uint64_t ullRuntime, ullDeadline, ullPeriod;
};
static_assert(sizeof(HostSchedAttr) == 48);
