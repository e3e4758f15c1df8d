// The MD5 message digest (RFC 1321): an incremental context and the
// one-shot buffer and stream forms.
#include "crypt_impl.h"
#include <stdio.h>
#include <string.h>

// Digests a message in 64-byte blocks. The context holds four chaining words, a 64-bit count of
// the bytes passed to compression and a buffer for input that does not yet fill a block. A caller
// runs __md5_init_ctx, then __md5_process_bytes as often as needed, then __md5_finish_ctx, which
// pads, appends the bit length and writes 16 bytes. Bytes still buffered enter the count only at
// the end.
static_assert(sizeof(md5_ctx) == 156, "the digest context is part of the ABI");

namespace {

constexpr unsigned char fillbuf[64] = {0x80};

constexpr unsigned kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr unsigned char kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

inline unsigned rol(unsigned x, unsigned n)
{
    // n must be 1 to 31, as a shift by 32 is undefined; kShift stays within 4 to 23.
    return (x << n) | (x >> (32 - n));
}

void addTotal(md5_ctx *ctx, size_t cb)
{
    // Unsigned overflow shows as a smaller sum: 0xfffffff0 + 0x20 wraps to 0x10, and the carry
    // goes to the high word.
    const unsigned uOld = ctx->total[0];
    ctx->total[0] += (unsigned)cb;
    if (ctx->total[0] < uOld)
        ctx->total[1]++;
}

void compress(md5_ctx *ctx, const unsigned char *pb)
{
    // MD5's words are little-endian, as the 386's are: each is loaded from
    // the block where it is used.
    auto X = [pb](int g) {
        unsigned u;
        __builtin_memcpy(&u, pb + 4 * g, sizeof(u));
        return u;
    };
    unsigned a = ctx->A, b = ctx->B, c = ctx->C, d = ctx->D;
    // The four rounds, each unrolled so that the constants, word indices
    // and rotations fold away.
    auto step = [&](unsigned f, int i, int g) {
        const unsigned t = d;
        d = c;
        c = b;
        b = b + rol(a + f + kT[i] + X(g), kShift[i / 16][i % 4]);
        a = t;
    };
#pragma GCC unroll 16
    for (int i = 0; i < 16; i++)
        step(d ^ (b & (c ^ d)), i, i);
#pragma GCC unroll 16
    for (int i = 16; i < 32; i++)
        step(c ^ (d & (b ^ c)), i, (5 * i + 1) & 15);
#pragma GCC unroll 16
    for (int i = 32; i < 48; i++)
        step(b ^ c ^ d, i, (3 * i + 5) & 15);
#pragma GCC unroll 16
    for (int i = 48; i < 64; i++)
        step(c ^ (b | ~d), i, (7 * i) & 15);
    ctx->A += a;
    ctx->B += b;
    ctx->C += c;
    ctx->D += d;
}

unsigned char *bufferBytes(md5_ctx *ctx)
{
    return reinterpret_cast<unsigned char *>(ctx->buffer);
}

}  // namespace

