/*
 * crypt and crypt_r on a table of keys and salts, built against this
 * library and the host's crypt library: DES and "$1$" hashes, and the
 * salts both refuse with "*0" and EINVAL.
 */
#include "compare.h"
#include <crypt.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

/* Writes one result line per key, salt and function to the output and judges nothing itself, so a
   difference between two builds shows up only when their outputs are compared. Each row goes
   through crypt, then crypt_r, and a hash that was not refused is fed back as the salt to see
   whether it reproduces itself. Row order matters to the output, since the row index starts each
   line. */
static const struct {
    const char *pszKey, *pszSalt;
} s_aRows[] = {
    {"test", "aa"},
    {"", "aa"},
    {"password", "ab"},
    {"12345678", "zz"},
    {"123456789", "zz"},
    {"12", "ab"},
    {"\xb1\xb2", "ab"},
    {"test", ".."},
    {"test", "aaXYZ"},
    {"x", "/9"},
    {"long key with spaces and more", "Zz"},
    {"\x7f\x80\xff", "A."},
    {"test", "aaqPiZY5xR5l."},
    /* Refused DES salts. */
    {"test", ""},
    {"test", "a"},
    {"test", "a:"},
    {":", ":a"},
    {"test", "\na"},
    {"test", "*"},
    {"test", "*:"},
    /* MD5. */
    {"password", "$1$saltsalt"},
    {"test", "$1$"},
    {"", "$1$"},
    {"password", "$1$12345678901"},
    {"test", "$1$ab$cd"},
    {"test", "$1$ab"},
    {"Hello world!", "$1$saltstring"},
    {"a key of more than sixteen bytes, indeed of many more than that", "$1$x"},
    {"1234567890123456", "$1$16"},
    {"12345678901234567", "$1$17"},
    {"password", "$1$saltsalt$qjXMvbEw8oaL.CzflDtaK/"},
};

int main(void)
{
    /* Static storage starts zeroed, as crypt_r needs on first use, and keeps the large record off
       the stack; later rows reuse whatever state earlier ones left in it. */
    static struct crypt_data data;
    for (unsigned i = 0; i < sizeof(s_aRows) / sizeof(s_aRows[0]); i++) {
        for (int fReentrant = 0; fReentrant < 2; fReentrant++) {
            /* A successful call need not reset errno, so an EINVAL from a refused row would
               otherwise be reported for the next one. */
            errno = 0;
            const char *psz = fReentrant ? crypt_r(s_aRows[i].pszKey, s_aRows[i].pszSalt, &data)
                                         : crypt(s_aRows[i].pszKey, s_aRows[i].pszSalt);
            /* Taken before the output calls, which may change errno themselves. */
            int fInval = errno == EINVAL;
            out_int(i);
            out_str(fReentrant ? " crypt_r " : " crypt ");
            out_str(psz);
            out_str(fInval ? " EINVAL" : "");
            out_nl();
            /* A stored hash verifies. */
            if (psz && psz[0] != '*') {
                /* The copy is needed because crypt returns a static buffer that the next call
                   overwrites. The longest "$1$" hash takes 3 + 8 + 1 + 22 characters and a NUL, 35
                   bytes. */
                char szCopy[128];
                strcpy(szCopy, psz);
                /* Goes through crypt even for a crypt_r hash, so the second pass also checks one
                   function against the other. */
                psz = crypt(s_aRows[i].pszKey, szCopy);
                out_str(psz && !strcmp(psz, szCopy) ? "  verifies\n" : "  does not verify\n");
            }
        }
    }
    return 0;
}
