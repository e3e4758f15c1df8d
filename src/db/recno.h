// The record-number method: the records of a text file, numbered from 1,
// kept in a B-tree of record-number pages whose internal entries count the
// records below them.
#pragma once

#include "btree.h"

namespace dbrec {

enum SrchOp { SDELETE, SINSERT, SEARCH };

// The record number a key names, false when the key is too short for one.
bool recnoOf(const DBT *key, recno_t *pn);
// Gives back the counts a failed insertion or deletion changed on the
// path of the last search.
void restoreCounts(dbbt::BTREE *t, SrchOp op);
// Hands out record nrec (from 1) as get and seq do: the data in place in
// its page, kept pinned, or copied with DB_LOCK.
int fetchRecord(dbbt::BTREE *t, recno_t nrec, DBT *key, DBT *data);
// Reads the text file on until nrec records are in the tree or it ends;
// -1 on a read error, otherwise 0 (the caller compares nrec with bt_nrecs).
int readUpTo(dbbt::BTREE *t, recno_t nrec);

}  // namespace dbrec

extern "C" {
dbbt::EPG *__rec_search(dbbt::BTREE *t, recno_t recno, dbrec::SrchOp op);
int __rec_iput(dbbt::BTREE *t, recno_t nrec, const DBT *data, unsigned flags);
int __rec_dleaf(dbbt::BTREE *t, dbbt::PAGE *h, uint32_t idx);
int __rec_ret(dbbt::BTREE *t, dbbt::EPG *e, recno_t nrec, DBT *key, DBT *data);
int __rec_fpipe(dbbt::BTREE *t, recno_t top);
int __rec_vpipe(dbbt::BTREE *t, recno_t top);
int __rec_fmap(dbbt::BTREE *t, recno_t top);
int __rec_vmap(dbbt::BTREE *t, recno_t top);

int __rec_close(DB *dbp);
int __rec_delete(const DB *dbp, const DBT *key, unsigned flags);
int __rec_fd(const DB *dbp);
int __rec_get(const DB *dbp, const DBT *key, DBT *data, unsigned flags);
int __rec_put(const DB *dbp, DBT *key, const DBT *data, unsigned flags);
int __rec_seq(const DB *dbp, DBT *key, DBT *data, unsigned flags);
int __rec_sync(const DB *dbp, unsigned flags);
}
