/* This library's side of the B-tree files exchanged with the classic db(3)
   library (see btree_peer.sh). */
#include <db.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include "btree_peer_body.h"

int main(int argc, char **argv)
{
    return peer_main(argc, argv);
}
