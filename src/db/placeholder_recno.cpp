// Stands in until the record-number method lands: dbopen(DB_RECNO) fails
// with ENOSYS.
#include "libc.h"
#include <db.h>
#include <errno.h>

extern "C" {

DB *__rec_open(const char *, int, int, const RECNOINFO *, int)
{
    errno = ENOSYS;
    return nullptr;
}

}  // extern "C"
