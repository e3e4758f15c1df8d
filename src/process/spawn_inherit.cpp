// The inheritance package a parent leaves in its child's embryo record:
// the descriptor bundles, the two file-system bundles, the signal bundle
// and the descriptors' strings, one after the other in one chunk of the
// shared process manager.
#include "spawn_impl.h"
#include "backfs.h"
#include "fh.h"
#include <errno.h>

namespace spawn {

namespace {

constexpr unsigned kcbContainer = 24;

unsigned align4(unsigned cb)
{
    return (cb + 3) & ~3u;
}

struct Part {
    void    *pv = nullptr;
    unsigned cb = 0;
};

void freeParts(Part *paParts, unsigned cParts)
{
    for (unsigned i = 0; i < cParts; i++)
        if (paParts[i].pv)
            _std_free(paParts[i].pv);
}

}  // namespace

__LIBC_PSPMINHERIT package(const Extras *pExtras)
{
    enum { kFH, kFS, kFS2, kSig, kStrings, kParts };
    Part aParts[kParts];

    __SIZE_TYPE__ cbFH = 0, cbStrings = 0;
    char *pszStrings = nullptr;
    aParts[kFH].pv = __libc_fhInheritPack(&cbFH, &pszStrings, &cbStrings);
    if (!aParts[kFH].pv) {
        if (pszStrings)
            _std_free(pszStrings);
        *_errno() = ENOMEM;
        return nullptr;
    }
    aParts[kFH].cb = unsigned(cbFH);
    aParts[kStrings].pv = pszStrings;
    aParts[kStrings].cb = unsigned(cbStrings);

    bool fOk = __libc_back_fsInheritPack(&aParts[kFS].pv, &aParts[kFS].cb, &aParts[kFS2].pv, &aParts[kFS2].cb) == 0
               && __libc_back_signalInheritPack(&aParts[kSig].pv, &aParts[kSig].cb) == 0;
    if (fOk && pExtras) {
        // The signals the child starts at their default action are not ignored there.
        unsigned *pu = static_cast<unsigned *>(aParts[kSig].pv);
        pu[1] &= ~unsigned(pExtras->SigSetDefault.__bitmap[0]);
        pu[2] &= ~unsigned(pExtras->SigSetDefault.__bitmap[1]);
    }
    unsigned cb = kcbContainer;
    for (const Part &p : aParts)
        cb += align4(p.cb);
    __LIBC_PSPMINHERIT pInherit = fOk ? static_cast<__LIBC_PSPMINHERIT>(__libc_spmAlloc(cb)) : nullptr;
    if (!pInherit) {
        freeParts(aParts, kParts);
        __libc_fhInheritDone();
        *_errno() = ENOMEM;
        return nullptr;
    }
    char *pb = reinterpret_cast<char *>(pInherit) + kcbContainer;
    void *apvAt[kParts];
    for (unsigned i = 0; i < kParts; i++) {
        apvAt[i] = aParts[i].pv ? pb : nullptr;
        if (aParts[i].pv)
            __builtin_memcpy(pb, aParts[i].pv, aParts[i].cb);
        pb += align4(aParts[i].cb);
    }
    freeParts(aParts, kParts);
    pInherit->cb = kcbContainer;
    pInherit->pFHBundles = apvAt[kFH];
    pInherit->pFS = apvAt[kFS];
    pInherit->pFS2 = apvAt[kFS2];
    pInherit->pSig = apvAt[kSig];
    pInherit->pszStrings = static_cast<char *>(apvAt[kStrings]);
    return pInherit;
}

void packageDone()
{
    __libc_fhInheritDone();
}

}  // namespace spawn
