extern "C" {
#include <os2.h>
}
extern "C" void __init_app(unsigned long) {}
// The loop keeps control from going back to the caller even if DosExit were to return.
extern "C" void _std_exit(int rc) { DosExit(EXIT_PROCESS, rc); for (;;) {} }
// Copies upward byte by byte; an n of 0 touches neither buffer, and d is returned.
extern "C" void *_std_memcpy(void *d, const void *s, unsigned n) { char *p = (char *)d; const char *q = (const char *)s; while (n--) *p++ = *q++; return d; }
extern "C" void *_std_memmove(void *d, const void *s, unsigned n) { return _std_memcpy(d, s, n); }
extern "C" void *_std_memset(void *d, int c, unsigned n) { char *p = (char *)d; while (n--) *p++ = (char)c; return d; }
extern "C" int _std_memcmp(const void *a, const void *b, unsigned n) { return 0; }
