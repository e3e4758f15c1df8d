// twalk: depth-first walk of a tsearch tree.
//
// Trees are not balanced (sorted insertions make a list), so the walk keeps
// its path in an array of its own instead of recursing: on the stack while
// it is shallow, on the heap beyond.
#include "search_impl.h"

using search::Node;

namespace {

struct Frame {
    const Node *pNode;
    VISIT       next;   // the visit due when the frame is next on top
};

constexpr unsigned kcLocalFrames = 64;

}  // namespace

extern "C" void _std_twalk(const void *pvRoot, void (*pfnAction)(const void *, VISIT, int))
{
    if (!pvRoot || !pfnAction)
        return;
    Frame aLocal[kcLocalFrames];
    Frame *paFrames = aLocal;
    unsigned cMax = kcLocalFrames, c = 0;
    auto push = [&](const Node *p) {
        if (c == cMax) {
            Frame *paNew = (Frame *)_std_malloc(cMax * 2 * sizeof(Frame));
            if (!paNew)
                return false;
            for (unsigned i = 0; i < c; i++)
                paNew[i] = paFrames[i];
            if (paFrames != aLocal)
                _std_free(paFrames);
            paFrames = paNew;
            cMax *= 2;
        }
        paFrames[c++] = Frame{p, preorder};
        return true;
    };

    push((const Node *)pvRoot);
    while (c) {
        Frame &f = paFrames[c - 1];
        const Node *p = f.pNode;
        int iDepth = int(c - 1);
        bool fPushed = true;
        switch (f.next) {
        case preorder:
            if (!p->pLeft && !p->pRight) {
                pfnAction(p, leaf, iDepth);
                c--;
                break;
            }
            pfnAction(p, preorder, iDepth);
            f.next = postorder;
            if (p->pLeft)
                fPushed = push(p->pLeft);
            break;
        case postorder:
            pfnAction(p, postorder, iDepth);
            f.next = endorder;
            if (p->pRight)
                fPushed = push(p->pRight);
            break;
        default:
            pfnAction(p, endorder, iDepth);
            c--;
            break;
        }
        if (!fPushed) {
            // Out of memory for the path: the walk cannot go on.
            errno = ENOMEM;
            break;
        }
    }
    if (paFrames != aLocal)
        _std_free(paFrames);
}
