/*
 * Standard input and output: the stream record, the stream functions, the
 * error messages of errno values.
 *
 * The record's layout is part of the library's binary interface: the
 * inline getc and putc below are compiled into programs and work on its
 * fields directly.
 */
#ifndef _STDIO_H_
#define _STDIO_H_

#include <stddef.h>   /* size_t, NULL */

#ifndef EOF
#define EOF (-1)
#endif

#define BUFSIZ          8192
#define FILENAME_MAX    260
#define FOPEN_MAX       20
#define L_tmpnam        16          /* "./NNNNNNNN.tmp" and its NUL */
#define TMP_MAX         89999999
#define P_tmpdir        "."

#ifndef SEEK_SET
#define SEEK_SET        0
#define SEEK_CUR        1
#define SEEK_END        2
#endif

/* Buffering modes of setvbuf (the same bits as in _flags). */
#define _IOFBF          0
#define _IOLBF          0x20
#define _IONBF          0x40

/* Bits of _flags. */
#define _SF_READ        0x00000001  /* reading direction set */
#define _SF_WRITE       0x00000002  /* writing direction set */
#define _SF_UPDATE      0x00000004  /* opened with '+' */
#define _SF_EOF         0x00000008
#define _SF_ERR         0x00000010
#define _SF_LINEBUF     0x00000020
#define _SF_NOBUF       0x00000040
#define _SF_OPEN        0x00000080
#define _SF_BUFMASK     0x00000700  /* the buffer's kind */
#define _SF_BUFUSER     0x00000100  /* the caller's (or a static one) */
#define _SF_BUFCHAR     0x00000200  /* _char_buf: unbuffered */
#define _SF_BUFLIB      0x00000300  /* allocated by the library */
#define _SF_BUFTEMP     0x00000400  /* lent for one call */
#define _SF_TMPFILE     0x00000800  /* removed when closed */
#define _SF_STRING      0x00001000  /* no descriptor: only the callback */
#define _SF_UNGETC      0x00002000  /* pushed-back bytes pending */
#define _SF_RESERVED    0x00004000  /* handed out, not open yet */
#define _SF_WIDE        0x00010000  /* with _SF_STRING: holds wchar_t */
#define _SF_STD         0x00020000  /* a standard stream */
#define _SF_LOCKCOUNT   0xff000000  /* the owner's nesting of the lock */

#define _FILE_VERSION   0x06000044

struct streamvec;

typedef struct __sFILE {
    unsigned int    __uVersion;     /* _FILE_VERSION in every valid record */
    char           *_ptr;           /* next byte to read or write */
    char           *_buffer;
    int             _rcount;        /* bytes left to read; negated while bytes are pushed back */
    int             _wcount;        /* room left for writing */
    int             _handle;        /* descriptor; -1 for memory and string streams */
    unsigned int    _flags;
    int             _buf_size;
    int             _tmpidx;        /* number of a temporary file; growth step of a memory stream */
    int             _pid;           /* child of a pipe stream */
    char            _char_buf;      /* the buffer of an unbuffered stream */
    unsigned char   _ungetc_count;
    unsigned short  _mbstate;       /* the one thread's mark (see __stdio_solo_begin) */
    int           (*_flush)(struct __sFILE *, int);
    union {
#ifdef _SYS_FMUTEX_H_
        _fmutex     __fsem;
#endif
        char        __rsem_ersatz[16];
    } __u;
    struct streamvec *__pSV;        /* the chunk of the stream vector holding the record */
} FILE;

__extension__ typedef long long fpos_t;

#ifndef _OFF_T_DECLARED
#define _OFF_T_DECLARED
__extension__ typedef long long off_t;
#endif
#ifndef _SSIZE_T_DECLARED
#define _SSIZE_T_DECLARED
typedef int ssize_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif

extern FILE *__stdinp;
extern FILE *__stdoutp;
extern FILE *__stderrp;
#define stdin   __stdinp
#define stdout  __stdoutp
#define stderr  __stderrp

