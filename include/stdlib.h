/*
 * Standard library: process exit and the environment.
 */
#ifndef _STDLIB_H_
#define _STDLIB_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define EXIT_SUCCESS    0
#define EXIT_FAILURE    1

/* The most bytes of one character in the current locale's code set. */
extern int __mb_cur_max;
#define MB_CUR_MAX      ((size_t)__mb_cur_max)

/* Multibyte characters of the current locale's code set.  mblen, mbtowc
   and wctomb keep a state each (a NULL string resets it and gives 0);
   mbstowcs and wcstombs convert whole strings from the initial state and
   give (size_t)-1 with errno on a bad character. */
int mblen(const char *__s, size_t __n) __asm__("_std_mblen");
int mbtowc(wchar_t *__pwc, const char *__s, size_t __n) __asm__("_std_mbtowc");
int wctomb(char *__s, wchar_t __wc) __asm__("_std_wctomb");
size_t mbstowcs(wchar_t *__dst, const char *__s, size_t __n) __asm__("_std_mbstowcs");
size_t wcstombs(char *__dst, const wchar_t *__src, size_t __n) __asm__("_std_wcstombs");

void exit(int __status) __asm__("_std_exit") __attribute__((__noreturn__));
void _exit(int __status) __asm__("_exit") __attribute__((__noreturn__));
int atexit(void (*__pfn)(void)) __asm__("_std_atexit");
int on_exit(void (*__pfn)(int, void *), void *__pvUser) __asm__("_std_on_exit");
void abort(void) __asm__("_std_abort") __attribute__((__noreturn__));

char *getenv(const char *__name) __asm__("_std_getenv");
int setenv(const char *__name, const char *__value, int __overwrite) __asm__("_std_setenv");
int putenv(char *__string) __asm__("_std_putenv");
int unsetenv(const char *__name) __asm__("_std_unsetenv");

/* A variable as a number with an optional K, M, G or T suffix: 0 and the
   value stored, or -1 with the target unchanged. */
__extension__ int _getenv_longlong(const char *__name, long long *__pll) __asm__("_getenv_longlong");
int _getenv_long(const char *__name, long *__pl) __asm__("_getenv_long");
int _getenv_int(const char *__name, int *__pi) __asm__("_getenv_int");

/* ---- Integer text conversion, sorting and searching ---------------------- */

/* Text to integer in radix 2 to 36 (0: from the prefix); ERANGE on overflow,
   EDOM for a bad radix. */
long strtol(const char *__s, char **__endp, int __base) __asm__("_std_strtol");
__extension__ long long strtoll(const char *__s, char **__endp, int __base) __asm__("_std_strtoll");
unsigned long strtoul(const char *__s, char **__endp, int __base) __asm__("_std_strtoul");
__extension__ unsigned long long strtoull(const char *__s, char **__endp, int __base) __asm__("_std_strtoull");
int atoi(const char *__s) __asm__("_std_atoi");
long atol(const char *__s) __asm__("_std_atol");
__extension__ long long atoll(const char *__s) __asm__("_std_atoll");

/* Decimal or hexadecimal text, "inf", "infinity" and "nan", "nan(...)"
   to the nearest value.  strtod follows the current rounding mode for
   decimal text; strtof, strtold and hexadecimal text round to nearest.
   ERANGE on overflow; strtod also when decimal text underflows to zero. */
double strtod(const char *__s, char **__endp) __asm__("_std_strtod");
float strtof(const char *__s, char **__endp) __asm__("_std_strtof");
long double strtold(const char *__s, char **__endp) __asm__("_std_strtold");
double atof(const char *__s) __asm__("_std_atof");
long double atofl(const char *__s) __asm__("_std_atofl");

/* Integer to text in radix 2 to 36 (a sign only in radix 10); buf holds at
   least 33 bytes (65 for the long long forms).  A bad radix gives "". */
char *ltoa(long __value, char *__buf, int __radix) __asm__("_std_ltoa");
__extension__ char *lltoa(long long __value, char *__buf, int __radix) __asm__("_std_lltoa");
char *ultoa(unsigned long __value, char *__buf, int __radix) __asm__("_std_ultoa");
__extension__ char *ulltoa(unsigned long long __value, char *__buf, int __radix) __asm__("_std_ulltoa");
/* The digit set of the integer-to-text routines, read at every call. */
extern const char *__digits;

