/*
 * Loading modules at run time and finding their entry points.
 */
#ifndef _DLFCN_H_
#define _DLFCN_H_

#ifdef __cplusplus
extern "C" {
#endif

/* The mode of dlopen is accepted and ignored: a module's entry points are
   found when asked for, and only through its handle. */
#define RTLD_LAZY       1
#define RTLD_NOW        2
#define RTLD_LOCAL      0
#define RTLD_GLOBAL     0x100

typedef void (*dlfunc_t)(void);

/* A module by name (found along the system's module path) or by path (a
   name holding ':', '/' or '\' is resolved as a file name is); NULL gives a
   handle for the program, which finds no entry points.  NULL on failure. */
void *dlopen(const char *__name, int __mode) __asm__("_std_dlopen");
/* An entry point by name, or by ordinal given as a pointer value below
   10000; NULL on failure. */
void *dlsym(void *__handle, const char *__name) __asm__("_std_dlsym");
dlfunc_t dlfunc(void *__handle, const char *__name) __asm__("dlfunc");
/* 0, or -1. */
int dlclose(void *__handle) __asm__("_std_dlclose");
/* The last failure of these functions as "dlopen rc=2 extra=NAME" (the
   function, the system's code, the module or entry point concerned), then
   NULL until the next failure.  The text stays valid until the next call;
   one record serves all threads. */
char *dlerror(void) __asm__("_std_dlerror");

#ifdef __cplusplus
}
#endif

#endif /* _DLFCN_H_ */
