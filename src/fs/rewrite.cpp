// Path rewrite rules: a tree of path components with reference counts, so
// that a lookup walks the path once and the deepest directory rule wins.
//
// The tree keeps its own copy of each registered target: a rule added by two
// callers stays valid when the first one removes and frees its record, and a
// target buffer changed after registration (the Unix root after chroot)
// does not change the rule.
#include "fs.h"

#include <errno.h>
#include <stddef.h>
#include <string.h>

namespace {

// A registered target; the text of an allocated one follows the record.
struct prwTarget {
    // Length of the text without its terminator, for example 8 for "/dev/nul".
    unsigned    cchTo;
    const char *pszTo;
};

struct __libc_prw_directory_entry;

struct __libc_prw_directory {
    __libc_prw_directory_entry *pEntries;   // new entries go to the head
    const prwTarget            *pRule;      // the directory rule of exactly this directory
    unsigned                    cRefs;      // registrations passing through or ending here
    unsigned                    cRuleRefs;  // registrations of pRule
};

enum : uint8_t { kTypeFile = 1, kTypeDir = 2 };
// kEntryBuiltin marks records in static storage: freeEntry may empty and unlink them but must not
// hand them to _std_free. Case sensitivity belongs to the entry, so rules sharing an entry have to
// agree on it.
enum : uint8_t { kEntryCaseSensitive = 0x01, kEntryBuiltin = 0x02 };

// One named component inside a directory. Its name is matched by sameName, and fType tells which
// union member is valid, so check it before following u.pDir.
struct __libc_prw_directory_entry {
    __libc_prw_directory_entry *pNext;
    // Registrations whose path passes through or ends here; the entry is unlinked and freed when
    // this reaches zero. With rules for "/a" and "/a/b" registered once each, the entry "a" holds
    // 2.
    unsigned                    cRefs;
    union {
        const prwTarget      *pFile;
        __libc_prw_directory *pDir;
    } u;
    uint8_t fType;
    uint8_t fFlags;
    // Name length in one byte, which is why validate and __libc_PathRewrite refuse components
    // longer than 255.
    uint8_t cch;
    char    szName[1];                      // allocated with the name
};
// newEntry sizes its block from this offset, and BuiltinEntry continues the name straight after
// szName[0], so padding at the end of the record would break the built-in names.
static_assert(offsetof(__libc_prw_directory_entry, szName) + 1 == sizeof(__libc_prw_directory_entry),
              "the name's tail follows the record");

// The built-in content: "/dev/null" to "/dev/nul", "/dev/tty" to "/dev/con".
// A built-in entry's name runs on into achTail.
struct BuiltinEntry {
    __libc_prw_directory_entry e;
    char                       achTail[4];
};
// Fills a static record at compile time. A non-null pDir makes it a directory entry, otherwise it
// is a file entry for pFile. The name is split over the two arrays with its terminator: "null"
// puts 'n' in szName[0] and "ull" plus the zero in achTail, which is exactly full, so a built-in
// name can have at most four characters.
constexpr BuiltinEntry builtinEntry(const char *pszName, const prwTarget *pFile, __libc_prw_directory *pDir,
                                    unsigned cRefs, __libc_prw_directory_entry *pNext)
{
    BuiltinEntry b{};
    b.e.pNext = pNext;
    b.e.cRefs = cRefs;
    if (pDir)
        b.e.u.pDir = pDir;
    else
        b.e.u.pFile = pFile;
    b.e.fType = pDir ? kTypeDir : kTypeFile;
    b.e.fFlags = kEntryCaseSensitive | kEntryBuiltin;
    uint8_t cch = 0;
    while (pszName[cch])
        cch++;
    b.e.cch = cch;
    b.e.szName[0] = pszName[0];
    for (unsigned i = 1; i <= cch; i++)
        b.achTail[i - 1] = pszName[i];
    return b;
}

constexpr prwTarget gBltinRule_dev_null = {8, "/dev/nul"};
constexpr prwTarget gBltinRule_dev_tty = {8, "/dev/con"};
// These records are declared leaf first because each one needs the address of what it points to.
// constinit puts the whole tree in place before any dynamic initializer runs, so an early lookup
// already finds it.
constinit BuiltinEntry gBltinEntries_dev_tty = builtinEntry("tty", &gBltinRule_dev_tty, nullptr, 1, nullptr);
constinit BuiltinEntry gBltinEntries_dev_null =
    builtinEntry("null", &gBltinRule_dev_null, nullptr, 1, &gBltinEntries_dev_tty.e);
// The counts are written out by hand and must match the registrations below: "null" and "tty" make
// 2 here and in every directory and directory entry above. Adding a built-in rule means raising
// them along its whole path.
constinit __libc_prw_directory gBltinDir_dev = {&gBltinEntries_dev_null.e, nullptr, 2, 0};
constinit BuiltinEntry gBltinEntries_UnixRoot_dev = builtinEntry("dev", nullptr, &gBltinDir_dev, 2, nullptr);
constinit __libc_prw_directory gBltinDir_UnixRoot = {&gBltinEntries_UnixRoot_dev.e, nullptr, 2, 0};
// The empty name is the component before a leading separator: "/dev/null" splits into "", "dev"
// and "null". Absolute Unix paths therefore enter the tree here, while a path such as "c:/x"
// starts with the component "c:".
constinit BuiltinEntry gBltinEntries_Root = builtinEntry("", nullptr, &gBltinDir_UnixRoot, 2, nullptr);
constinit __libc_prw_directory gRootDir = {&gBltinEntries_Root.e, nullptr, 2, 0};

inline bool isSep(char ch)
{
    return ch == '/' || ch == '\\';
}

// The component at psz: its length up to the next separator or the end.
inline unsigned componentLength(const char *psz)
{
    unsigned cch = 0;
    while (psz[cch] && !isSep(psz[cch]))
        cch++;
    return cch;
}

// Lengths are compared first, so a prefix such as "nul" does not match "null", and pch needs no
// terminator after the component.
bool sameName(const __libc_prw_directory_entry *pEntry, const char *pch, unsigned cch)
{
    if (pEntry->cch != cch)
        return false;
    if (pEntry->fFlags & kEntryCaseSensitive)
        return memcmp(pEntry->szName, pch, cch) == 0;
    return memicmp(pEntry->szName, pch, cch) == 0;
}

__libc_prw_directory_entry *findEntry(const __libc_prw_directory *pDir, const char *pch, unsigned cch)
{
    for (__libc_prw_directory_entry *pEntry = pDir->pEntries; pEntry; pEntry = pEntry->pNext)
        if (sameName(pEntry, pch, cch))
            return pEntry;
    return nullptr;
}

// Returns null for a directory that exists just because other rules pass through it, as the
// built-in "dev" does. Callers use this to tell a registered path from a mere step on the way.
const prwTarget *registeredRule(const __libc_prw_directory_entry *pEntry)
{
    return pEntry->fType == kTypeFile ? pEntry->u.pFile : pEntry->u.pDir->pRule;
}

// The text is compared without regard to case, even for a rule whose path is case-sensitive.
bool sameTarget(const prwTarget *pTarget, const __LIBC_PATHREWRITE *pRule)
{
    return pTarget->cchTo == pRule->cchTo && memicmp(pTarget->pszTo, pRule->pszTo, pRule->cchTo) == 0;
}

uint8_t wantedType(const __LIBC_PATHREWRITE *pRule)
{
    return (pRule->fFlags & __LIBC_PRW_FILE) ? kTypeFile : kTypeDir;
}

// Walks the components of a rule's path: pfn(pch, cch, fLast) for each,
// stopping when it returns false.
template <typename Fn>
void forEachComponent(const __LIBC_PATHREWRITE *pRule, Fn &&fn)
{
    const char *psz = pRule->pszFrom;
    for (;;) {
        unsigned cch = componentLength(psz);
        // An empty path still yields one call, with an empty last component. Two separators in a
        // row also yield an empty component; they are not merged.
        bool fLast = !psz[cch];
        if (!fn(psz, cch, fLast) || fLast)
            return;
        psz += cch + 1;
    }
}

// Checks a record on its own and then against the current tree, without changing either. The walks
// in addOne and removeOne follow u.pDir without testing fType, so they depend on this having
// passed.
bool validate(const __LIBC_PATHREWRITE *pRule)
{
    // Exactly one of the two kinds must be set; neither or both is refused.
    unsigned fKind = pRule->fFlags & (__LIBC_PRW_FILE | __LIBC_PRW_DIRECTORY);
    if ((pRule->fFlags & ~0x13u) || (fKind != __LIBC_PRW_FILE && fKind != __LIBC_PRW_DIRECTORY))
        return false;
    if (!pRule->pszFrom || !pRule->pszTo)
        return false;
    // cchFrom may be 0, which names the Unix root. A trailing separator is refused because it
    // would add an empty last component and so a different entry: "/a/" would not be "/a".
    if (strlen(pRule->pszFrom) != pRule->cchFrom || (pRule->cchFrom && isSep(pRule->pszFrom[pRule->cchFrom - 1])))
        return false;
    unsigned cchTo = pRule->cchTo;
    if (!cchTo || strlen(pRule->pszTo) != cchTo)
        return false;
    // A target may end in a separator if it is a single character, such as "/", or a drive root of
    // three characters, such as "c:/". Otherwise it must not, since the lookup inserts the
    // separator itself.
    if (cchTo != 1 && !(cchTo == 3 && pRule->pszTo[1] == ':') && isSep(pRule->pszTo[cchTo - 1]))
        return false;

    bool fValid = true;
    forEachComponent(pRule, [&](const char *, unsigned cch, bool) { return fValid = cch <= 255; });
    if (!fValid)
        return false;

    bool fCase = pRule->fFlags & __LIBC_PRW_CASE_SENSITIVE;
    const __libc_prw_directory *pDir = &gRootDir;
    forEachComponent(pRule, [&](const char *pch, unsigned cch, bool fLast) {
        const __libc_prw_directory_entry *pEntry = findEntry(pDir, pch, cch);
        if (!pEntry)
            return false;                   // a new branch from here on
        // The flag is stored in the shared entry, so a rule with the other setting cannot use it.
        // While the built-in "" entry is linked, a rule that starts with a separator must
        // therefore be case-sensitive.
        if (bool(pEntry->fFlags & kEntryCaseSensitive) != fCase)
            return fValid = false;
        if (fLast) {
            if (pEntry->fType != wantedType(pRule))
                return fValid = false;
            const prwTarget *pTarget = registeredRule(pEntry);
            // Registering the same target again is allowed and is merely counted; a different
            // target for an occupied path is refused. A directory without a rule of its own
            // accepts any target.
            if (pTarget && !sameTarget(pTarget, pRule))
                fValid = false;
            return false;
        }
        if (pEntry->fType != kTypeDir)
            return fValid = false;
        pDir = pEntry->u.pDir;
        return true;
    });
    return fValid;
}

bool validateAll(const __LIBC_PATHREWRITE *paRules, unsigned cRules)
{
    if (!paRules && cRules)
        return false;
    for (unsigned i = 0; i < cRules; i++)
        if (!validate(&paRules[i]))
            return false;
    return true;
}

prwTarget *newTarget(const __LIBC_PATHREWRITE *pRule)
{
    // Record and text share one block, so a single free releases both. For "/dev/nul" that is the
    // record plus 9 bytes.
    prwTarget *pTarget = static_cast<prwTarget *>(_hmalloc(sizeof(prwTarget) + pRule->cchTo + 1));
    if (pTarget) {
        char *pszTo = reinterpret_cast<char *>(pTarget + 1);
        memcpy(pszTo, pRule->pszTo, pRule->cchTo);
        pszTo[pRule->cchTo] = '\0';
        pTarget->cchTo = pRule->cchTo;
        pTarget->pszTo = pszTo;
    }
    return pTarget;
}

void freeTarget(const prwTarget *pTarget)
{
    // Built-in targets are constants and are recognised by address. Null is accepted because a
    // directory may have no rule.
    if (pTarget && pTarget != &gBltinRule_dev_null && pTarget != &gBltinRule_dev_tty)
        _std_free(const_cast<prwTarget *>(pTarget));
}

// Releases an unlinked entry and everything below it; built-in records stay.
void freeEntry(__libc_prw_directory_entry *pEntry)
{
    bool fBuiltin = pEntry->fFlags & kEntryBuiltin;
    if (pEntry->fType == kTypeDir) {
        __libc_prw_directory *pDir = pEntry->u.pDir;
        for (__libc_prw_directory_entry *pChild = pDir->pEntries, *pNext; pChild; pChild = pNext) {
            // Taken before the call, since freeEntry may release the child that holds the link.
            pNext = pChild->pNext;
            freeEntry(pChild);
        }
        // A built-in directory record outlives this call, so it is left empty rather than pointing
        // at freed children.
        pDir->pEntries = nullptr;
        freeTarget(pDir->pRule);
        pDir->pRule = nullptr;
        pDir->cRuleRefs = 0;
        if (!fBuiltin)
            _std_free(pDir);
    } else if (!fBuiltin)
        freeTarget(pEntry->u.pFile);
    if (!fBuiltin)
        _std_free(pEntry);
}

void unlinkEntry(__libc_prw_directory *pDir, __libc_prw_directory_entry *pEntry)
{
    // Walks the links rather than the entries, so removing the head needs no special case.
    for (__libc_prw_directory_entry **pp = &pDir->pEntries; *pp; pp = &(*pp)->pNext)
        if (*pp == pEntry) {
            *pp = pEntry->pNext;
            pEntry->pNext = nullptr;
            return;
        }
}

__libc_prw_directory_entry *newEntry(const char *pch, unsigned cch, bool fCase, bool fDir)
{
    auto *pEntry = static_cast<__libc_prw_directory_entry *>(
        _hmalloc(offsetof(__libc_prw_directory_entry, szName) + cch + 1));
    if (!pEntry)
        return nullptr;
    pEntry->pNext = nullptr;
    // The count starts at zero and no target is set; addOne fills in both. A null return means
    // nothing was left allocated.
    pEntry->cRefs = 0;
    pEntry->u.pDir = nullptr;
    pEntry->fType = fDir ? kTypeDir : kTypeFile;
    pEntry->fFlags = fCase ? kEntryCaseSensitive : 0;
    pEntry->cch = uint8_t(cch);
    memcpy(pEntry->szName, pch, cch);
    pEntry->szName[cch] = '\0';
    if (fDir) {
        auto *pDir = static_cast<__libc_prw_directory *>(_hmalloc(sizeof(__libc_prw_directory)));
        if (!pDir) {
            _std_free(pEntry);
            return nullptr;
        }
        *pDir = {nullptr, nullptr, 0, 0};
        pEntry->u.pDir = pDir;
    }
    return pEntry;
}

// Adds one validated record.  Everything it needs is allocated before the
// tree changes, so running out of memory leaves the tree as it was.
bool addOne(const __LIBC_PATHREWRITE *pRule)
{
    bool fCase = pRule->fFlags & __LIBC_PRW_CASE_SENSITIVE;
    bool fDirRule = pRule->fFlags & __LIBC_PRW_DIRECTORY;

    // Find where the new branch starts and whether a target must be made.
    __libc_prw_directory *pDir = &gRootDir;
    // Start of the first component that is not in the tree yet, as a pointer into pszFrom; it
    // stays null when the whole path exists.
    const char *pchBranch = nullptr;
    bool fNeedTarget = false;
    forEachComponent(pRule, [&](const char *pch, unsigned cch, bool fLast) {
        __libc_prw_directory_entry *pEntry = findEntry(pDir, pch, cch);
        if (!pEntry) {
            pchBranch = pch;
            fNeedTarget = true;
            return false;
        }
        if (fLast) {
            // A target is needed here when the path exists merely as a step for other rules. If a
            // rule is already present, its target is kept and just the counts grow.
            fNeedTarget = !registeredRule(pEntry);
            return false;
        }
        pDir = pEntry->u.pDir;
        return true;
    });

    prwTarget *pTarget = nullptr;
    if (fNeedTarget && !(pTarget = newTarget(pRule)))
        return false;
    // The new branch, built apart and linked in one step below.
    __libc_prw_directory_entry *pBranch = nullptr, *pTip = nullptr;
    if (pchBranch) {
        const char *psz = pchBranch;
        for (;;) {
            unsigned cch = componentLength(psz);
            bool fLast = !psz[cch];
            // All components but the last must be directories; the last one follows the kind of
            // the rule.
            __libc_prw_directory_entry *pEntry = newEntry(psz, cch, fCase, !fLast || fDirRule);
            if (!pEntry) {
                // The unfinished branch is not linked to the tree and does not refer to pTarget
                // yet, so the two are released separately.
                if (pBranch)
                    freeEntry(pBranch);
                _std_free(pTarget);
                return false;
            }
            pEntry->cRefs = 1;
            if (pTip) {
                pTip->u.pDir->pEntries = pEntry;
                pTip->u.pDir->cRefs = 1;
            } else
                pBranch = pEntry;
            pTip = pEntry;
            if (fLast)
                break;
            psz += cch + 1;
        }
    }

    // Count the registration along the existing part, then hang the branch.
    pDir = &gRootDir;
    forEachComponent(pRule, [&](const char *pch, unsigned cch, bool fLast) {
        pDir->cRefs++;
        // Comparing addresses works because both walks run over the same pszFrom string. The
        // branch entries already carry a count of 1 for this registration, so the walk ends once
        // the branch is linked at the head of the list.
        if (pch == pchBranch) {
            pBranch->pNext = pDir->pEntries;
            pDir->pEntries = pBranch;
            return false;
        }
        __libc_prw_directory_entry *pEntry = findEntry(pDir, pch, cch);
        pEntry->cRefs++;
        if (!fLast)
            pDir = pEntry->u.pDir;
        return true;
    });

    // The registration itself at the last component.
    __libc_prw_directory_entry *pLast = pTip;
    // No branch was built, so the whole path exists and each findEntry here succeeds.
    if (!pLast) {
        pDir = &gRootDir;
        forEachComponent(pRule, [&](const char *pch, unsigned cch, bool fLast) {
            pLast = findEntry(pDir, pch, cch);
            if (!fLast)
                pDir = pLast->u.pDir;
            return true;
        });
    }
    if (!fDirRule) {
        if (!pLast->u.pFile)
            pLast->u.pFile = pTarget;
    } else {
        __libc_prw_directory *pRuleDir = pLast->u.pDir;
        // The directory counts its own rule once in cRefs, however often it is registered;
        // cRuleRefs holds the repetitions. Adding the same directory rule twice gives cRuleRefs 2
        // but raises cRefs for the rule by 1.
        if (!pRuleDir->pRule) {
            pRuleDir->pRule = pTarget;
            pRuleDir->cRefs++;
        }
        pRuleDir->cRuleRefs++;
    }
    return true;
}

// Removes one validated record; a record that is not registered where it
// names is left alone, so removing a rule never added cannot tear down the
// rules that pass through its path.
void removeOne(const __LIBC_PATHREWRITE *pRule)
{
    // Check the registration first.
    __libc_prw_directory *pDir = &gRootDir;
    bool fRegistered = false;
    forEachComponent(pRule, [&](const char *pch, unsigned cch, bool fLast) {
        __libc_prw_directory_entry *pEntry = findEntry(pDir, pch, cch);
        if (!pEntry)
            return false;
        if (fLast) {
            // The kind must match and a rule must be present: a directory that merely leads to
            // other rules does not count as registered.
            fRegistered = pEntry->fType == wantedType(pRule) && registeredRule(pEntry);
            return false;
        }
        pDir = pEntry->u.pDir;
        return true;
    });
    if (!fRegistered)
        return;

    pDir = &gRootDir;
    forEachComponent(pRule, [&](const char *pch, unsigned cch, bool fLast) {
        if (pDir->cRefs)
            pDir->cRefs--;
        __libc_prw_directory_entry *pEntry = findEntry(pDir, pch, cch);
        if (pEntry->cRefs)
            pEntry->cRefs--;
        // No registration uses this entry any more, so everything below it goes too and the deeper
        // counts need no update. It has to be unlinked first, while its pNext is still readable.
        if (!pEntry->cRefs) {
            unlinkEntry(pDir, pEntry);
            freeEntry(pEntry);
            return false;
        }
        if (fLast) {
            // The directory stays for the rules below it; its own rule goes
            // with its last registration.
            if (pEntry->fType == kTypeDir) {
                __libc_prw_directory *pRuleDir = pEntry->u.pDir;
                // Reached when other registrations still hold the entry. With "/a" and "/a/b"
                // registered once each, removing "/a" drops the entry from 2 to 1 and cRuleRefs
                // from 1 to 0: the target is freed, and "/a/b" keeps working.
                if (pRuleDir->cRuleRefs && !--pRuleDir->cRuleRefs) {
                    freeTarget(pRuleDir->pRule);
                    pRuleDir->pRule = nullptr;
                    if (pRuleDir->cRefs)
                        pRuleDir->cRefs--;
                }
            }
            return false;
        }
        pDir = pEntry->u.pDir;
        return true;
    });
}

// A rule ends in an entry of that name in the directory or below it.
bool namedWithin(const __libc_prw_directory *pDir, const char *pszName, unsigned cch)
{
    for (const __libc_prw_directory_entry *pEntry = pDir->pEntries; pEntry; pEntry = pEntry->pNext) {
        if (registeredRule(pEntry) && sameName(pEntry, pszName, cch))
            return true;
        if (pEntry->fType == kTypeDir && namedWithin(pEntry->u.pDir, pszName, cch))
            return true;
    }
    return false;
}

}  // namespace

