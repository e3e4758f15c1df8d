/* The peer of the B-tree file exchange, a host program over the classic
   db(3) library (libdb1-compat, loaded at run time).  Exit code 77 when
   the library is not installed.  "same FILE1 FILE2 PSIZE" compares two
   little-endian trees page by page: headers, index and items must agree
   (unused bytes and item padding aside). */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include "peer_host.h"
#include "btree_peer_body.h"

static unsigned rd32(const unsigned char *pb)
{
    return pb[0] | pb[1] << 8 | pb[2] << 16 | (unsigned)pb[3] << 24;
}

static unsigned itemLen(const unsigned char *pg, unsigned off)
{
    unsigned kind = rd32(pg + 12) & 0x1f;
    if (kind == 1)
        return 9 + rd32(pg + off);
    if (kind == 2)
        return 9 + rd32(pg + off) + rd32(pg + off + 4);
    return 8;
}

static int samePages(const char *psz1, const char *psz2, unsigned psize)
{
    FILE *pf1 = fopen(psz1, "rb"), *pf2 = fopen(psz2, "rb");
    static unsigned char a[65536], b[65536];
    unsigned pg = 0, i;
    if (!pf1 || !pf2)
        return 1;
    for (;; pg++) {
        size_t c1 = fread(a, 1, psize, pf1), c2 = fread(b, 1, psize, pf2);
        unsigned n;
        if (c1 != c2) {
            fprintf(stderr, "the files differ in length\n");
            return 1;
        }
        if (c1 < psize)
            return 0;
        if (pg == 0 || memcmp(a, b, 20) != 0) {
            if (pg && memcmp(a, b, 20)) {
                fprintf(stderr, "page %u: the headers differ\n", pg);
                return 1;
            }
            continue;
        }
        if (rd32(a + 12) & 0x04)
            continue;
        n = ((a[16] | a[17] << 8) - 20) / 2;
        if (memcmp(a + 20, b + 20, n * 2) != 0) {
            fprintf(stderr, "page %u: the index differs\n", pg);
            return 1;
        }
        for (i = 0; i < n; i++) {
            unsigned off = a[20 + 2 * i] | a[21 + 2 * i] << 8;
            if (memcmp(a + off, b + off, itemLen(a, off)) != 0) {
                fprintf(stderr, "page %u: item %u differs\n", pg, i);
                return 1;
            }
        }
    }
}

int main(int argc, char **argv)
{
    if (!peer_load()) {
        fprintf(stderr, "libdb1-compat is not installed (scripts/setup.sh installs it)\n");
        return 77;
    }
    if (argc == 5 && strcmp(argv[1], "same") == 0)
        return samePages(argv[2], argv[3], (unsigned)atoi(argv[4]));
    return peer_main(argc, argv);
}
