// The page cache's lookup for callers that follow links read from a file:
// a link to a page already held is a damaged file there, not a caller's
// mistake.
#pragma once

#include <mpool.h>

namespace dbmp {

// mpool_get; a page already pinned gives EFTYPE when fRefusePinned, else
// the program ends as for any double pin.
void *getPage(MPOOL *mp, pgno_t pgno, bool fRefusePinned);

}  // namespace dbmp