/* ---- Opening and closing ------------------------------------------------------
   Modes: "r", "w" or "a", then '+' (update), 'b' or 't' (binary or text)
   and, after "w", 'x' (fail with EEXIST when the file exists). */
FILE *fopen(const char *__path, const char *__mode) __asm__("_std_fopen");
FILE *_fsopen(const char *__path, const char *__mode, int __share);
FILE *fdopen(int __fd, const char *__mode) __asm__("_std_fdopen");
FILE *freopen(const char *__path, const char *__mode, FILE *__stream) __asm__("_std_freopen");
int fclose(FILE *__stream) __asm__("_std_fclose");
int fileno(FILE *__stream) __asm__("_std_fileno");
int fileno_unlocked(FILE *__stream) __asm__("_std_fileno_unlocked");
/* "b" or "t": the descriptor's mode; 0 or -1. */
int _fsetmode(FILE *__stream, const char *__mode);
/* Closes every stream but the standard ones: the count, or -1. */
int _fcloseall(void);

/* ---- Buffering ---------------------------------------------------------------- */
int fflush(FILE *__stream) __asm__("_std_fflush");
int fflush_unlocked(FILE *__stream) __asm__("_std_fflush_unlocked");
/* Flushes every open stream whose lock is free: the count. */
int flushall(void) __asm__("_std_flushall");
int setvbuf(FILE *__stream, char *__buf, int __mode, size_t __size) __asm__("_std_setvbuf");
void setbuf(FILE *__stream, char *__buf) __asm__("_std_setbuf");
void setbuffer(FILE *__stream, char *__buf, int __size) __asm__("_std_setbuffer");
int setlinebuf(FILE *__stream) __asm__("_std_setlinebuf");
size_t __fbufsize(FILE *__stream);
size_t __fpending(FILE *__stream);

/* ---- Locking -------------------------------------------------------------------
   Each stream has a recursive lock that every stream function takes. */
void flockfile(FILE *__stream) __asm__("_std_flockfile");
int ftrylockfile(FILE *__stream) __asm__("_std_ftrylockfile");
void funlockfile(FILE *__stream) __asm__("_std_funlockfile");

/* ---- Characters ----------------------------------------------------------------- */
int fgetc(FILE *__stream) __asm__("_std_fgetc");
int getc(FILE *__stream) __asm__("_std_getc");
int getchar(void) __asm__("_std_getchar");
int fgetchar(void) __asm__("_std_fgetchar");
int fgetc_unlocked(FILE *__stream) __asm__("_std_fgetc_unlocked");
int getc_unlocked(FILE *__stream) __asm__("_std_getc_unlocked");
int getchar_unlocked(void) __asm__("_std_getchar_unlocked");
int fputc(int __c, FILE *__stream) __asm__("_std_fputc");
int putc(int __c, FILE *__stream) __asm__("_std_putc");
int putchar(int __c) __asm__("_std_putchar");
int fputchar(int __c) __asm__("_std_fputchar");
/* These take the stream's lock as well. */
int fputc_unlocked(int __c, FILE *__stream) __asm__("_std_fputc_unlocked");
int putc_unlocked(int __c, FILE *__stream) __asm__("_std_putc_unlocked");
int putchar_unlocked(int __c) __asm__("_std_putchar_unlocked");
int ungetc(int __c, FILE *__stream) __asm__("_std_ungetc");
int _ungetc_nolock(int __c, FILE *__stream);