/* A double as text with ndigit significant digits, trailing zeros removed,
   in exponent form ("1.2e+03") when its decimal exponent is below -1 or at
   least ndigit; "NAN", "INF", "-INF".  The digits are exact, rounded half to
   even, at most 21 of them.  ndigit <= 0 gives "". */
char *gcvt(double __x, int __ndigit, char *__buf) __asm__("_std_gcvt");

void qsort(void *__base, size_t __count, size_t __size,
           int (*__cmp)(const void *, const void *)) __asm__("_std_qsort");
void qsort_r(void *__base, size_t __count, size_t __size, void *__thunk,
             int (*__cmp)(void *, const void *, const void *)) __asm__("_std_qsort_r");
void *bsearch(const void *__key, const void *__base, size_t __count, size_t __size,
              int (*__cmp)(const void *, const void *)) __asm__("_std_bsearch");
/* 0, or -1 with errno. */
int mergesort(void *__base, size_t __count, size_t __size, int (*__cmp)(const void *, const void *));
int heapsort(void *__base, size_t __count, size_t __size, int (*__cmp)(const void *, const void *));
/* Byte strings ended by __endbyte, ordered through __table (NULL: plain
   byte order).  radixsort keeps static counters: one thread at a time. */
int radixsort(const unsigned char **__base, int __count, const unsigned char *__table, unsigned __endbyte);
int sradixsort(const unsigned char **__base, int __count, const unsigned char *__table, unsigned __endbyte);

/* Integer division and absolute values.  Division by zero (and the most
   negative value divided by -1) raises the divide fault, SIGFPE. */
typedef struct { int quot, rem; } div_t;
typedef struct { long quot, rem; } ldiv_t;
__extension__ typedef struct { long long quot, rem; } lldiv_t;
typedef struct { unsigned long quot, rem; } _uldiv_t;
div_t div(int __num, int __den) __asm__("_std_div");
ldiv_t ldiv(long __num, long __den) __asm__("_std_ldiv");
__extension__ lldiv_t lldiv(long long __num, long long __den) __asm__("_std_lldiv");
_uldiv_t _uldiv(unsigned long __num, unsigned long __den) __asm__("_uldiv");
int abs(int __v) __asm__("_std_abs");
long labs(long __v) __asm__("_std_labs");
__extension__ long long llabs(long long __v) __asm__("_std_llabs");

/* The program name for messages: the last component of the name the
   program was started by, or of the text given to setprogname (which
   keeps the pointer). */
const char *getprogname(void) __asm__("_getprogname");
void setprogname(const char *__name) __asm__("setprogname");

/* ---- Threads and the system ------------------------------------------------ */

/* Starts pfnStart(pvArg) in a new thread with a stack of cbStack bytes
   (0: 512 KB; pvStack is ignored); the thread id, or -1 with errno. */
int _beginthread(void (*__pfnStart)(void *), void *__pvStack, unsigned __cbStack, void *__pvArg)
    __asm__("_beginthread");
/* Ends the calling thread. */
void _endthread(void) __asm__("_endthread");
/* The calling thread's OS/2 thread id, and its address. */
int _gettid(void) __asm__("_gettid");
int *__threadid(void) __asm__("__threadid");
#define _threadid (__threadid())
/* The calling thread's own pointer of the program (NULL at its start). */
void **_threadstore(void) __asm__("_threadstore");
/* Runs a command through the default shell and waits for it: the shell's
   exit code (128 plus the signal when it was ended by one), or -1 with
   errno.  A null command asks whether a shell exists (1) or not (0). */
int system(const char *__command) __asm__("_std_system");
/* Sleeps for ms milliseconds; 0. */
int _sleep2(unsigned long __ms) __asm__("_sleep2");
/* The OS/2 version: 20 and 45 for 4.5. */
extern unsigned char _osmajor __asm__("_osmajor");
extern unsigned char _osminor __asm__("_osminor");

/* One "name[=value]" of a list of them separated by commas, blanks or
   tabs, cut out in place: the index of name among the NULL-ended tokens or
   -1, *__value the value or NULL, suboptarg the name; *__optionp moves on
   to the next one. */
