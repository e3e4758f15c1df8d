/* The current-directory functions of the library: blocks shrunk with room for the NUL, the
   predecessor runtime's forms with and without the drive, getwd's error text, _getdrive. */
#include <errno.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>
#include "../fs_decl.h"

int main(void)
{
    char szCwd[260];
    if (!CHECK_EQ(__libc_Back_fsDirCurrentGet(szCwd, sizeof(szCwd), 0, 0), 0))
        return test_done();
    size_t cch = strlen(szCwd);

    /* A block made for the result holds the result and its NUL, also after the heap reuses
       what the shrinking gave back. */
    char *apsz[4];
    apsz[0] = getcwd(NULL, 0);
    apsz[1] = _getcwdux(NULL, 0);
    apsz[2] = _getcwd2(NULL, 0);
    apsz[3] = _getdcwd(0, NULL, 0);
    void *apvFill[16];
    for (int i = 0; i < 16; i++)
        apvFill[i] = memset(malloc(8 + i), 0x5a, 8 + i);
    for (int i = 0; i < 4; i++) {
        if (!CHECK(apsz[i] != NULL))
            continue;
        CHECK(_msize(apsz[i]) >= strlen(apsz[i]) + 1);
        CHECK_EQ(apsz[i][strlen(apsz[i])], '\0');
    }
    CHECK_STR(apsz[0], szCwd);
    CHECK_STR(apsz[1], szCwd + 2);          /* a new block of _getcwdux: no drive */
    CHECK_STR(apsz[2], szCwd);
    CHECK_STR(apsz[3], szCwd);
    for (int i = 0; i < 4; i++)
        free(apsz[i]);
    for (int i = 0; i < 16; i++)
        free(apvFill[i]);

    /* _getdcwd keeps a block of at least the size asked for, and gives back much more. */
    char *psz = _getdcwd(0, NULL, 1000);
    CHECK(psz && _msize(psz) >= 1000);
    free(psz);
    psz = _getdcwd(0, NULL, 0);
    CHECK(psz && _msize(psz) < 261);
    free(psz);
    char szDrive[4] = {szCwd[0], ':', 0};
    psz = _getdcwd(szCwd[0] - '@', NULL, 0);
    CHECK_STR(psz, szCwd);
    free(psz);
    errno = 0;
    CHECK(_getdcwd(27, NULL, 0) == NULL);
    CHECK_EQ(errno, EINVAL);
    CHECK(_getdcwd(0, szDrive, 0) == NULL);
    char szSmall[8];
    if (cch >= sizeof(szSmall)) {
        errno = 0;
        CHECK(_getdcwd(0, szSmall, sizeof(szSmall)) == NULL);
        CHECK_EQ(errno, ERANGE);
    }

    /* Into a caller's buffer: _getcwdux keeps the drive, _getcwd1 drops it. */
    char sz[260];
    CHECK(_getcwdux(sz, sizeof(sz)) == sz);
    CHECK_STR(sz, szCwd);
    CHECK_EQ(_getcwd1(sz, 0), 0);
    CHECK_STR(sz, szCwd + 2);
    CHECK_EQ(_getcwd1(sz, (char)(szCwd[0] | 0x20)), 0);
    CHECK_STR(sz, szCwd + 2);
    errno = 0;
    CHECK_EQ(_getcwd1(sz, '#'), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK(getwd(sz) == sz);
    CHECK_STR(sz, szCwd);
    errno = 0;
    CHECK(getwd(NULL) == NULL);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(_getdrive(), szCwd[0]);
    return test_done();
}