/* ---- Lines, words and blocks ------------------------------------------------------ */
char *fgets(char *__buf, int __n, FILE *__stream) __asm__("_std_fgets");
char *fgets_unlocked(char *__buf, int __n, FILE *__stream) __asm__("_std_fgets_unlocked");
/* 0 or EOF. */
int fputs(const char *__s, FILE *__stream) __asm__("_std_fputs");
int fputs_unlocked(const char *__s, FILE *__stream) __asm__("_std_fputs_unlocked");
/* Unbounded: the line must fit the buffer.  Use fgets. */
char *gets(char *__buf) __asm__("_std_gets") __attribute__((__deprecated__));
char *gets_unlocked(char *__buf) __asm__("_std_gets_unlocked") __attribute__((__deprecated__));
/* 10 or EOF. */
int puts(const char *__s) __asm__("_std_puts");
int puts_unlocked(const char *__s) __asm__("_std_puts_unlocked");
/* A 4-byte int, least significant byte first. */
int getw(FILE *__stream) __asm__("_std_getw");
int putw(int __w, FILE *__stream) __asm__("_std_putw");
size_t fread(void *__buf, size_t __size, size_t __count, FILE *__stream) __asm__("_std_fread");
size_t fread_unlocked(void *__buf, size_t __size, size_t __count, FILE *__stream) __asm__("_std_fread_unlocked");
size_t fwrite(const void *__buf, size_t __size, size_t __count, FILE *__stream) __asm__("_std_fwrite");
size_t fwrite_unlocked(const void *__buf, size_t __size, size_t __count, FILE *__stream)
    __asm__("_std_fwrite_unlocked");
ssize_t getdelim(char **__line, size_t *__size, int __delim, FILE *__stream) __asm__("_std_getdelim");
ssize_t getline(char **__line, size_t *__size, FILE *__stream) __asm__("_std_getline");

/* ---- State ---------------------------------------------------------------------------- */
int feof(FILE *__stream) __asm__("_std_feof");
int feof_unlocked(FILE *__stream) __asm__("_std_feof_unlocked");
int ferror(FILE *__stream) __asm__("_std_ferror");
int ferror_unlocked(FILE *__stream) __asm__("_std_ferror_unlocked");
void clearerr(FILE *__stream) __asm__("_std_clearerr");
void clearerr_unlocked(FILE *__stream) __asm__("_std_clearerr_unlocked");
/* Streams are byte oriented: always -1. */
int fwide(FILE *__stream, int __mode) __asm__("_std_fwide");

/* ---- Positions ---------------------------------------------------------------------------
   ftell fails with EOVERFLOW beyond 2 GB, ftello does not. */
long ftell(FILE *__stream) __asm__("_std_ftell");
off_t ftello(FILE *__stream) __asm__("_std_ftello");
int fseek(FILE *__stream, long __offset, int __origin) __asm__("_std_fseek");
int fseeko(FILE *__stream, off_t __offset, int __origin) __asm__("_std_fseeko");
int fgetpos(FILE *__stream, fpos_t *__pos) __asm__("_std_fgetpos");
int fsetpos(FILE *__stream, const fpos_t *__pos) __asm__("_std_fsetpos");
void rewind(FILE *__stream) __asm__("_std_rewind");
off_t _ftello_unlocked(FILE *__stream);
int _fseek_unlocked(FILE *__stream, off_t __offset, int __origin);
/* Moves a stream at the start of an executable to the data bound behind
   its header (or leaves it where it is for any other file): 0 or -1. */
int _fseek_hdr(FILE *__stream);

/* ---- Memory output streams ----------------------------------------------------------------
   _mfopen(block, "wb", size, step): step 0 writes into the caller's block
   of size bytes; with a NULL block the library grows its own block by step
   bytes, or doubles it for step -2.  _mfclose hands the block back (ftell
   before it tells the length). */
FILE *_mfopen(char *__block, const char *__mode, size_t __size, int __step);
char *_mfclose(FILE *__stream);

/* ---- Temporary files and names --------------------------------------------------------------
   Names "./NNNNNNNN.tmp" in the current directory; tmpfile's file goes
   when the stream is closed or the program ends. */
extern int _tmpidx;
char *tmpnam(char *__buf) __asm__("_std_tmpnam");
char *tempnam(const char *__dir, const char *__prefix) __asm__("_std_tempnam");
FILE *tmpfile(void) __asm__("_std_tmpfile");
int _tmpidxnam(char *__buf);
void _tmpidx_lock(void);
void _tmpidx_unlock(void);
/* Closes the open temporary streams: the count. */
int _rmtmp(void);