int getsubopt(char **__optionp, char *const *__tokens, char **__value) __asm__("_std_getsubopt");
extern char *suboptarg __asm__("_std_suboptarg");

/* realloc that frees the block when it cannot be resized. */
void *reallocf(void *__block, size_t __size) __asm__("reallocf");

/* ---- Random numbers ------------------------------------------------------- */

#define RAND_MAX        0x7fffffff

/* The minimal-standard generator 16807 x mod (2^31 - 1) on one process-wide
   word (rand, srand) or the caller's (rand_r); a state of 0 counts as
   123459876.  sranddev seeds it from "/dev/random", or from the process id
   and the clock. */
int rand(void) __asm__("_std_rand");
int rand_r(unsigned *__seed) __asm__("_std_rand_r");
void srand(unsigned __seed) __asm__("_std_srand");
void sranddev(void) __asm__("sranddev");
/* The additive-feedback generator: types 0 to 4 by the size of the state
   initstate is given (8, 32, 64, 128, 256 bytes and up).  setstate takes an
   array initstate prepared and refuses, with NULL, one whose first word no
   generator wrote.  Not locked. */
long random(void) __asm__("_std_random");
void srandom(unsigned __seed) __asm__("_std_srandom");
void srandomdev(void) __asm__("srandomdev");
char *initstate(unsigned __seed, char *__state, size_t __size) __asm__("_std_initstate");
char *setstate(char *__state) __asm__("_std_setstate");
/* An RC4 keystream keyed from the clock, the process id and "/dev/urandom"
   (when it can be read), again in every new process and at each
   arc4random_stir; arc4random_addrandom mixes in more key (nothing for a
   length of 0 or less).  Locked. */
__UINT32_TYPE__ arc4random(void) __asm__("arc4random");
void arc4random_stir(void) __asm__("arc4random_stir");
void arc4random_addrandom(unsigned char *__data, int __length) __asm__("arc4random_addrandom");

/* ---- 48-bit random numbers ------------------------------------------------ */

/* X <- (a * X + c) mod 2^48 with a = 0x5DEECE66D and c = 0xB unless lcong48
   changed them; the e, n and j forms step the caller's three 16-bit words
   (least significant first).  Not locked. */
double drand48(void) __asm__("_std_drand48");
double erand48(unsigned short __xsubi[3]) __asm__("_std_erand48");
long lrand48(void) __asm__("_std_lrand48");
long nrand48(unsigned short __xsubi[3]) __asm__("_std_nrand48");
long mrand48(void) __asm__("_std_mrand48");
long jrand48(unsigned short __xsubi[3]) __asm__("_std_jrand48");
void srand48(long __seed) __asm__("_std_srand48");
unsigned short *seed48(unsigned short __seed16v[3]) __asm__("_std_seed48");
void lcong48(unsigned short __param[7]) __asm__("_std_lcong48");

/* ---- Path names (the predecessor runtime's utilities) ---------------------- */

/* All of them take '/' and '\' as separators and keep double-byte
   characters of the current code page whole. */

/* Drive (3 bytes: the first two characters when ':' is the second), directory
   up to the last separator, name and extension (the last dot that is not the
   name's first character), each into a buffer of 256 bytes or NULL. */
void _splitpath(const char *__path, char *__drive, char *__dir, char *__fname, char *__ext);
/* Joins the parts into 260 bytes: "C:", the directory with a separator
   ('\' when it holds one, else '/'), the name, the extension with its dot. */
void _makepath(char *__dst, const char *__drive, const char *__dir, const char *__fname, const char *__ext);
/* Appends "." and ext when the last component has no dot at all and the path
   does not end in a separator or ':'. */
void _defext(char *__path, const char *__ext);
/* Cuts the path at the extension's dot. */
void _remext(char *__path);
/* The extension's dot (not the last component's first character), or NULL
   (_getext2: an empty string). */
char *_getext(const char *__path);
char *_getext2(const char *__path);
/* The last component: behind the last '/', '\' or ':'. */
char *_getname(const char *__path);
/* Mode 0: 1 when the first len bytes end in '/', '\' or ':'; mode 1: 1 when
   they end in a separator that could be dropped (at least two characters,
   the one before it no separator or ':'); 0 otherwise. */
