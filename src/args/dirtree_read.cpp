// Reading a directory, or a whole tree, into memory.
#include "args.h"
#include "find.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/dirtree.h>
#include <time.h>

namespace {

// Builds a linked list of nodes for a directory and, with _DT_TREE, hangs each subdirectory's list
// on its node. _dt_read prepares one ReadData, and readLevel searches a level, then calls itself
// for the directories found. All levels share the path buffer and the find record, so a level's
// searches must be finished before it descends. Failures travel up as false with the reason in
// errno, and _dt_read then frees the partial tree.
constexpr size_t kcchDirMax = 260;

// The state of one _dt_read.
struct ReadData {
    // Overwritten by each entry found; addNode copies what it needs before the search goes on.
    struct _find find;
    char         szPath[262];   // the directory being read, with "/", then the current mask
    const char  *pszMask;
    unsigned     fFlags;
    int          fAttr;
    bool         fDirPass;      // directories come from a second search
};

bool isDotName(const char *pszName)
{
    return pszName[0] == '.' && (!pszName[1] || (pszName[1] == '.' && !pszName[2]));
}

// Puts psz (and then pszTail) at position cch of the path: false with
// ENAMETOOLONG when the path's buffer cannot hold them.
bool putPath(ReadData &rd, size_t cch, const char *psz, const char *pszTail = "")
{
    size_t cch1 = strlen(psz), cch2 = strlen(pszTail);
    // One byte is kept for the NUL, so the longest path held is 261 characters.
    if (cch + cch1 + cch2 >= sizeof(rd.szPath)) {
        errno = ENAMETOOLONG;
        return false;
    }
    memcpy(rd.szPath + cch, psz, cch1);
    memcpy(rd.szPath + cch + cch1, pszTail, cch2 + 1);
    return true;
}

// Unpacks the packed local time of a directory entry and turns it into GMT. Seconds are stored
// halved: a time of 0x6C2F is 13:33:30. Years count from 1980, hence the 80 for tm_year, which
// counts from 1900.
time_t fatTime(unsigned uTime, unsigned uDate)
{
    struct tm tm;
    memset(&tm, 0, sizeof(tm));
    tm.tm_sec = int(2 * (uTime & 31));
    tm.tm_min = int((uTime >> 5) & 63);
    tm.tm_hour = int(uTime >> 11);
    tm.tm_mday = int(uDate & 31);
    tm.tm_mon = int(((uDate >> 5) & 15)) - 1;
    tm.tm_year = int(uDate >> 9) + 80;
    tm.tm_isdst = -1;
    long t = _mktime(&tm);
    _loc2gmt(&t, -1);
    return t;
}

// Appends a node for the entry found; false with ENOMEM.
bool addNode(ReadData &rd, struct _dt_node **&ppTail)
{
    struct _dt_node *pNode = (struct _dt_node *)calloc(1, sizeof(*pNode));
    char *pszName = pNode ? strdup(rd.find.szName) : nullptr;
    if (!pszName) {
        free(pNode);
        errno = ENOMEM;
        return false;
    }
    pNode->name = _fnlwr2(pszName, rd.szPath);
    pNode->size = rd.find.cbFile;
    pNode->attr = rd.find.attr;
    pNode->mtime = fatTime(rd.find.time, rd.find.date);
    *ppTail = pNode;
    // The tail pointer is the caller's own, passed by reference, so a second search appends behind
    // the first one's nodes.
    ppTail = &pNode->next;
    return true;
}

// One search of the level; fDirsOnly keeps directories, else with the
// second pass they are left out.  It must end with ENOENT.
bool searchLevel(ReadData &rd, size_t cchPath, const char *pszMask, int fAttr, bool fDirsOnly,
                 struct _dt_node **&ppTail)
{
    if (!putPath(rd, cchPath, pszMask))
        return false;
    if (!__findfirst(rd.szPath, fAttr, &rd.find)) {
        do {
            bool fDir = (rd.find.attr & 0x10) != 0;
            // With a mask such as "*.c" the first search drops directories and the second, over
            // "*.*", keeps nothing else. No directory is then listed twice, nor missed because its
            // name does not match the mask.
            if (fDirsOnly ? !fDir : rd.fDirPass && fDir)
                continue;
            if ((rd.fFlags & _DT_NOCPDIR) && isDotName(rd.find.szName))
                continue;
            // The name is lowered against the directory alone.
            rd.szPath[cchPath] = '\0';
            bool fOk = addNode(rd, ppTail);
            // Puts back the mask that the cut removed; it fitted before at the same position, so
            // it fits again.
            putPath(rd, cchPath, pszMask);
            if (!fOk)
                return false;
        } while (!__findnext(&rd.find));
    }
    return errno == ENOENT;
}

// Reads one level whose directory occupies the first cchPath characters of the path. On failure
// the nodes made so far stay linked to *ppList for the caller to free.
bool readLevel(ReadData &rd, size_t cchPath, struct _dt_node **ppList)
{
    *ppList = nullptr;
    struct _dt_node **ppTail = ppList;
    if (!searchLevel(rd, cchPath, rd.pszMask, rd.fAttr, false, ppTail))
        return false;
    if (rd.fDirPass && !searchLevel(rd, cchPath, "*.*", 0x16, true, ppTail))
        return false;
    // From "src/" with cchPath 4, the entry "args" puts "args/" at 4 and descends with 9. Deeper
    // levels write only behind their own prefix, so this level's part survives for the next
    // sibling. Skipping "." and ".." keeps the recursion from running in circles.
    if (rd.fFlags & _DT_TREE)
        for (struct _dt_node *pNode = *ppList; pNode; pNode = pNode->next)
            if ((pNode->attr & 0x10) && !isDotName(pNode->name))
                if (!putPath(rd, cchPath, pNode->name, "/")
                    || !readLevel(rd, cchPath + strlen(pNode->name) + 1, &pNode->sub))
                    return false;
    return true;
}

// Recurses into subdirectories but loops over siblings, so the stack depth follows the nesting of
// the tree and not the number of entries.
void freeList(struct _dt_node *pNode)
{
    while (pNode) {
        struct _dt_node *pNext = pNode->next;
        freeList(pNode->sub);
        free(pNode->name);
        free(pNode);
        pNode = pNext;
    }
}

}  // namespace

