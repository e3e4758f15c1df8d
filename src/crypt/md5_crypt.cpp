// The MD5-based password hash of "$1$" salts: 1000 rounds of MD5 over the
// key, the salt and the running result.
#include "crypt_impl.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace {

constexpr char md5_salt_prefix[] = "$1$";

// The static result area of __md5_crypt.
constinit char *buffer = nullptr;
constinit int buflen = 0;

// Appends up to cch characters of w to the output, counting down the room.
void b64From24(unsigned w, int cch, char *&pch, int &cbLeft)
{
    while (cch-- > 0 && cbLeft > 0) {
        *pch++ = ufc::b64Char(w);
        w >>= 6;
        cbLeft--;
    }
}

}  // namespace

extern "C" {

// The key and salt are fed straight from the caller's strings (the digest
// takes any alignment), so nothing of them is copied anywhere.
char *__md5_crypt_r(const char *pszKey, const char *pszSalt, char *pchBuf, int cbBuf)
{
    if (!strncmp(pszSalt, md5_salt_prefix, 3))
        pszSalt += 3;
    size_t cchSalt = strcspn(pszSalt, "$");
    if (cchSalt > 8)
        cchSalt = 8;
    const size_t cchKey = strlen(pszKey);

    md5_ctx ctx, alt_ctx;
    unsigned char alt_result[16];
    __md5_init_ctx(&ctx);
    __md5_process_bytes(pszKey, cchKey, &ctx);
    __md5_process_bytes(md5_salt_prefix, 3, &ctx);
    __md5_process_bytes(pszSalt, cchSalt, &ctx);

    __md5_init_ctx(&alt_ctx);
    __md5_process_bytes(pszKey, cchKey, &alt_ctx);
    __md5_process_bytes(pszSalt, cchSalt, &alt_ctx);
    __md5_process_bytes(pszKey, cchKey, &alt_ctx);
    __md5_finish_ctx(&alt_ctx, alt_result);
    size_t cnt;
    for (cnt = cchKey; cnt > 16; cnt -= 16)
        __md5_process_bytes(alt_result, 16, &ctx);
    __md5_process_bytes(alt_result, cnt, &ctx);

    alt_result[0] = 0;
    for (cnt = cchKey; cnt > 0; cnt >>= 1)
        __md5_process_bytes((cnt & 1) ? (const void *)alt_result : (const void *)pszKey, 1, &ctx);
    __md5_finish_ctx(&ctx, alt_result);

    for (int i = 0; i < 1000; i++) {
        __md5_init_ctx(&ctx);
        if (i & 1)
            __md5_process_bytes(pszKey, cchKey, &ctx);
        else
            __md5_process_bytes(alt_result, 16, &ctx);
        if (i % 3)
            __md5_process_bytes(pszSalt, cchSalt, &ctx);
        if (i % 7)
            __md5_process_bytes(pszKey, cchKey, &ctx);
        if (i & 1)
            __md5_process_bytes(alt_result, 16, &ctx);
        else
            __md5_process_bytes(pszKey, cchKey, &ctx);
        __md5_finish_ctx(&ctx, alt_result);
    }

    char *pch = pchBuf;
    int cbLeft = cbBuf < 0 ? 0 : cbBuf;
    const int cchPrefix = cbLeft < 3 ? cbLeft : 3;
    memcpy(pch, md5_salt_prefix, (size_t)cchPrefix);
    pch += cchPrefix;
    cbLeft -= cchPrefix;
    const int cchSaltOut = cbLeft < (int)cchSalt ? cbLeft : (int)cchSalt;
    memcpy(pch, pszSalt, (size_t)cchSaltOut);
    pch += cchSaltOut;
    cbLeft -= cchSaltOut;
    if (cbLeft > 0) {
        *pch++ = '$';
        cbLeft--;
    }
    static constexpr unsigned char aGroups[5][3] = {{0, 6, 12}, {1, 7, 13}, {2, 8, 14}, {3, 9, 15}, {4, 10, 5}};
    for (const auto &g : aGroups)
        b64From24((unsigned)alt_result[g[0]] << 16 | (unsigned)alt_result[g[1]] << 8 | alt_result[g[2]], 4, pch,
                  cbLeft);
    b64From24(alt_result[11], 2, pch, cbLeft);

    char *pszResult;
    if (cbLeft <= 0) {
        errno = ERANGE;
        pszResult = nullptr;
    } else {
        *pch = '\0';
        pszResult = pchBuf;
    }

    // The last digest's words and both contexts held key material.
    __md5_init_ctx(&ctx);
    __md5_finish_ctx(&ctx, alt_result);
    ufc::wipe(&ctx, sizeof(ctx));
    ufc::wipe(&alt_ctx, sizeof(alt_ctx));
    ufc::wipe(alt_result, sizeof(alt_result));
    return pszResult;
}

char *__md5_crypt(const char *pszKey, const char *pszSalt)
{
    const int cbNeeded = (int)(3 + strlen(pszSalt) + 1 + 26 + 1);
    if (buflen < cbNeeded) {
        char *pchNew = static_cast<char *>(realloc(buffer, (size_t)cbNeeded));
        if (!pchNew)
            return nullptr;
        buffer = pchNew;
        buflen = cbNeeded;
    }
    return __md5_crypt_r(pszKey, pszSalt, buffer, buflen);
}

}  // extern "C"
