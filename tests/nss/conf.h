/* Writes this test's nsswitch.conf with a modification time later than the
   last one (file times start in 1980 and count in 2 seconds), so that the
   next lookup reads it again.  Include after harness.h. */
#ifndef ZARVO_TEST_NSS_CONF_H
#define ZARVO_TEST_NSS_CONF_H

#include <fcntl.h>
#include <string.h>
#include <unistd.h>
#include <utime.h>

#define NSS_CONF "/@unixroot/etc/nsswitch.conf"

static long g_lConfTime = 1700000000;

static void writeConfAt(const char *psz, int fAdvance)
{
    int fd = open(NSS_CONF, O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0644);
    struct utimbuf ut;
    write(fd, psz, strlen(psz));
    close(fd);
    if (fAdvance)
        g_lConfTime += 100;
    ut.actime = ut.modtime = g_lConfTime;
    utime(NSS_CONF, &ut);
}

static void writeConf(const char *psz)
{
    writeConfAt(psz, 1);
}

#endif
