// EA descriptors: the FEA2 list in memory, its index, and the edits.
// Every change rebuilds the index in buffer order.
#include "ea.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace ea {

// Walks the next offsets and returns the number of entries, or -1 if an entry, its name's
// terminator or a link does not fit in cbList. Callers rely on this before they follow offsets
// unchecked. A list too short for any entry counts as empty, not as malformed.
int fea2Count(const unsigned char *pbList, unsigned cbList)
{
    if (cbList < 5)
        return 0;
    int c = 0;
    for (unsigned off = 4;;) {
        // An entry needs at least 9 bytes: 8 of fixed fields and the NUL of an empty name.
        if (cbList - off < 9)
            return -1;
        const FEA2 *pFea = reinterpret_cast<const FEA2 *>(pbList + off);
        unsigned cbEntry = 9 + pFea->cbName + pFea->cbValue;
        if (cbEntry > cbList - off || pFea->szName[pFea->cbName])
            return -1;
        c++;
        if (!pFea->oNextEntryOffset)
            return c;
        // The next entry must start behind this one and inside the list. This rules out overlaps,
        // and since off grows each time, the walk must end.
        if (pFea->oNextEntryOffset < cbEntry || pFea->oNextEntryOffset >= cbList - off)
            return -1;
        off += pFea->oNextEntryOffset;
    }
}

}  // namespace ea

using namespace ea;

namespace {

// Entries are numbered from 1, while the index array starts at 0.
bool validIndex(_ead ead, int i)
{
    if (i >= 1 && i <= ead->count)
        return true;
    errno = EINVAL;
    return false;
}

// Names and values that the entry's 8-bit and 16-bit fields cannot hold
// are refused.
bool validValue(int cbValue)
{
    // The sign is tested first, because a negative size would become a huge unsigned one.
    if (cbValue >= 0 && unsigned(cbValue) <= kcbValueMax)
        return true;
    errno = EINVAL;
    return false;
}

bool validEA(const char *pszName, int cbValue)
{
    if (strlen(pszName) <= kcchNameMax)
        return validValue(cbValue);
    errno = EINVAL;
    return false;
}

// The last entry of the buffer (count must not be 0).
PFEA2 lastEntry(_ead ead)
{
    PFEA2 pFea = ead->buffer->list;
    while (pFea->oNextEntryOffset)
        pFea = (PFEA2)((unsigned char *)pFea + pFea->oNextEntryOffset);
    return pFea;
}

// What an entry takes up to the next one (its padded size for the last).
unsigned extentOf(const FEA2 *pFea)
{
    // In a list taken from a caller the offset may span more than the padded size, so the offset
    // wins where there is one.
    return pFea->oNextEntryOffset ? pFea->oNextEntryOffset : fea2Size(pFea->cbName, pFea->cbValue);
}

// qsort passes pointers to the index slots, hence the double indirection.
int compareNames(const void *pv1, const void *pv2)
{
    return strcmp((*(const PFEA2 *)pv1)->szName, (*(const PFEA2 *)pv2)->szName);
}

}  // namespace

