// Stands in until the B-tree and record-number methods land: dbopen of
// either type fails with ENOSYS.
#include "libc.h"
#include <db.h>
#include <errno.h>

extern "C" {

DB *__bt_open(const char *, int, int, const BTREEINFO *, int)
{
    errno = ENOSYS;
    return nullptr;
}

DB *__rec_open(const char *, int, int, const RECNOINFO *, int)
{
    errno = ENOSYS;
    return nullptr;
}

}  // extern "C"
