/* This library's side of the hash files exchanged with the classic db(3)
   library (see hash_peer.sh). */
#include <db.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>

#define DB_OPEN(psz, fCreate, pInfo) \
    dbopen((psz), (fCreate) ? O_RDWR | O_CREAT | O_TRUNC : O_RDONLY, 0644, DB_HASH, (pInfo))
#include "peer_body.h"

int main(int argc, char **argv)
{
    return peer_main(argc, argv);
}