extern "C" {

void __md5_init_ctx(md5_ctx *ctx)
{
    ctx->A = 0x67452301;
    ctx->B = 0xefcdab89;
    ctx->C = 0x98badcfe;
    ctx->D = 0x10325476;
    ctx->total[0] = ctx->total[1] = 0;
    ctx->buflen = 0;
}

void __md5_process_block(const void *pv, size_t cb, md5_ctx *ctx)
{
    const unsigned char *pb = static_cast<const unsigned char *>(pv);
    // cb must be a multiple of 64: a remainder would be counted here but not compressed. Bytes
    // waiting in the context's buffer are not looked at, so a caller with input of its own must
    // have that buffer empty to keep the message in order.
    addTotal(ctx, cb);
    for (size_t off = 0; off + 64 <= cb; off += 64)
        compress(ctx, pb + off);
}

void __md5_process_bytes(const void *pv, size_t cb, md5_ctx *ctx)
{
    const unsigned char *pb = static_cast<const unsigned char *>(pv);
    unsigned char *pbBuf = bufferBytes(ctx);
    if (ctx->buflen) {
        const size_t cbLeft = ctx->buflen;
        // Tops the buffer up to at most 128 bytes. With 50 held and 100 given, 78 go in, both
        // blocks are compressed, and the remaining 22 are handled below.
        const size_t cbAdd = cb < 128 - cbLeft ? cb : 128 - cbLeft;
        memcpy(pbBuf + cbLeft, pb, cbAdd);
        ctx->buflen += (unsigned)cbAdd;
        // Exactly 64 bytes stay put until more input or the finish, which copes with a full block.
        if (ctx->buflen > 64) {
            __md5_process_block(pbBuf, ctx->buflen & ~63u, ctx);
            ctx->buflen &= 63;
            memmove(pbBuf, pbBuf + ((cbLeft + cbAdd) & ~(size_t)63), ctx->buflen);
        }
        pb += cbAdd;
        cb -= cbAdd;
    }
    if (cb >= 64) {
        // Whole blocks go straight from the caller's memory; the buffer is empty by now, so the
        // order holds.
        __md5_process_block(pb, cb & ~(size_t)63, ctx);
        pb += cb & ~(size_t)63;
        cb &= 63;
    }
    if (cb) {
        size_t cbLeft = ctx->buflen;
        memcpy(pbBuf + cbLeft, pb, cb);
        cbLeft += cb;
        if (cbLeft >= 64) {
            __md5_process_block(pbBuf, 64, ctx);
            cbLeft -= 64;
            memmove(pbBuf, pbBuf + 64, cbLeft);
        }
        ctx->buflen = (unsigned)cbLeft;
    }
}

void *__md5_read_ctx(const md5_ctx *ctx, void *pvResult)
{
    unsigned char *pb = static_cast<unsigned char *>(pvResult);
    const unsigned au[4] = {ctx->A, ctx->B, ctx->C, ctx->D};
    __builtin_memcpy(pb, au, sizeof(au));
    return pvResult;
}

void *__md5_finish_ctx(md5_ctx *ctx, void *pvResult)
{
    const unsigned cbBytes = ctx->buflen;
    unsigned char *pbBuf = bufferBytes(ctx);
    addTotal(ctx, cbBytes);
    // Pads to 56 modulo 64, leaving 8 bytes for the length. 3 bytes held take 53, ending at 64; 60
    // take 60, ending at 128, two blocks. The pad is 1 to 64 bytes, which fillbuf covers.
    const unsigned cbPad = cbBytes < 56 ? 56 - cbBytes : 120 - cbBytes;
    memcpy(pbBuf + cbBytes, fillbuf, cbPad);
    // Bytes to bits over 64 bits: the top three bits of the low word move into the high one. This
    // must precede __md5_process_block, which adds the padding to total.
    const unsigned uLow = ctx->total[0] << 3;
    const unsigned uHigh = (ctx->total[1] << 3) | (ctx->total[0] >> 29);
    for (int j = 0; j < 4; j++) {
        pbBuf[cbBytes + cbPad + j] = (unsigned char)(uLow >> (8 * j));
        pbBuf[cbBytes + cbPad + 4 + j] = (unsigned char)(uHigh >> (8 * j));
    }
    __md5_process_block(pbBuf, cbBytes + cbPad + 8, ctx);
    return __md5_read_ctx(ctx, pvResult);
}

void *__md5_buffer(const char *pch, size_t cb, void *pvResult)
{
    md5_ctx ctx;
    __md5_init_ctx(&ctx);
    __md5_process_bytes(pch, cb, &ctx);
    return __md5_finish_ctx(&ctx, pvResult);
}

int __md5_stream(void *pvStream, void *pvResult)
{
    FILE *pStream = static_cast<FILE *>(pvStream);
    static constexpr size_t kBlock = 4096;
    char achBuf[kBlock + 72];
    md5_ctx ctx;
    __md5_init_ctx(&ctx);
    for (;;) {
        size_t cbSum = 0, cbRead;
        do {
            // fread may return less than asked, so it is repeated until the block is full or it
            // gives 0.
            cbRead = fread(achBuf + cbSum, 1, kBlock - cbSum, pStream);
            cbSum += cbRead;
        } while (cbSum < kBlock && cbRead != 0);
        if (cbRead == 0 && ferror(pStream))
            return 1;
        // A short block, perhaps empty, is the last. Full ones can bypass the buffer, since 4096
        // is 64 whole blocks and nothing is buffered before the end.
        if (cbSum < kBlock) {
            if (cbSum)
                __md5_process_bytes(achBuf, cbSum, &ctx);
            break;
        }
        __md5_process_block(achBuf, kBlock, &ctx);
    }
    __md5_finish_ctx(&ctx, pvResult);
    return 0;
}

}  // extern "C"
