/* The login-shell list: the shells file of this test's own Unix root read
   in order past comments, blanks and over-long lines, the rewind, and the
   built-in list without the file. */
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include "harness.h"

#define SHELLS "/@unixroot/etc/shells"

static void list(char *psz)
{
    char *p;
    psz[0] = '\0';
    while ((p = getusershell()) != NULL) {
        strcat(psz, p);
        strcat(psz, " ");
    }
}

int main(void)
{
    static char s_szFile[1200], s_sz[1200];
    char sz[600];
    int fd, i;
    mkdir("/@unixroot/etc", 0755);
    if (access("/@unixroot/etc", 0))
        return test_skip("no Unix root of the test's own");
    /* A line longer than any fixed buffer is one line: its tail is no shell. */
    strcpy(s_szFile, "# shells\n/bin/sh\n   /bin/ksh  # the Korn shell\n\n#/bin/no\nx y\n/long");
    for (i = 0; i < 300; i++)
        strcat(s_szFile, "x");
    strcat(s_szFile, " /bin/tail\n/bin/last\n");
    fd = open(SHELLS, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    write(fd, s_szFile, strlen(s_szFile));
    close(fd);
    strcpy(sz, "/bin/sh /bin/ksh /long");
    for (i = 0; i < 300; i++)
        strcat(sz, "x");
    strcat(sz, " /bin/last ");
    list(s_sz);
    CHECK_STR(s_sz, sz);
    CHECK(getusershell() == NULL);              /* the cursor stays at the end */
    setusershell();
    CHECK_STR(getusershell(), "/bin/sh");
    endusershell();
    CHECK_STR(getusershell(), "/bin/sh");
    endusershell();

    unlink(SHELLS);
    list(s_sz);
    CHECK_STR(s_sz, "/@unixroot/usr/bin/sh /@unixroot/usr/bin/csh ");
    endusershell();
    return test_done();
}