extern "C" {

struct _dt_tree *_dt_read(const char *pszDir, const char *pszMask, unsigned fFlags)
{
    // The time zone has to be set up before fatTime converts local times.
    if (!_tzset_flag)
        _std_tzset();
    size_t cchDir = strlen(pszDir);
    // 260 characters, an added "/" and the NUL fill szPath exactly, so the copy and the separator
    // below cannot overflow.
    if (cchDir > kcchDirMax) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    ReadData *pRd = (ReadData *)malloc(sizeof(ReadData));
    if (!pRd) {
        errno = ENOMEM;
        return nullptr;
    }
    pRd->pszMask = pszMask;
    pRd->fFlags = fFlags;
    pRd->fDirPass = strcmp(pszMask, "*.*") && strcmp(pszMask, "*");
    pRd->fAttr = pRd->fDirPass ? 6 : 0x16;
    memcpy(pRd->szPath, pszDir, cchDir + 1);
    // An empty directory name gets no "/", which would turn it into the root.
    if (cchDir && !_trslash(pszDir, cchDir, 0)) {
        putPath(*pRd, cchDir, "/");
        cchDir++;
    }
    struct _dt_tree *pTree = (struct _dt_tree *)calloc(1, sizeof(*pTree));
    if (!pTree) {
        free(pRd);
        errno = ENOMEM;
        return nullptr;
    }
    // A search that succeeds still leaves ENOENT in errno, so the caller's value is saved here and
    // put back on success.
    int iErrNo = errno;
    if (!readLevel(*pRd, cchDir, &pTree->tree)) {
        iErrNo = errno;
        // The error is saved first, as freeing the tree might change errno.
        _dt_free(pTree);
        pTree = nullptr;
    }
    errno = iErrNo;
    free(pRd);
    return pTree;
}

void _dt_free(struct _dt_tree *pTree)
{
    if (!pTree)
        return;
    free(pTree->strings);
    freeList(pTree->tree);
    free(pTree);
}

}  // extern "C"
