/* Helpers of the file-system tests: strings, files made and read through
   the layer, running this program again as a child.  The drives are those
   of with_drives.sh. */
#ifndef FS_UTIL_H
#define FS_UTIL_H

#include <os2.h>
#include "harness.h"
#include "core/spawn_self.h"

#define NEW_RW (OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS)
#define OLD_RW (OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW)
#define MODE_RW (OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE)
#define MODE_RO (OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE)

/* What the layer reads of a file within FS_RECENT_MS of the file's last
   change (its kRacyNs) it reads again next time, since the host's clock
   may not have moved; after a wait of FS_SETTLED_MS what is read is kept. */
#define FS_RECENT_MS 20
#define FS_SETTLED_MS (FS_RECENT_MS + 30)

static unsigned long fs_strlen(const char *psz)
{
    unsigned long cch = 0;
    while (psz[cch])
        cch++;
    return cch;
}

static int fs_streq(const char *psz1, const char *psz2)
{
    while (*psz1 && *psz1 == *psz2)
        psz1++, psz2++;
    return *psz1 == *psz2;
}

static void fs_memcpy(void *pvDst, const void *pvSrc, unsigned long cb)
{
    char *pchDst = (char *)pvDst;
    const char *pchSrc = (const char *)pvSrc;
    while (cb--)
        *pchDst++ = *pchSrc++;
}

static void fs_memset(void *pv, int ch, unsigned long cb)
{
    char *pch = (char *)pv;
    while (cb--)
        *pch++ = (char)ch;
}

/* psz1 psz2 psz3 into the buffer (each may be NULL). */
static char *fs_cat(char *pszBuf, const char *psz1, const char *psz2, const char *psz3)
{
    const char *apsz[3] = {psz1, psz2, psz3};
    unsigned long cch = 0;
    for (unsigned i = 0; i < 3; i++)
        for (const char *p = apsz[i]; p && *p; p++)
            pszBuf[cch++] = *p;
    pszBuf[cch] = '\0';
    return pszBuf;
}

/* Names the failing case of a table. */
static void fs_case(const char *pszWhat, const char *pszName)
{
    test_write("    in ");
    test_write(pszWhat);
    if (pszName) {
        test_write(" ");
        test_write(pszName);
    }
    test_write("\n");
}

/* Makes a file with the contents given; 0 on success. */
static APIRET fs_make(const char *pszName, const char *pszText)
{
    HFILE hf;
    ULONG ulAction, cb;
    APIRET rc = DosOpen(pszName, &hf, &ulAction, 0, FILE_NORMAL, NEW_RW, MODE_RW, 0);
    if (rc)
        return rc;
    if (pszText)
        DosWrite(hf, (PVOID)pszText, fs_strlen(pszText), &cb);
    DosClose(hf);
    return NO_ERROR;
}

/* The first word of the command line's arguments, or NULL. */
static const char *fs_arg(void)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    const char *pch = ppib->pib_pchcmd;
    pch += fs_strlen(pch) + 1;
    if (*pch == 0x7f)
        pch += 8 + 1;                           /* the pre-split form: marker, flag byte */
    while (*pch == ' ')
        pch++;
    return *pch ? pch : 0;
}

/* Runs this program again with the argument; its exit code, or 1000 + the
   error of starting it. */
static unsigned long fs_child(const char *pszArg)
{
    RESULTCODES res;
    APIRET rc = spawn_self(pszArg, 0, 0, &res, 0);
    return rc ? 1000 + rc : res.codeResult;
}

#endif
