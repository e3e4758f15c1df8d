// tsearch, tfind, tdelete: unbalanced binary search trees.
#include "search_impl.h"

using search::Node;

extern "C" {

void *_std_tsearch(const void *pvKey, void **ppvRoot, search::FNCMP *pfnCmp)
{
    if (!ppvRoot)
        return nullptr;
    Node **ppLink = (Node **)ppvRoot;
    while (Node *p = *ppLink) {
        int r = pfnCmp(pvKey, p->pvKey);
        if (r == 0)
            return p;
        ppLink = r < 0 ? &p->pLeft : &p->pRight;
    }
    Node *p = (Node *)_std_malloc(sizeof(Node));
    if (!p)
        return nullptr;
    p->pvKey = pvKey;
    p->pLeft = p->pRight = nullptr;
    *ppLink = p;
    return p;
}

void *_std_tfind(const void *pvKey, void *const *ppvRoot, search::FNCMP *pfnCmp)
{
    if (!ppvRoot)
        return nullptr;
    Node *p = *(Node *const *)ppvRoot;
    while (p) {
        int r = pfnCmp(pvKey, p->pvKey);
        if (r == 0)
            return p;
        p = r < 0 ? p->pLeft : p->pRight;
    }
    return nullptr;
}

// The result is the deleted node's parent; for the root, which has none, it
// is the (non-null) root pointer, which callers must not take for a node.
void *_std_tdelete(const void *pvKey, void **ppvRoot, search::FNCMP *pfnCmp)
{
    if (!ppvRoot || !*ppvRoot)
        return nullptr;
    Node **ppLink = (Node **)ppvRoot;
    void *pvParent = ppvRoot;
    Node *p;
    for (;;) {
        p = *ppLink;
        if (!p)
            return nullptr;
        int r = pfnCmp(pvKey, p->pvKey);
        if (r == 0)
            break;
        pvParent = p;
        ppLink = r < 0 ? &p->pLeft : &p->pRight;
    }

    Node *pNew;
    if (!p->pLeft)
        pNew = p->pRight;
    else if (!p->pRight)
        pNew = p->pLeft;
    else if (!p->pRight->pLeft) {
        pNew = p->pRight;
        pNew->pLeft = p->pLeft;
    } else {
        // The leftmost node of the right subtree takes the deleted node's
        // place; its own right subtree takes its former place.
        Node *pUp = p->pRight;
        pNew = pUp->pLeft;
        while (pNew->pLeft) {
            pUp = pNew;
            pNew = pNew->pLeft;
        }
        pUp->pLeft = pNew->pRight;
        pNew->pLeft = p->pLeft;
        pNew->pRight = p->pRight;
    }
    *ppLink = pNew;
    _std_free(p);
    return pvParent;
}

}  // extern "C"
