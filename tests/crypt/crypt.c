/*
 * The DES block cipher through setkey/encrypt (the known answers of the
 * standard's validation), the engine's exported steps, DES salts outside
 * the host's alphabet, the MD5 digest fed in pieces, and the bounded
 * output of the "$1$" hash.
 */
#include "harness.h"
#include <crypt.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void toBits(const char *pszHex, char *pchBits, char chOne)
{
    for (int i = 0; i < 16; i++) {
        int c = pszHex[i], v = c <= '9' ? c - '0' : c - 'A' + 10;
        for (int j = 0; j < 4; j++)
            pchBits[4 * i + j] = (v >> (3 - j)) & 1 ? chOne : 0;
    }
}

static void toHex(const char *pchBits, char *psz)
{
    for (int i = 0; i < 16; i++) {
        int v = 0;
        for (int j = 0; j < 4; j++)
            v = v << 1 | (pchBits[4 * i + j] != 0);
        psz[i] = "0123456789ABCDEF"[v];
    }
    psz[16] = '\0';
}

static void blockCipher(void)
{
    static const struct {
        const char *pszKey, *pszPlain, *pszCipher;
    } aRows[] = {
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58"},
        {"0123456789ABCDEF", "0123456789ABCDE7", "C95744256A5ED31D"},
    };
    static struct crypt_data data;
    for (unsigned i = 0; i < sizeof(aRows) / sizeof(aRows[0]); i++) {
        /* Key bytes of 1, and of other non-zero values, are the same key. */
        static const char achOne[] = {1, 2, (char)0xff};
        for (unsigned k = 0; k < sizeof(achOne); k++) {
            char achKey[64], achBlock[64], szHex[17];
            toBits(aRows[i].pszKey, achKey, achOne[k]);
            toBits(aRows[i].pszPlain, achBlock, 1);
            setkey(achKey);
            encrypt(achBlock, 0);
            toHex(achBlock, szHex);
            CHECK_STR(szHex, aRows[i].pszCipher);
            encrypt(achBlock, 1);
            toHex(achBlock, szHex);
            CHECK_STR(szHex, aRows[i].pszPlain);
            /* Flags alternating: the schedule turns each time. */
            encrypt(achBlock, 0);
            encrypt(achBlock, 0);
            encrypt(achBlock, 1);
            encrypt(achBlock, 1);
            toHex(achBlock, szHex);
            CHECK_STR(szHex, aRows[i].pszPlain);

            toBits(aRows[i].pszPlain, achBlock, 1);
            setkey_r(achKey, &data);
            encrypt_r(achBlock, 0, &data);
            toHex(achBlock, szHex);
            CHECK_STR(szHex, aRows[i].pszCipher);
        }
    }
}

/* The exported steps make the same hash as crypt_r. */
static void engineSteps(void)
{
    static struct crypt_data data, data2;
    unsigned long res[4] = {0, 0, 0, 0};
    char achKey[9] = "password";
    __init_des_r(&data);
    CHECK_EQ(data.initialized, 1);
    _ufc_setup_salt_r("ab", &data);
    _ufc_mk_keytab_r(achKey, &data);
    _ufc_doit_r(25, &data, res);
    _ufc_dofinalperm_r(res, &data);
    _ufc_output_conversion_r(res[0], res[1], "ab", &data);
    CHECK_STR(data.crypt_3_buf, "abJnggxhB/yWI");

    /* The same salt again leaves the tables; another and back restores them. */
    CHECK_STR(crypt_r("password", "ab", &data2), "abJnggxhB/yWI");
    _ufc_setup_salt_r("ab", &data2);
    static char achSb[32768];
    memcpy(achSb, data2.sb2, sizeof(achSb));
    _ufc_setup_salt_r("ab", &data2);
    CHECK(!memcmp(achSb, data2.sb2, sizeof(achSb)));
    _ufc_setup_salt_r("Zq", &data2);
    CHECK(memcmp(achSb, data2.sb2, sizeof(achSb)) != 0);
    _ufc_setup_salt_r("ab", &data2);
    CHECK(!memcmp(achSb, data2.sb2, sizeof(achSb)));
    CHECK_STR(crypt_r("password", "ab", &data2), "abJnggxhB/yWI");

    /* Nothing of the key stays in the schedule. */
    static const char achZero[sizeof(data2.keysched)];
    CHECK(!memcmp(data2.keysched, achZero, sizeof(achZero)));
}

