// Private header of the searching functions: the tree node of tsearch and
// the queue element of insque.
#pragma once

#include "libc.h"
#include <errno.h>
#include <search.h>
#include <stdlib.h>

namespace search {

typedef int FNCMP(const void *, const void *);

// The key comes first, so a node pointer is also a pointer to the key.
struct Node {
    const void *pvKey;
    Node       *pLeft;
    Node       *pRight;
};

struct QueueElem {
    QueueElem *pNext;
    QueueElem *pPrev;
};

}  // namespace search