/* ---- Pipe streams -------------------------------------------------------------------------
   popen runs the command through the default shell with a pipe at its
   standard output (mode "r") or input ("w"); the rest of the mode ('b',
   't') goes to the stream.  pclose closes the stream, waits for the command
   and gives its status as waitpid does; -1 with ECHILD for a stream popen
   did not make, which stays open. */
FILE *popen(const char *__command, const char *__mode) __asm__("_std_popen");
int pclose(FILE *__stream) __asm__("_std_pclose");

/* ---- Files and messages ------------------------------------------------------------------ */
/* Writes "prefix: message\n" (only the message for a NULL or empty
   prefix) for the current errno to standard error. */
void perror(const char *__prefix) __asm__("_std_perror");
/* The login name (getlogin) in __buf, which holds 9 bytes, or in a buffer of its own when NULL. */
char *cuserid(char *__buf) __asm__("_std_cuserid");

/* The messages of errno values 0 to sys_nerr - 1. */
extern const char *const sys_errlist[] __asm__("_std_sys_errlist");
extern const int sys_nerr __asm__("_std_sys_nerr");

/* Renames a file or directory, replacing an existing file or empty
   directory of the new name (which is never lost when the rename fails);
   0, or -1 with errno. */
int rename(const char *__old, const char *__new) __asm__("_std_rename");
/* Removes a file (never a directory: EISDIR); 0, or -1 with errno. */
int remove(const char *__path) __asm__("_std_remove");

/* ---- Formatted output and input ------------------------------------------------------
   Conversions: flags - + space # 0, width and precision (also '*'), sizes
   hh h l ll q j z t Z L; d i u o x X p c s m n e E f F g G, and C and S
   (wide).  Floats print their first 21 significant digits rounded half to
   even, then zeros; "%p" of NULL prints "0"; another letter prints itself.
   A result above INT_MAX fails with EOVERFLOW. */
int _output(FILE *__stream, const char *__format, __builtin_va_list __ap);
int fprintf(FILE *__stream, const char *__format, ...) __asm__("_std_fprintf")
    __attribute__((__format__(__printf__, 2, 3)));
int vfprintf(FILE *__stream, const char *__format, __builtin_va_list __ap) __asm__("_std_vfprintf")
    __attribute__((__format__(__printf__, 2, 0)));
int printf(const char *__format, ...) __asm__("_std_printf") __attribute__((__format__(__printf__, 1, 2)));
int vprintf(const char *__format, __builtin_va_list __ap) __asm__("_std_vprintf")
    __attribute__((__format__(__printf__, 1, 0)));
int sprintf(char *__buf, const char *__format, ...) __asm__("_std_sprintf")
    __attribute__((__format__(__printf__, 2, 3)));
int vsprintf(char *__buf, const char *__format, __builtin_va_list __ap) __asm__("_std_vsprintf")
    __attribute__((__format__(__printf__, 2, 0)));
/* The length of the whole output; at most n - 1 bytes and a NUL stored.
   -1 for n above INT_MAX. */
int snprintf(char *__buf, size_t __n, const char *__format, ...) __asm__("_std_snprintf")
    __attribute__((__format__(__printf__, 3, 4)));
int vsnprintf(char *__buf, size_t __n, const char *__format, __builtin_va_list __ap) __asm__("_std_vsnprintf")
    __attribute__((__format__(__printf__, 3, 0)));
/* A heap string in *__out (free it), or -1 with *__out NULL. */
int asprintf(char **__out, const char *__format, ...) __asm__("_std_asprintf")
    __attribute__((__format__(__printf__, 2, 3)));
int vasprintf(char **__out, const char *__format, __builtin_va_list __ap) __asm__("_std_vasprintf")
    __attribute__((__format__(__printf__, 2, 0)));

/* Conversions: '*' (no assignment), width, sizes as above; d i u o x X p,
   e f g E G (float; l double, L long double), c s [ n, and C and S
   (wide).  Integers wrap in 64 bits; no hexadecimal float text.  The
   number of values assigned, or EOF when input failed before the first. */
