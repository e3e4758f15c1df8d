/*
 * Password hashing: crypt with a two-character salt (DES, 25 rounds) or a
 * salt starting "$1$" (the MD5-based hash); crypt_r with a caller's work
 * area, which must be zeroed before its first use.  A DES salt shorter than
 * two characters, or holding ':' or a newline in them, gives "*0" with
 * errno EINVAL.  setkey_r and encrypt_r
 * are the raw DES block cipher over 64 bytes of 0 and 1.  The MD5 digest of
 * RFC 1321 comes as an incremental context and one-shot forms.
 */
#ifndef _CRYPT_H
#define _CRYPT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct crypt_data {
    char keysched[16 * 8];
    char sb0[32768];
    char sb1[32768];
    char sb2[32768];
    char sb3[32768];
    char crypt_3_buf[14];
    char current_salt[2];
    long current_saltbits;
    int direction;
    int initialized;
};

char *crypt(const char *__key, const char *__salt) __asm__("_std_crypt");
char *crypt_r(const char *__key, const char *__salt, struct crypt_data *__data) __asm__("__crypt_r");
void setkey_r(const char *__key, struct crypt_data *__data) __asm__("__setkey_r");
void encrypt_r(char *__block, int __edflag, struct crypt_data *__data) __asm__("__encrypt_r");

/* The DES engine's steps, for programs that drive it themselves; a block is
   held as four words, each half expanded to 48 bits over two. */
extern struct crypt_data _ufc_foobar;
void __init_des(void) __asm__("__init_des");
void __init_des_r(struct crypt_data *__data) __asm__("__init_des_r");
void _ufc_setup_salt_r(const char *__salt, struct crypt_data *__data) __asm__("_ufc_setup_salt_r");
void _ufc_mk_keytab_r(const char *__key, struct crypt_data *__data) __asm__("_ufc_mk_keytab_r");
void _ufc_doit_r(unsigned long __itr, struct crypt_data *__data, unsigned long *__res) __asm__("_ufc_doit_r");
void _ufc_dofinalperm_r(unsigned long *__res, struct crypt_data *__data) __asm__("_ufc_dofinalperm_r");
void _ufc_output_conversion_r(unsigned long __v1, unsigned long __v2, const char *__salt,
                              struct crypt_data *__data) __asm__("_ufc_output_conversion_r");

/* The MD5 digest. */
struct md5_ctx {
    unsigned int A, B, C, D;
    unsigned int total[2];
    unsigned int buflen;
    unsigned int buffer[32];
};

void __md5_init_ctx(struct md5_ctx *__ctx) __asm__("__md5_init_ctx");
void __md5_process_block(const void *__buffer, size_t __len, struct md5_ctx *__ctx) __asm__("__md5_process_block");
void __md5_process_bytes(const void *__buffer, size_t __len, struct md5_ctx *__ctx) __asm__("__md5_process_bytes");
void *__md5_finish_ctx(struct md5_ctx *__ctx, void *__resbuf) __asm__("__md5_finish_ctx");
void *__md5_read_ctx(const struct md5_ctx *__ctx, void *__resbuf) __asm__("__md5_read_ctx");
void *__md5_buffer(const char *__buffer, size_t __len, void *__resblock) __asm__("__md5_buffer");
/* The digest of the rest of a stream (a FILE *): 0, or 1 on a read error. */
int __md5_stream(void *__stream, void *__resblock) __asm__("__md5_stream");
/* The "$1$" hash into a buffer of __buflen bytes: NULL with ERANGE when it
   does not fit. */
char *__md5_crypt_r(const char *__key, const char *__salt, char *__buffer, int __buflen) __asm__("__md5_crypt_r");
char *__md5_crypt(const char *__key, const char *__salt) __asm__("__md5_crypt");

#ifdef __cplusplus
}
#endif

#endif