bool fs::rewriteNamed(const char *pszName)
{
    // Only the first component of pszName is compared; text after a separator is ignored.
    return namedWithin(&gRootDir, pszName, componentLength(pszName));
}

extern "C" {

int __libc_PathRewriteAdd(const __LIBC_PATHREWRITE *paRules, unsigned cRules)
{
    // The whole array is checked before the first change, so an invalid record leaves the tree
    // untouched.
    if (!validateAll(paRules, cRules)) {
        errno = EINVAL;
        return -1;
    }
    for (unsigned i = 0; i < cRules; i++)
        if (!addOne(&paRules[i])) {
            errno = ENOMEM;
            return -1;
        }
    return 0;
}

int __libc_PathRewriteRemove(const __LIBC_PATHREWRITE *paRules, unsigned cRules)
{
    // The same check as for adding, so a record whose target differs from the registered one fails
    // with EINVAL. A valid record that is simply not registered is skipped by removeOne, and the
    // call still returns 0.
    if (!validateAll(paRules, cRules)) {
        errno = EINVAL;
        return -1;
    }
    for (unsigned i = 0; i < cRules; i++)
        removeOne(&paRules[i]);
    return 0;
}

// Returns the buffer size for the rewritten path including the terminator, 0 when no rule applies,
// or -1 with errno set. With a null pszBuf it only computes the size, so a caller can ask first
// and allocate afterwards. "/dev/null" gives 9 for "/dev/nul".
int __libc_PathRewrite(const char *pszPath, char *pszBuf, unsigned cbBuf)
{
    if (!pszPath || !*pszPath) {
        errno = EINVAL;
        return -1;
    }
    const __libc_prw_directory *pDir = &gRootDir;
    const prwTarget *pCandidate = nullptr;
    const char *pszRemainder = nullptr;
    const prwTarget *pExact = nullptr;
    const char *psz = pszPath;
    for (;;) {
        unsigned cch = componentLength(psz);
        if (cch > 255) {
            errno = ENAMETOOLONG;
            return -1;
        }
        bool fLast = !psz[cch];
        const __libc_prw_directory_entry *pEntry = pDir->pEntries;
        for (; pEntry; pEntry = pEntry->pNext)
            if ((fLast || pEntry->fType == kTypeDir) && sameName(pEntry, psz, cch))
                break;
        if (!pEntry)
            break;
        if (fLast) {
            // May be null for a directory without its own rule; the result then falls back to the
            // deepest directory rule passed on the way.
            pExact = registeredRule(pEntry);
            break;
        }
        pDir = pEntry->u.pDir;
        // Each deeper rule replaces the one found before, which is how the deepest wins. The
        // remainder starts after the separator, so for "/" under a root rule it is the empty
        // string.
        if (pDir->pRule) {
            pCandidate = pDir->pRule;
            pszRemainder = psz + cch + 1;
        }
        psz += cch + 1;
    }

    unsigned cb;
    if (pExact) {
        cb = pExact->cchTo + 1;
        if (pszBuf) {
            if (cb > cbBuf) {
                errno = ERANGE;
                return -1;
            }
            memcpy(pszBuf, pExact->pszTo, cb);
        }
        return int(cb);
    }
    if (!pCandidate)
        return 0;
    unsigned cchRemainder = strlen(pszRemainder);
    cb = cchRemainder + pCandidate->cchTo + 2;
    if (pszBuf) {
        if (cb > cbBuf) {
            errno = ERANGE;
            return -1;
        }
        unsigned cchTo = pCandidate->cchTo;
        memcpy(pszBuf, pCandidate->pszTo, cchTo);
        // Reading the last character needs a non-empty target, which validate ensures by refusing
        // cchTo of 0.
        if (!isSep(pCandidate->pszTo[cchTo - 1]))
            pszBuf[cchTo++] = '\\';
        // The remainder is copied as it stands, with its own separators and its terminator.
        memcpy(pszBuf + cchTo, pszRemainder, cchRemainder + 1);
    }
    return int(cb);
}

}  // extern "C"
