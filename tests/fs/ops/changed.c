/* stat, lstat and fstat of a file on each kind of drive after another process appended to it:
   the new size and a write time of now, however well this process knew the file before. */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>
#include "../fs_decl.h"

static const char *const g_apszFiles[] = {"J:/changed", "H:/changed", "F:/CHANGED", "R:/changed", "N:/changed"};
enum { kcFiles = sizeof(g_apszFiles) / sizeof(g_apszFiles[0]) };

static int append(void)
{
    for (unsigned i = 0; i < kcFiles; i++) {
        int fd = open(g_apszFiles[i], O_WRONLY | O_APPEND | O_BINARY);
        if (fd < 0 || write(fd, "12345", 5) != 5 || close(fd) != 0)
            return 1;
    }
    return 0;
}

/* The path in upper case: another key of the layer's caches. */
static const char *upper(const char *psz)
{
    static char sz[64];
    unsigned i = 0;
    for (; psz[i]; i++)
        sz[i] = psz[i] >= 'a' && psz[i] <= 'z' ? (char)(psz[i] - 32) : psz[i];
    sz[i] = '\0';
    return sz;
}

int main(int argc, char **argv)
{
    if (argc > 1)
        return append();
    int afd[kcFiles];
    struct stat st;
    struct timeval atv[2] = {{631195200, 0}, {631195200, 0}}; /* 1990-01-01 12:00 UTC */
    for (unsigned i = 0; i < kcFiles; i++) {
        int fd = open(g_apszFiles[i], O_WRONLY | O_CREAT | O_BINARY, 0644);
        CHECK(fd >= 0 && write(fd, "abc", 3) == 3 && close(fd) == 0);
        CHECK_EQ(utimes(g_apszFiles[i], atv), 0);
        afd[i] = open(g_apszFiles[i], O_RDONLY | O_BINARY);
        /* Known by every name this test asks for. */
        if (!CHECK_EQ(stat(g_apszFiles[i], &st), 0) | !CHECK_EQ(st.st_size, 3)
            | !CHECK(st.st_mtime < 631195200 + 2 * 86400) | !CHECK_EQ(lstat(upper(g_apszFiles[i]), &st), 0)
            | !CHECK_EQ(fstat(afd[i], &st), 0) | !CHECK_EQ(st.st_size, 3))
            report("before the child", g_apszFiles[i]);
    }
    time_t tBefore = time(NULL);
    CHECK_EQ(run_child_env("append", NULL), 0);
    time_t tAfter = time(NULL);
    for (unsigned i = 0; i < kcFiles; i++) {
        static const char *const s_apszHow[] = {"stat", "lstat", "stat in upper case", "fstat"};
        for (unsigned j = 0; j < 4; j++) {
            int rc = j == 0 ? stat(g_apszFiles[i], &st)
                   : j == 1 ? lstat(g_apszFiles[i], &st)
                   : j == 2 ? stat(upper(g_apszFiles[i]), &st) : fstat(afd[i], &st);
            /* (write times are kept in steps of 2 seconds) */
            if (!CHECK_EQ(rc, 0) | !CHECK_EQ(st.st_size, 8) | !CHECK(st.st_mtime >= tBefore - 2)
                | !CHECK(st.st_mtime <= tAfter + 2)) {
                report("after the child", g_apszFiles[i]);
                report("by", s_apszHow[j]);
            }
        }
        close(afd[i]);
    }
    return test_done();
}
