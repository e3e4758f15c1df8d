// Stands in until the password database lands: no user is found.
#include "placeholder_pwd.h"

extern "C" {

struct passwd *getpwnam(const char *)
{
    return nullptr;
}

struct passwd *getpwuid(uid_t)
{
    return nullptr;
}

}  // extern "C"