int _input(FILE *__stream, const char *__format, __builtin_va_list __ap);
int fscanf(FILE *__stream, const char *__format, ...) __asm__("_std_fscanf")
    __attribute__((__format__(__scanf__, 2, 3)));
int vfscanf(FILE *__stream, const char *__format, __builtin_va_list __ap) __asm__("_std_vfscanf")
    __attribute__((__format__(__scanf__, 2, 0)));
int scanf(const char *__format, ...) __asm__("_std_scanf") __attribute__((__format__(__scanf__, 1, 2)));
int vscanf(const char *__format, __builtin_va_list __ap) __asm__("_std_vscanf")
    __attribute__((__format__(__scanf__, 1, 0)));
int sscanf(const char *__s, const char *__format, ...) __asm__("_std_sscanf")
    __attribute__((__format__(__scanf__, 2, 3)));
int vsscanf(const char *__s, const char *__format, __builtin_va_list __ap) __asm__("_std_vsscanf")
    __attribute__((__format__(__scanf__, 2, 0)));

/* ---- The buffer's slow paths and the inline character paths ----------------------------- */
int _fill(FILE *__stream);
int _flush(int __c, FILE *__stream);

static __inline__ int _getc_inline(FILE *__s)
{
    return --__s->_rcount < 0 ? _fill(__s) : (int)(unsigned char)*__s->_ptr++;
}

static __inline__ int _putc_inline(int __c, FILE *__s)
{
    if (--__s->_wcount < 0 || ((char)__c == '\n' && (__s->_flags & _SF_LINEBUF)))
        return _flush(__c, __s);
    return (int)(unsigned char)(*__s->_ptr++ = (char)__c);
}

/* A stream that one thread alone has used takes no lock for that thread's
   calls: the first byte of _mbstate holds the thread's id (0: none), the
   second holds it too while such a call works on the stream.  Another thread
   clears the first byte, and waits for the second, before it locks the
   stream.  __stdio_solo_begin: 1 when the calling thread may go on
   without the lock, marked at work until __stdio_solo_end. */
static __inline__ int __stdio_solo_begin(FILE *__s)
{
    volatile unsigned char *__pb = (volatile unsigned char *)&__s->_mbstate;
    const unsigned long *__ptib2;
    unsigned long __tid;
    __asm__("movl %%fs:0x0c, %0" : "=r"(__ptib2));
    __tid = *__ptib2;
    if (__pb[0] != __tid || __pb[1])
        return 0;
    __pb[1] = (unsigned char)__tid;
    __asm__ __volatile__("" : : : "memory");
    if (__pb[0] == __tid)
        return 1;
    __pb[1] = 0;
    return 0;
}

static __inline__ void __stdio_solo_end(FILE *__s)
{
    __asm__ __volatile__("" : : : "memory");
    ((volatile unsigned char *)&__s->_mbstate)[1] = 0;
}

static __inline__ int __stdio_getc(FILE *__s)
{
    int __c;
    if (!__stdio_solo_begin(__s))
        return (getc)(__s);
    __c = _getc_inline(__s);
    __stdio_solo_end(__s);
    return __c;
}

static __inline__ int __stdio_putc(int __c, FILE *__s)
{
    if (!__stdio_solo_begin(__s))
        return (putc)(__c, __s);
    __c = _putc_inline(__c, __s);
    __stdio_solo_end(__s);
    return __c;
}

#ifndef __ZARVO_LIBRARY__
#define getc(s)             __stdio_getc(s)
#define putc(c, s)          __stdio_putc(c, s)
#define getchar()           __stdio_getc(__stdinp)
#define putchar(c)          __stdio_putc(c, __stdoutp)
#define getc_unlocked(s)    _getc_inline(s)
#define getchar_unlocked()  _getc_inline(__stdinp)
#define putc_unlocked(c, s) __stdio_putc(c, s)
#define putchar_unlocked(c) __stdio_putc(c, __stdoutp)
#endif

#ifdef __cplusplus
}
#endif

#endif /* _STDIO_H_ */
