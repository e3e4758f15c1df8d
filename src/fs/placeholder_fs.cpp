// Stands in until the file system and the file-handle table land: they
// have no state to set up yet.
#include "libc.h"

extern "C" {

int __libc_back_fsInit(void)
{
    return 0;
}

int __libc_fhInit(void)
{
    return 0;
}

}  // extern "C"
