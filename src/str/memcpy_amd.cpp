// _memcpy_amd: a copy for large areas with MMX registers, prefetching and,
// from 64 KB on, non-temporal stores that keep the destination out of the
// caches.
//
// On a processor without MMX and SSE (prefetchnta, movntq, sfence) these
// instructions would trap, so the copy falls back to memcpy there.
#include "str.h"

namespace {

constexpr size_t kcbBlock = 64;
constexpr size_t kcBlocksStream = 1024;     // from here on, non-temporal stores
constexpr size_t kcBlocksTouch = 3152;      // from here on, touch chunks first
constexpr size_t kcBlocksChunk = 128;       // 8 KB chunks

inline void copyDwordsAndBytes(uint8_t *&pbDst, const uint8_t *&pbSrc, size_t cb)
{
    size_t cDwords = cb / 4, cBytes = cb & 3;
    __asm__ __volatile__("rep movsl\n\t"
                         "movl %3, %%ecx\n\t"
                         "rep movsb"
                         : "+D"(pbDst), "+S"(pbSrc), "+c"(cDwords)
                         : "g"(cBytes)
                         : "memory");
}

#define AMD_LOAD64                          \
    "movq   (%1), %%mm0\n\t"                \
    "movq  8(%1), %%mm1\n\t"                \
    "movq 16(%1), %%mm2\n\t"                \
    "movq 24(%1), %%mm3\n\t"                \
    "movq 32(%1), %%mm4\n\t"                \
    "movq 40(%1), %%mm5\n\t"                \
    "movq 48(%1), %%mm6\n\t"                \
    "movq 56(%1), %%mm7\n\t"
#define AMD_STORE64(op)                     \
    op "  %%mm0,   (%0)\n\t"                \
    op "  %%mm1,  8(%0)\n\t"                \
    op "  %%mm2, 16(%0)\n\t"                \
    op "  %%mm3, 24(%0)\n\t"                \
    op "  %%mm4, 32(%0)\n\t"                \
    op "  %%mm5, 40(%0)\n\t"                \
    op "  %%mm6, 48(%0)\n\t"                \
    op "  %%mm7, 56(%0)\n\t"
#define AMD_MMX __attribute__((target("mmx,sse")))
#define AMD_CLOBBERS "memory", "mm0", "mm1", "mm2", "mm3", "mm4", "mm5", "mm6", "mm7"

// Blocks through the caches, prefetching 568 bytes ahead.
AMD_MMX void blocksCached(uint8_t *&pbDst, const uint8_t *&pbSrc, size_t cBlocks)
{
    if (!cBlocks)
        return;
    __asm__ __volatile__("1:\n\t"
                         "prefetchnta 568(%1)\n\t"
                         AMD_LOAD64
                         AMD_STORE64("movq")
                         "addl $64, %1\n\t"
                         "addl $64, %0\n\t"
                         "decl %2\n\t"
                         "jnz 1b"
                         : "+r"(pbDst), "+r"(pbSrc), "+r"(cBlocks)
                         :
                         : AMD_CLOBBERS);
}

// Blocks with non-temporal stores, prefetching as above.
AMD_MMX void blocksStreamed(uint8_t *&pbDst, const uint8_t *&pbSrc, size_t cBlocks)
{
    if (!cBlocks)
        return;
    __asm__ __volatile__("1:\n\t"
                         "prefetchnta 568(%1)\n\t"
                         AMD_LOAD64
                         AMD_STORE64("movntq")
                         "addl $64, %1\n\t"
                         "addl $64, %0\n\t"
                         "decl %2\n\t"
                         "jnz 1b"
                         : "+r"(pbDst), "+r"(pbSrc), "+r"(cBlocks)
                         :
                         : AMD_CLOBBERS);
}

// One 8 KB chunk: its source is first read into the cache backwards, a
// line at a time, then copied with non-temporal stores.
AMD_MMX void chunkTouched(uint8_t *&pbDst, const uint8_t *&pbSrc)
{
    const volatile uint8_t *pbTouch = pbSrc + kcBlocksChunk * kcbBlock;
    while (pbTouch != pbSrc) {
        pbTouch -= kcbBlock;
        (void)*(const volatile uint32_t *)pbTouch;
    }
    size_t cBlocks = kcBlocksChunk;
    __asm__ __volatile__("1:\n\t"
                         AMD_LOAD64
                         AMD_STORE64("movntq")
                         "addl $64, %1\n\t"
                         "addl $64, %0\n\t"
                         "decl %2\n\t"
                         "jnz 1b"
                         : "+r"(pbDst), "+r"(pbSrc), "+r"(cBlocks)
                         :
                         : AMD_CLOBBERS);
}

}  // namespace

extern "C" void *_memcpy_amd(void *pvDst, const void *pvSrc, size_t cb)
{
    unsigned f = str::cpu();
    if ((f & (str::kCpuMmx | str::kCpuSse)) != (str::kCpuMmx | str::kCpuSse))
        return _std_memcpy(pvDst, pvSrc, cb);
    uint8_t *pbDst = (uint8_t *)pvDst;
    const uint8_t *pbSrc = (const uint8_t *)pvSrc;
    if (cb < kcbBlock) {
        copyDwordsAndBytes(pbDst, pbSrc, cb);
        return pvDst;
    }
    if (cb <= 32 * 1024 || cb > 64 * 1024) {
        size_t cbAlign = (0u - (uintptr_t)pbDst) & 7;
        copyDwordsAndBytes(pbDst, pbSrc, cbAlign);
        cb -= cbAlign;
    }
    size_t cBlocks = cb / kcbBlock;
    if (cBlocks < kcBlocksStream)
        blocksCached(pbDst, pbSrc, cBlocks);
    else {
        if (cBlocks >= kcBlocksTouch)
            for (; cBlocks >= kcBlocksChunk; cBlocks -= kcBlocksChunk)
                chunkTouched(pbDst, pbSrc);
        blocksStreamed(pbDst, pbSrc, cBlocks);
    }
    copyDwordsAndBytes(pbDst, pbSrc, cb % kcbBlock);
    __asm__ __volatile__("emms\n\tsfence" ::: "memory");
    return pvDst;
}
