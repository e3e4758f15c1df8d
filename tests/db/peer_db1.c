/* The peer of the hash file exchange, a host program over the classic
   db(3) library (libdb1-compat, loaded at run time).  Exit code 77 when
   the library is not installed. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include "peer_host.h"

#define DB_OPEN(psz, fCreate, pInfo) \
    dbopen((psz), (fCreate) ? O_RDWR | O_CREAT | O_TRUNC : O_RDONLY, 0644, DB_HASH, (pInfo))
#include "peer_body.h"

int main(int argc, char **argv)
{
    if (!peer_load()) {
        fprintf(stderr, "libdb1-compat is not installed (scripts/setup.sh installs it)\n");
        return 77;
    }
    return peer_main(argc, argv);
}
