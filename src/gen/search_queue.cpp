// insque and remque: doubly linked queues.
#include "search_impl.h"

extern "C" {
// insque links an element in after pPred, or makes it a queue of its own when pPred is null;
// remque joins its neighbours. Both expect the caller's structure to begin with the next and
// previous links.
extern void *__stderrp;
int _std_fprintf(void *pStream, const char *pszFormat, ...);

void _std_insque(void *pvElem, void *pvPred)
{
    auto pElem = (search::QueueElem *)pvElem, pPred = (search::QueueElem *)pvPred;
    if (!pPred) {
        pElem->pNext = pElem->pPrev = nullptr;
        return;
    }
    search::QueueElem *pSucc = pPred->pNext;
    // A mismatch is only reported; the insertion still goes ahead and overwrites that back link.
    if (pSucc && pSucc->pPrev != pPred)
        _std_fprintf(__stderrp, "insque: Inconsistency detected: next(%p)->prev(%p) != prev(%p)\n",
                     (void *)pSucc, (void *)pSucc->pPrev, (void *)pPred);
    if (pSucc)
        pSucc->pPrev = pElem;
    pPred->pNext = pElem;
    pElem->pPrev = pPred;
    pElem->pNext = pSucc;
}

void _std_remque(void *pvElem)
{
    auto pElem = (search::QueueElem *)pvElem;
    // The removed element keeps its own links.
    if (pElem->pPrev)
        pElem->pPrev->pNext = pElem->pNext;
    if (pElem->pNext)
        pElem->pNext->pPrev = pElem->pPrev;
}

}  // extern "C"
