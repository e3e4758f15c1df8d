/* This library's side of the record-number runs compared with the classic
   db(3) library (see recno_peer.sh). */
#include <db.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include "recno_peer_body.h"

int main(int argc, char **argv)
{
    return peer_main(argc, argv);
}
