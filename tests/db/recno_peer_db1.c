/* The peer of the record-number runs, a host program over the classic
   db(3) library (libdb1-compat, loaded at run time).  Exit code 77 when
   the library is not installed. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include "peer_host.h"
#include "recno_peer_body.h"

int main(int argc, char **argv)
{
    if (!peer_load()) {
        fprintf(stderr, "libdb1-compat is not installed (scripts/setup.sh installs it)\n");
        return 77;
    }
    return peer_main(argc, argv);
}