extern "C" {

// All fields start as zero; the buffer and the index are allocated when first needed.
_ead _ead_create(void)
{
    _ead ead = (_ead)calloc(1, sizeof(struct _ead_data));
    if (!ead)
        errno = ENOMEM;
    return ead;
}

void _ead_destroy(_ead ead)
{
    free(ead->buffer);
    free(ead->index);
    free(ead);
}

// The memory is kept for reuse; only the counters and the list length are reset.
void _ead_clear(_ead ead)
{
    ead->count = 0;
    ead->total_value_size = 0;
    ead->total_name_len = 0;
    if (ead->buffer)
        ead->buffer->cbList = 4;
}

int _ead_count(_ead ead)
{
    return ead->count;
}

// Index 0 returns the stored total instead of an entry's size.
int _ead_value_size(_ead ead, int i)
{
    if (i == 0)
        return ead->total_value_size;
    return validIndex(ead, i) ? ead->index[i - 1]->cbValue : -1;
}

int _ead_name_len(_ead ead, int i)
{
    if (i == 0)
        return ead->total_name_len;
    return validIndex(ead, i) ? ead->index[i - 1]->cbName : -1;
}

const char *_ead_get_name(_ead ead, int i)
{
    return validIndex(ead, i) ? ead->index[i - 1]->szName : nullptr;
}

const void *_ead_get_value(_ead ead, int i)
{
    return validIndex(ead, i) ? valueOf(ead->index[i - 1]) : nullptr;
}

int _ead_get_flags(_ead ead, int i)
{
    return validIndex(ead, i) ? ead->index[i - 1]->fEA : -1;
}

// Names are compared case-sensitively. The result is the 1-based number, valid until the index is
// reordered or rebuilt.
int _ead_find(_ead ead, const char *pszName)
{
    for (int i = 0; i < ead->count; i++)
        if (!strcmp(ead->index[i]->szName, pszName))
            return i + 1;
    errno = ENOENT;
    return -1;
}

// Grows the buffer, never shrinks it. The block may move, which leaves the index and any entry
// pointers stale: callers keep offsets across this call and finish with _ead_make_index.
int _ead_size_buffer(_ead ead, int cbNew)
{
    if (cbNew <= ead->buffer_size)
        return 0;
    PFEA2LIST pNew = (PFEA2LIST)realloc(ead->buffer, cbNew);
    if (!pNew) {
        // The old block stays allocated and owned by the descriptor. A size of 0 makes the next
        // request go through realloc again.
        ead->buffer_size = 0;
        ead->count = 0;
        errno = ENOMEM;
        return -1;
    }
    // A fresh block has undefined contents, so it is made an empty list.
    if (!ead->buffer)
        pNew->cbList = 4;
    ead->buffer = pNew;
    ead->buffer_size = cbNew;
    return 0;
}

// Points the first cNew index slots at the entries in buffer order, which discards any sorting.
// The buffer must already hold that many linked entries. On success the caller sets count; a
// failure sets it to 0.
int _ead_make_index(_ead ead, int cNew)
{
    if (cNew > ead->max_count) {
        PFEA2 *papNew = (PFEA2 *)realloc(ead->index, cNew * sizeof(PFEA2));
        if (!papNew) {
            ead->max_count = 0;
            ead->count = 0;
            errno = ENOMEM;
            return -1;
        }
        ead->index = papNew;
        ead->max_count = cNew;
    }
    // With no entries the buffer may still be NULL.
    PFEA2 pFea = cNew ? ead->buffer->list : nullptr;
    for (int i = 0; i < cNew; i++) {
        ead->index[i] = pFea;
        pFea = (PFEA2)((unsigned char *)pFea + pFea->oNextEntryOffset);
    }
    return 0;
}

// Rewrites an entry in place and shifts those behind it. For an entry at 28 taking 32 bytes in a
// list of 84, the tail is 84 - 28 - 32 = 24 bytes; a new size of 40 gives a list of 28 + 40 + 24 =
// 92.
int _ead_replace(_ead ead, int i, int fFlags, const void *pvValue, int cbValue)
{
    if (!validIndex(ead, i) || !validValue(cbValue))
        return -1;
    PFEA2 pFea = ead->index[i - 1];
    unsigned off = offsetOf(ead->buffer, pFea);
    bool fLast = !pFea->oNextEntryOffset;
    unsigned cbOld = extentOf(pFea);
    unsigned cbNew = fea2Size(pFea->cbName, unsigned(cbValue));
    unsigned cbList = ead->buffer->cbList;
    unsigned cbTail = fLast ? 0 : cbList - off - cbOld;
    if (cbNew > cbOld && _ead_size_buffer(ead, int(off + cbNew + cbTail)))
        return -1;
    // The buffer may have moved, so the entry is located again by its offset.
    pFea = entryAt(ead->buffer, off);
    if (cbTail && cbNew != cbOld)
        memmove(bytes(ead->buffer) + off + cbNew, bytes(ead->buffer) + off + cbOld, cbTail);
    pFea->fEA = BYTE(fFlags);
    pFea->cbValue = USHORT(cbValue);
    pFea->oNextEntryOffset = fLast ? 0 : cbNew;
    ead->buffer->cbList = off + cbNew + cbTail;
    unsigned char *pbValue = valueOf(pFea);
    memmove(pbValue, pvValue, unsigned(cbValue));
    // Clears the padding between the value's end and the next entry, where old bytes could remain.
    memset(pbValue + cbValue, 0, cbNew - (pbValue + cbValue - (unsigned char *)pFea));
    return _ead_make_index(ead, ead->count);
}

// An existing name is replaced, a new one appended. Returns the entry's number or -1.
int _ead_add(_ead ead, const char *pszName, int fFlags, const void *pvValue, int cbValue)
{
    if (!validEA(pszName, cbValue))
        return -1;
    for (int i = 0; i < ead->count; i++)
        if (!strcmp(ead->index[i]->szName, pszName))
            return _ead_replace(ead, i + 1, fFlags, pvValue, cbValue) ? -1 : i + 1;
    unsigned cchName = unsigned(strlen(pszName));
    unsigned cbEntry = fea2Size(cchName, unsigned(cbValue));
    // Entries start at offset 4, behind cbList, so an offLast of 0 can mean that there is no last
    // entry.
    unsigned offLast = 0, off = 4;
    if (ead->count) {
        PFEA2 pLast = lastEntry(ead);
        offLast = offsetOf(ead->buffer, pLast);
        off = offLast + fea2Size(pLast->cbName, pLast->cbValue);
    }
    if (_ead_size_buffer(ead, int(off + cbEntry)))
        return -1;
    // The former last entry had no next offset; it now gets the distance to the new one.
    if (offLast)
        entryAt(ead->buffer, offLast)->oNextEntryOffset = off - offLast;
    PFEA2 pFea = entryAt(ead->buffer, off);
    memset(pFea, 0, cbEntry);
    pFea->fEA = BYTE(fFlags);
    pFea->cbName = BYTE(cchName);
    pFea->cbValue = USHORT(cbValue);
    memcpy(pFea->szName, pszName, cchName + 1);
    memcpy(valueOf(pFea), pvValue, unsigned(cbValue));
    ead->buffer->cbList = off + cbEntry;
    if (_ead_make_index(ead, ead->count + 1))
        return -1;
    // The new entry is last in buffer order, so its number equals the new count.
    return ++ead->count;
}

int _ead_delete(_ead ead, int i)
{
    if (!validIndex(ead, i))
        return -1;
    PFEA2 pFea = ead->index[i - 1];
    unsigned off = offsetOf(ead->buffer, pFea);
    unsigned cbList = ead->buffer->cbList;
    if (pFea->oNextEntryOffset) {
        unsigned cbOld = pFea->oNextEntryOffset;
        // The follower moves to the deleted entry's offset, so the link of the entry in front
        // stays right. With entries at 4, 28 and 60 in a list of 84, deleting the second moves 24
        // bytes and leaves a length of 52.
        memmove(pFea, (unsigned char *)pFea + cbOld, cbList - off - cbOld);
        ead->buffer->cbList = cbList - cbOld;
    } else {
        ead->buffer->cbList = off;
        // The entry in front becomes the last.
        for (int k = 0; k < ead->count; k++) {
            // The index may be sorted, so the neighbour is found by its offset and link, not by
            // its number.
            PFEA2 p = ead->index[k];
            if (p != pFea && offsetOf(ead->buffer, p) + p->oNextEntryOffset == off)
                p->oNextEntryOffset = 0;
        }
    }
    if (_ead_make_index(ead, ead->count - 1))
        return -1;
    ead->count--;
    if (!ead->count)
        ead->buffer->cbList = 4;
    return 0;
}

int _ead_copy(_ead dst, _ead src, int i)
{
    if (i < 0 || i > src->count) {
        errno = EINVAL;
        return -1;
    }
    // Number 0 copies all entries; for an empty source the range is 1 to 0 and the loop does not
    // run. Entries copied before a failure are not taken back.
    int iFirst = i ? i : 1, iLast = i ? i : src->count;
    for (int k = iFirst; k <= iLast; k++) {
        PFEA2 pFea = src->index[k - 1];
        if (_ead_add(dst, pFea->szName, pFea->fEA, valueOf(pFea), pFea->cbValue) < 0)
            return -1;
    }
    return 0;
}

// Only the index is ordered; the buffer keeps its order. The next edit rebuilds the index and
// undoes the sort.
void _ead_sort(_ead ead)
{
    if (ead->count >= 2)
        qsort(ead->index, ead->count, sizeof(PFEA2), compareNames);
}

// The pointer leads into the descriptor's own buffer: it must not be freed, and an edit may
// invalidate it.
const void *_ead_get_fea2list(_ead ead)
{
    return ead->count ? ead->buffer : nullptr;
}

int _ead_fea2list_size(_ead ead)
{
    return ead->count ? int(ead->buffer->cbList) : 0;
}

int _ead_use_fea2list(_ead ead, const void *pvList)
{
    // Set first, so that every failure below leaves the descriptor without entries.
    ead->count = 0;
    const unsigned char *pbList = (const unsigned char *)pvList;
    unsigned cbList = ((const FEA2LIST *)pvList)->cbList;
    int c = fea2Count(pbList, cbList);
    if (c < 0) {
        errno = EINVAL;
        return -1;
    }
    // The buffer must hold at least the 4-byte length field, even if the given length is smaller.
    if (_ead_size_buffer(ead, int(cbList < 4 ? 4 : cbList)))
        return -1;
    memcpy(ead->buffer, pbList, cbList < 4 ? 4 : cbList);
    if (!c)
        ead->buffer->cbList = 4;
    if (_ead_make_index(ead, c))
        return -1;
    ead->count = c;
    return 0;
}

}  // extern "C"
