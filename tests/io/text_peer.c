/* The text mode against unix2dos and dos2unix (text_peer.sh): "write IN OUT SEED" copies IN to OUT
   through a text-mode descriptor in chunks of pseudo-random sizes around the text writer's buffer;
   "read IN OUT SEED" copies a CR LF file through text-mode reads of such sizes.  Exit code 0 when
   every call did what it should. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

static unsigned g_uSeed;

/* Sizes of 1 to 3000 bytes, a third of them within 3 of 1024. */
static unsigned chunk(void)
{
    g_uSeed = g_uSeed * 1103515245u + 12345u;
    unsigned u = (g_uSeed >> 8) % 3000;
    return u % 3 == 0 ? 1021 + u % 7 : u + 1;
}

int main(int argc, char **argv)
{
    static char s_ab[1 << 20];
    if (argc != 5)
        return 2;
    g_uSeed = (unsigned)atoi(argv[4]);
    int fRead = argv[1][0] == 'r';
    int fdIn = open(argv[2], O_RDONLY | (fRead ? O_TEXT : O_BINARY));
    int fdOut = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | (fRead ? O_BINARY : O_TEXT), 0644);
    if (fdIn < 0 || fdOut < 0)
        return 3;
    if (fRead) {
        for (;;) {
            long cb = (long)read(fdIn, s_ab, chunk());
            if (cb < 0)
                return 4;
            if (cb == 0)
                break;
            if (write(fdOut, s_ab, (size_t)cb) != cb)
                return 5;
        }
    } else {
        long cbAll = (long)read(fdIn, s_ab, sizeof(s_ab)), off = 0;
        if (cbAll < 0)
            return 4;
        while (off < cbAll) {
            long cb = (long)chunk();
            if (cb > cbAll - off)
                cb = cbAll - off;
            if (write(fdOut, s_ab + off, (size_t)cb) != cb)
                return 5;
            off += cb;
        }
    }
    return close(fdIn) || close(fdOut) ? 6 : 0;
}
