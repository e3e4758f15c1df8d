// What the DES engine, the crypt entry points and the MD5 hash share.
#pragma once

#include <crypt.h>
#include <stddef.h>

using ufc_long = unsigned long;
static_assert(sizeof(ufc_long) == 4, "the engine's words are 32 bits");

namespace ufc {

// The 64 characters of the hash texts, "./0-9A-Za-z".
inline char b64Char(unsigned v)
{
    return "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"[v & 0x3f];
}

// Clears a secret so that the store is not optimised away.
inline void wipe(void *pv, size_t cb)
{
    volatile unsigned char *pb = static_cast<volatile unsigned char *>(pv);
    while (cb--)
        *pb++ = 0;
}

// The mask a salt's first two characters stand for.
ufc_long saltBits(const char *pszSalt);
// itr DES passes over res as if the record's tables were permuted for
// saltbits, leaving the tables as they are.
void saltedRounds(unsigned long itr, crypt_data *d, unsigned long *res, ufc_long saltbits);
// The final permutation of res for saltbits: the 64-bit result in res[0..1].
void finalPerm(unsigned long *res, ufc_long saltbits);
// Round i of the key schedule exchanged with round 15 - i.
void reverseKeySchedule(crypt_data *d);
// One DES pass over a block of 64 bytes of 0 and 1, in place, with the
// record's key schedule in its current direction.
void encryptBlock(char *pchBlock, crypt_data *d);

}  // namespace ufc
