// crypt, crypt_r, setkey and encrypt over the DES engine; "$1$" salts go
// to the MD5-based hash.
#include "crypt_impl.h"
#include <errno.h>
#include <string.h>

namespace {

bool isMd5Salt(const char *pszSalt)
{
    return !strncmp(pszSalt, "$1$", 3);
}

// A DES salt must give two characters to the hash text; ':' or a newline
// there would break the line a hash is stored in.  Such a salt gets a
// token that no hash equals.  (A salt starting "*0", which a token of
// another library may be, is two characters that hash.)
bool badDesSalt(const char *pszSalt)
{
    for (int i = 0; i < 2; i++)
        if (!pszSalt[i] || pszSalt[i] == ':' || pszSalt[i] == '\n')
            return true;
    return false;
}

char *failureToken(char *pchOut)
{
    pchOut[0] = '*';
    pchOut[1] = '0';
    pchOut[2] = '\0';
    errno = EINVAL;
    return pchOut;
}

}  // namespace

extern "C" {

char *__crypt_r(const char *pszKey, const char *pszSalt, crypt_data *d)
{
    if (isMd5Salt(pszSalt))
        return __md5_crypt_r(pszKey, pszSalt, reinterpret_cast<char *>(d), (int)sizeof(*d));
    if (badDesSalt(pszSalt))
        return failureToken(d->crypt_3_buf);
    // The salt goes into the rounds rather than into the tables: permuting
    // 128 KB for each new salt costs more than the hash itself.  The tables
    // and current_salt stay as the engine's own steps left them.
    if (!d->initialized)
        __init_des_r(d);
    const ufc_long saltbits = ufc::saltBits(pszSalt);
    char achKey[9] = {};
    for (int i = 0; i < 8 && pszKey[i]; i++)
        achKey[i] = pszKey[i];
    _ufc_mk_keytab_r(achKey, d);
    ufc::wipe(achKey, sizeof(achKey));
    unsigned long res[4] = {0, 0, 0, 0};
    ufc::saltedRounds(25, d, res, saltbits);
    // The schedule is rebuilt by every call: nothing of the key stays.
    ufc::wipe(d->keysched, sizeof(d->keysched));
    ufc::finalPerm(res, saltbits);
    _ufc_output_conversion_r(res[0], res[1], pszSalt, d);
    return d->crypt_3_buf;
}

char *_std_crypt(const char *pszKey, const char *pszSalt)
{
    if (isMd5Salt(pszSalt))
        return __md5_crypt(pszKey, pszSalt);
    return __crypt_r(pszKey, pszSalt, &_ufc_foobar);
}

// Any non-zero byte is a 1 bit, as encrypt reads its block.
void __setkey_r(const char *pchBits, crypt_data *d)
{
    _ufc_setup_salt_r("..", d);
    char achKey[8];
    for (int i = 0; i < 8; i++) {
        unsigned c = 0;
        for (int j = 0; j < 8; j++)
            c = (c << 1) | (pchBits[8 * i + j] != 0);
        achKey[i] = (char)(c >> 1);
    }
    _ufc_mk_keytab_r(achKey, d);
    ufc::wipe(achKey, sizeof(achKey));
}

void _std_setkey(const char *pchBits)
{
    __setkey_r(pchBits, &_ufc_foobar);
}

void __encrypt_r(char *pchBlock, int fDecrypt, crypt_data *d)
{
    _ufc_setup_salt_r("..", d);
    if ((fDecrypt == 0) != (d->direction == 0)) {
        ufc::reverseKeySchedule(d);
        d->direction = fDecrypt;
    }
    ufc::encryptBlock(pchBlock, d);
}

void _std_encrypt(char *pchBlock, int fDecrypt)
{
    __encrypt_r(pchBlock, fDecrypt, &_ufc_foobar);
}

}  // extern "C"