int _trslash(const char *__path, size_t __len, int __mode);
/* The option switch character, 0 when none is set (always, here). */
int _swchar(void);
/* The absolute form of src, textually: against the current drive and
   directory, "." and ".." removed (never above the root), a trailing
   separator kept.  0, or -1 with ERANGE (dst too small) or EINVAL. */
int _abspath(char *__dst, const char *__src, int __size);
/* getcwd under other names: _getcwd2 the same; _getcwdux with forward
   slashes (and, into a new block, without the drive); _getdcwd of drive n
   (1 for A, 0 the current one); _getcwd1 into 260 bytes without the drive,
   0 or -1 with errno. */
char *_getcwd2(char *__buf, int __size);
char *_getcwdux(char *__buf, size_t __size);
char *_getdcwd(int __drive, char *__buf, int __size);
int _getcwd1(char *__buf, char __drive);
/* The current drive's letter in upper case, or -1 with errno. */
int _getdrive(void);
/* _chdir2 is chdir (the path's drive becomes current too); _chdir_os2
   changes the directory of the path's drive only; _chdrive makes the
   drive current.  0, or -1 with errno. */
int _chdir2(const char *__path);
int _chdir_os2(const char *__path);
int _chdrive(int __drive);
/* The file-system name of drive "X:" into buf: 0, or -1 with errno (EINVAL
   for what is no drive, E2BIG when buf is too small). */
int _filesys(const char *__drive, char *__buf, size_t __size);
/* The volume label of a drive (0: the current one), in a buffer of the
   calling thread; NULL when it cannot be had. */
char *_getvol(char __drive);

/* ---- Resolved paths ------------------------------------------------------- */

/* The resolved path: symbolic links followed, every component in the case
   it is stored in, relative to the Unix root while the process is confined
   inside it.  buf holds 260 bytes, or NULL for a new block. */
char *realpath(const char *__path, char *__buf) __asm__("_std_realpath");
char *canonicalize_file_name(const char *__path) __asm__("_std_canonicalize_file_name");
/* realpath in the native form (with the Unix root) into size bytes; a new
   block of at least size bytes when buf is NULL. */
char *_realrealpath(const char *__path, char *__buf, int __size);
/* The resolved path with backslashes; its last component may be missing.
   0, or -1 with errno and buf emptied. */
int _fullpath(char *__buf, const char *__path, int __size);

/* ---- Names from templates ---------------------------------------------------
   The trailing X's of the template (in front of a suffix of the given
   length for mkstemps) become characters of [0-9A-Za-z] that make a name
   nothing has: mkstemp creates the file (mode 0600) and returns its
   descriptor, mkdtemp makes the directory (0700), mktemp only finds the
   name.  -1 or NULL with errno. */
int mkstemp(char *__template) __asm__("_std_mkstemp");
int mkstemps(char *__template, int __suffixlen) __asm__("_std_mkstemps");
char *mkdtemp(char *__template) __asm__("_std_mkdtemp");
char *mktemp(char *__template) __asm__("_std_mktemp");
char *_mktemp(char *__template);

/* ---- Searching along a variable's directories ------------------------------ */

/* The directories of a variable are separated by ';', ':' (unless behind a
   single drive letter) and blanks.  The name itself, relative to the
   current directory, is tried first unless flags have 2; flags 1: the file
   must be runnable.  Extensions are a ';'-separated list such as
   ".exe;.cmd", tried after the bare name unless it already ends in one.
   0 with the path in buf, or -1 with errno (ENOENT, EISDIR, EOVERFLOW) and
   buf emptied. */
int _searchenv2(const char *__var, const char *__name, int __flags, const char *__exts, char *__buf,
                size_t __size);
int _searchenv2_value(const char *__value, const char *__name, int __flags, const char *__exts, char *__buf,
                      size_t __size);
/* One candidate of length len in buf, then with each extension. */
int _searchenv2_one_file(char *__buf, size_t __size, size_t __len, int __flags, const char *__exts);
/* 1 when the first len characters of name end in one of the extensions. */
int _searchenv2_has_suffix(const char *__name, size_t __len, const char *__exts);
/* A runnable file along the variable into 260 bytes. */
int _searchenv(const char *__name, const char *__var, char *__buf);
/* A program: a name with a directory as it is, else along VAQPATH (the
   current directory first), then PATH. */