/* The hash of the engine's steps, which permute the tables for the salt. */
static void stepsHash(const char *pszKey, const char *pszSalt, struct crypt_data *d, char *pszOut)
{
    char achKey[9] = {0};
    unsigned long res[4] = {0, 0, 0, 0};
    strncpy(achKey, pszKey, 8);
    _ufc_setup_salt_r(pszSalt, d);
    _ufc_mk_keytab_r(achKey, d);
    _ufc_doit_r(25, d, res);
    _ufc_dofinalperm_r(res, d);
    _ufc_output_conversion_r(res[0], res[1], pszSalt, d);
    strcpy(pszOut, d->crypt_3_buf);
}

/* crypt_r gives the steps' hash whatever salt the record's tables were
   left permuted for (the same one, one of the same bits, any other), and
   leaves the tables and the salt they stand for as they were. */
static void saltOverTables(void)
{
    static const char *const apszSalt[] = {"..", "ab", "Zq", "zz", "/9", "nb", "!b", "\x80" "a", "~{", "ba"};
    static const char *const apszKey[] = {"password", "", "12345678", "\xff\xfe\x80"};
    static struct crypt_data tables, steps;
    static char achSnap[4 * 32768];
    const unsigned cSalt = sizeof(apszSalt) / sizeof(apszSalt[0]);
    for (unsigned t = 0; t < cSalt; t++) {
        _ufc_setup_salt_r(apszSalt[t], &tables);
        memcpy(achSnap, tables.sb0, sizeof(achSnap));
        const long saltbits = tables.current_saltbits;
        for (unsigned s = 0; s < cSalt; s++)
            for (unsigned k = 0; k < sizeof(apszKey) / sizeof(apszKey[0]); k++) {
                char szWant[16];
                stepsHash(apszKey[k], apszSalt[s], &steps, szWant);
                CHECK_STR(crypt_r(apszKey[k], apszSalt[s], &tables), szWant);
            }
        CHECK(!memcmp(achSnap, tables.sb0, sizeof(achSnap)));
        CHECK(tables.current_salt[0] == apszSalt[t][0] && tables.current_salt[1] == apszSalt[t][1]);
        CHECK_EQ(tables.current_saltbits, saltbits);
    }
    /* A record crypt_r built first still takes the steps' salts. */
    static struct crypt_data fresh;
    char szWant[16], szGot[16];
    crypt_r("password", "Zq", &fresh);
    stepsHash("password", "Zq", &steps, szWant);
    stepsHash("password", "Zq", &fresh, szGot);
    CHECK_STR(szGot, szWant);
}

static int b64Value(char ch)
{
    const char *p = strchr("./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", ch);
    return p && ch ? (int)(p - "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") : -1;
}

/* Salts of two characters outside "./0-9A-Za-z" still hash (a stored hash
   made with them verifies), by the low 6 bits of each character. */
static void otherSalts(void)
{
    static const char *const apszSalt[] = {"!!", "\x80" "a", "a\x7f", "  ", "~{", "$2", "*2"};
    for (unsigned i = 0; i < sizeof(apszSalt) / sizeof(apszSalt[0]); i++) {
        char szHash[16], szAgain[16];
        errno = 0;
        strcpy(szHash, crypt("secret", apszSalt[i]));
        CHECK_EQ(errno, 0);
        CHECK_EQ(strlen(szHash), 13);
        CHECK(szHash[0] == apszSalt[i][0] && szHash[1] == apszSalt[i][1]);
        int fAlphabet = 1;
        for (int j = 2; j < 13; j++)
            fAlphabet &= b64Value(szHash[j]) >= 0;
        CHECK(fAlphabet);
        CHECK_EQ(b64Value(szHash[12]) % 4, 0);
        strcpy(szAgain, crypt("secret", szHash));
        CHECK_STR(szAgain, szHash);
    }
    /* Such a character stands for the low 6 bits of its distance from '.':
       '!' for 51, as 'n' does, but it prints as itself. */
    char szA[16], szB[16];
    strcpy(szA, crypt("secret", "nb"));
    strcpy(szB, crypt("secret", "!b"));
    CHECK_STR(szA + 2, szB + 2);
    strcpy(szB, crypt("secret", "ob"));
    CHECK(strcmp(szA + 2, szB + 2) != 0);
}

