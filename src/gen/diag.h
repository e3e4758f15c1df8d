// The messages area: what perror, the err/warn family and the program
// name share.
#pragma once

#include "libc.h"
#include "../core/startup.h"

extern "C" {

// The stream area's formatters, and standard error for them.
int _std_vfprintf(void *pStream, const char *pszFormat, __builtin_va_list va);
int _std_fprintf(void *pStream, const char *pszFormat, ...);
extern void *__stderrp;

extern char *__progname;
const char *_getprogname(void);

}  // extern "C"
