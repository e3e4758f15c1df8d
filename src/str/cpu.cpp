// Processor features for the choice of the primitives' loops.
#include "str.h"

extern "C" {
constinit unsigned __libc_str_gfCpu = 0;
}

namespace {

struct CpuId {
    unsigned eax, ebx, ecx, edx;
};

CpuId cpuid(unsigned uLeaf)
{
    CpuId r;
    __asm__("cpuid" : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx) : "a"(uLeaf), "c"(0));
    return r;
}

// Every processor of the i686 baseline has the cpuid instruction.
constexpr unsigned kfLeaf1Mmx  = 1u << 23;   // EDX
constexpr unsigned kfLeaf1Sse  = 1u << 25;
constexpr unsigned kfLeaf1Sse2 = 1u << 26;
constexpr unsigned kfLeaf1Ssse3 = 1u << 9;   // ECX
constexpr unsigned kfLeaf7Erms = 1u << 9;    // EBX

}  // namespace

unsigned str::cpuDetect()
{
    unsigned f = kCpuKnown;
    unsigned uMaxLeaf = cpuid(0).eax;
    if (uMaxLeaf >= 1) {
        CpuId leaf1 = cpuid(1);
        unsigned uEdx = leaf1.edx;
        if (uEdx & kfLeaf1Mmx)
            f |= kCpuMmx;
        if (uEdx & kfLeaf1Sse)
            f |= kCpuSse;
        if (uEdx & kfLeaf1Sse2)
            f |= kCpuSse2;
        if (leaf1.ecx & kfLeaf1Ssse3)
            f |= kCpuSsse3;
    }
    if (uMaxLeaf >= 7 && (cpuid(7).ebx & kfLeaf7Erms))
        f |= kCpuErms;
    __atomic_store_n(&__libc_str_gfCpu, f, __ATOMIC_RELAXED);
    return f;
}