int _path2(const char *__name, const char *__exts, char *__buf, size_t __size);
int _path(char *__buf, const char *__name);

/* ---- Argument expansion and file-name tests (the predecessor runtime) ----- */

/* Called at the start of main with &argc and &argv.  _response puts the
   lines of each file named by an argument "@file" in its place, _wildcard
   the names matching each argument with "*" or "?" (a pattern that matches
   nothing stays), _envargs the arguments held in the environment variable
   name in front of the others.  Quoted arguments are left alone.  They end
   the program with 255 when memory runs out. */
void _response(int *__argcp, char ***__argvp);
void _wildcard(int *__argcp, char ***__argvp);
void _envargs(int *__argcp, char ***__argvp, const char *__name);
/* Splits str in place by the quoting rules of command lines; the vector
   (malloc) ends with NULL, its count stored in *countp when not NULL.
   NULL with ENOMEM. */
char **_splitargs(char *__str, int *__countp);
/* The names matching mask (malloc, ended with NULL), or NULL when none
   match or mask names a directory; _fnexplodefree frees such a list. */
char **_fnexplode(const char *__mask);
void _fnexplodefree(char **__list);
/* The drive letter of a path that starts with one, in upper case, else 0. */
char _fngetdrive(const char *__path);
/* 1 when the path (after a drive) starts with a separator / starts with
   neither a separator nor a drive; else 0. */
int _fnisabs(const char *__path);
int _fnisrel(const char *__path);
/* Turns every '\' into '/' (never inside a double-byte character). */
char *_fnslashify(char *__path);
/* Lowers name when base (name itself for _fnlwr) lies on a volume that
   stores names in upper case (FAT, CDFS).  _rfnlwr forgets what is known
   of the drives; _sfnlwr sets the drive of names without one. */
char *_fnlwr(char *__name);
char *_fnlwr2(char *__name, const char *__base);
void _rfnlwr(void);
void _sfnlwr(const char *__name);
/* The executable's full path into buf: 0, or -1 with buf emptied. */
int _execname(char *__buf, size_t __size);

/* ---- The console (the predecessor runtime) ---------------------------------- */

/* One key from the keyboard: the character, or 0 for a key of a two-byte
   code, whose scan code the next call returns; -1 when there is none (not
   waiting) or the keyboard fails.  echo writes the character to stdout;
   signals keeps Ctrl-C a signal rather than a character. */
int _read_kbd(int __echo, int __wait, int __signals);
/* The screen's columns and rows into dst[0] and dst[1] (80 by 25 when the
   video mode cannot be had). */
void _scrsize(int *__dst);
/* getpass reading the keyboard when standard input is the console, else
   stdin (_getpass1), or as kbd says (_getpass2); the input's end or an
   error ends the secret too. */
char *_getpass1(const char *__prompt);
char *_getpass2(const char *__prompt, int __kbd);

/* ---- Memory allocation ----------------------------------------------------- */

/* malloc and realloc set ENOMEM on failure, calloc leaves errno alone;
   realloc(p, 0) frees p and returns NULL.  posix_memalign stores NULL
   first and returns 0, or -1 with errno (EINVAL for an alignment that is
   not a power of two of at least 4, ENOMEM). */
void *malloc(size_t __size) __asm__("_std_malloc");
void *calloc(size_t __count, size_t __size) __asm__("_std_calloc");
void *realloc(void *__block, size_t __size) __asm__("_std_realloc");
void free(void *__block) __asm__("_std_free");
int posix_memalign(void **__memptr, size_t __alignment, size_t __size) __asm__("_std_posix_memalign");
void *valloc(size_t __size) __asm__("_std_valloc");

/* The 1, 5 and 15 minute load averages of the system: the number stored
   (at most 3), -1 with errno on failure. */
int getloadavg(double __loadavg[], int __nelem) __asm__("_std_getloadavg");

/* The DES key for encrypt (unistd.h): 64 bytes of 0 and 1, every eighth a
   parity bit that is not used. */
void setkey(const char *__key) __asm__("_std_setkey");

#ifdef __cplusplus
}
#endif

#endif /* _STDLIB_H_ */
