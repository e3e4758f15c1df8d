/* Makes files whose Unix attributes attrs.sh reads back byte for byte, and prints the inode
   numbers stat reports for two of them. */
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include "compare.h"
#include "../fs_decl.h"

static void print_ino(const char *pszName, const char *pszPath)
{
    struct stat st;
    if (stat(pszPath, &st) != 0)
        return;
    out_str(pszName);
    out_str(" ");
    out_hex(st.st_ino);
    out_nl();
}

int main(void)
{
    umask(022);
    if (mkdir("J:/newdir", 0777) || symlink("target/text", "J:/lnk") || make_file("J:/plain", NULL)
        || chmod("J:/plain", 0640) || make_file("J:/chr", NULL) || make_file("J:/owned", NULL)
        || chown("J:/owned", 5, 6) || make_file("J:/root", NULL) || chown("J:/root", 0, (gid_t)-1)
        || mkdir("J:/noino", 0700))
        return 1;
    /* A character device's "MODE", made by another program: chmod keeps the type. */
    unsigned char abMode[8] = {0xfe, 0xff, 4, 0, 0xb6, 0x21, 0, 0};
    if (plant_ea("J:/chr", "MODE", 0, abMode, sizeof(abMode)) || chmod("J:/chr", 0444))
        return 2;
    /* Without "INO" the inode number is hashed from the path. */
    if (plant_ea("J:/noino", "INO", 0, NULL, 0))
        return 3;
    print_ino("newdir", "J:/newdir");
    print_ino("noino", "J:/noino");
    print_ino("NOINO", "j:/NOINO");
    return 0;
}
