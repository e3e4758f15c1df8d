// The password database's sources, shared by its entry points.
#pragma once

#include "libc.h"
#include <nsswitch.h>
#include <pwd.h>
#include <stdarg.h>

namespace nsspw {

enum { SETPWENT = 1, ENDPWENT = 2 };

int filesSetpwent(void *retval, void *mdata, va_list ap);
int filesPasswd(void *retval, void *mdata, va_list ap);
int compatSetpwent(void *retval, void *mdata, va_list ap);
int compatPasswd(void *retval, void *mdata, va_list ap);

// Calls pfnUser with each user named by the triples of a netgroup (those
// with a user), expanded apart from the group setnetgrent set.
void netgroupUsers(const char *pszGroup, void (*pfnUser)(const char *pszUser));

}  // namespace nsspw