static void digests(void)
{
    static const struct {
        const char *pszText;
        const char *pszDigest;
    } aRows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (unsigned i = 0; i < sizeof(aRows) / sizeof(aRows[0]); i++) {
        const size_t cch = strlen(aRows[i].pszText);
        for (size_t cbPiece = 1; cbPiece <= 129; cbPiece++) {
            struct md5_ctx ctx;
            unsigned char ab[16];
            char sz[33];
            __md5_init_ctx(&ctx);
            for (size_t off = 0; off < cch; off += cbPiece)
                __md5_process_bytes(aRows[i].pszText + off, cch - off < cbPiece ? cch - off : cbPiece, &ctx);
            __md5_finish_ctx(&ctx, ab);
            for (int j = 0; j < 16; j++) {
                sz[2 * j] = "0123456789abcdef"[ab[j] >> 4];
                sz[2 * j + 1] = "0123456789abcdef"[ab[j] & 15];
            }
            sz[32] = '\0';
            if (!CHECK_STR(sz, aRows[i].pszDigest))
                break;
        }
    }
    /* A million "a" in uneven pieces, and at once. */
    static char ach[1000000];
    memset(ach, 'a', sizeof(ach));
    static const unsigned char abWant[16] = {0x77, 0x07, 0xd6, 0xae, 0x4e, 0x02, 0x7c, 0x70,
                                             0xee, 0xa2, 0xa9, 0x35, 0xc2, 0x29, 0x6f, 0x21};
    unsigned char ab[16];
    CHECK_MEM(__md5_buffer(ach, sizeof(ach), ab), abWant, 16);
    struct md5_ctx ctx;
    __md5_init_ctx(&ctx);
    size_t off = 0, cb = 1;
    while (off < sizeof(ach)) {
        size_t n = sizeof(ach) - off < cb ? sizeof(ach) - off : cb;
        __md5_process_bytes(ach + off, n, &ctx);
        off += n;
        cb = cb * 3 % 1000 + 1;
    }
    CHECK_MEM(__md5_finish_ctx(&ctx, ab), abWant, 16);
}

/* The digest of a stream's rest, across its 4096-byte reads. */
static void streams(void)
{
    static const unsigned acb[] = {0, 1, 4095, 4096, 4097, 10000};
    static char ach[10000];
    for (unsigned i = 0; i < sizeof(ach); i++)
        ach[i] = (char)(i * 31 + 7);
    for (unsigned i = 0; i < sizeof(acb) / sizeof(acb[0]); i++) {
        FILE *pFile = tmpfile();
        if (!CHECK(pFile != 0))
            return;
        fwrite("skip", 1, 4, pFile);
        fwrite(ach, 1, acb[i], pFile);
        fseek(pFile, 4, SEEK_SET);
        unsigned char abGot[16], abWant[16];
        CHECK_EQ(__md5_stream(pFile, abGot), 0);
        __md5_buffer(ach, acb[i], abWant);
        CHECK_MEM(abGot, abWant, 16);
        fclose(pFile);
    }
}

/* The "$1$" output never passes the buffer's end. */
static void boundedOutput(void)
{
    static const char *const apszSalt[] = {"$1$saltsalt", "$1$", "$1$ab$cd", "x"};
    static const char *const apszWant[] = {"$1$saltsalt$qjXMvbEw8oaL.CzflDtaK/", "$1$$whuMjZj.HMFoaTaZRRtkO0",
                                           "$1$ab$GR5WgfqnahyU5qOIirFwN0", 0};
    const char *const apszKey[] = {"password", "test", "test", "k"};
    for (unsigned i = 0; i < 4; i++) {
        char achBuf[64];
        char *psz = __md5_crypt_r(apszKey[i], apszSalt[i], achBuf, sizeof(achBuf));
        if (!CHECK(psz != 0))
            continue;
        if (apszWant[i])
            CHECK_STR(psz, apszWant[i]);
        int cbNeed = (int)strlen(psz) + 1;
        for (int cb = 0; cb < cbNeed; cb++) {
            char achSmall[64];
            memset(achSmall, 'Z', sizeof(achSmall));
            errno = 0;
            CHECK(__md5_crypt_r(apszKey[i], apszSalt[i], achSmall, cb) == 0);
            CHECK_EQ(errno, ERANGE);
            CHECK_EQ(achSmall[cb], 'Z');
            CHECK(!memcmp(achSmall, psz, (size_t)cb));
        }
        CHECK_STR(__md5_crypt_r(apszKey[i], apszSalt[i], achBuf, cbNeed), psz);
    }
    /* A long key is hashed from where it lies. */
    static char achKey[300000];
    memset(achKey, 'k', sizeof(achKey) - 1);
    const char *psz = crypt(achKey, "$1$long");
    CHECK(psz && !strncmp(psz, "$1$long$", 8) && strlen(psz) == 30);
}

int main(void)
{
    blockCipher();
    engineSteps();
    saltOverTables();
    otherSalts();
    digests();
    boundedOutput();
    streams();
    return test_done();
}
