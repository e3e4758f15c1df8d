// Loading a catalogue file: read whole, every table and string checked
// against the file before use, system-dependent strings expanded into a
// hash table of their own; and the catalogue's conversion to the output
// character set.
#include "gettext_impl.h"
#include "libc.h"
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FileView {
    const char *pch;
    size_t cb;
    bool fSwap;

    nls_uint32 word(size_t off) const
    {
        nls_uint32 u;
        memcpy(&u, pch + off, sizeof(u));
        return fSwap ? __builtin_bswap32(u) : u;
    }
    // A table of c entries of cbEntry bytes at off lies inside the file.
    bool holds(size_t off, size_t c, size_t cbEntry) const
    {
        return off <= cb && c <= (cb - off) / cbEntry;
    }
    // Every {length, offset} pair of a string table names a
    // NUL-terminated string inside the file.
    bool stringsOk(size_t offTab, nls_uint32 c) const
    {
        if (!holds(offTab, c, 8))
            return false;
        for (nls_uint32 i = 0; i < c; i++) {
            nls_uint32 cch = word(offTab + 8 * i), off = word(offTab + 8 * i + 4);
            if (off >= cb || cch >= cb - off || pch[off + cch])
                return false;
        }
        return true;
    }
};

// The value of a system-dependent segment, null for a name that has none.
const char *segmentValue(const char *pszName)
{
    if (!strcmp(pszName, "I"))
        return "";
    if (strncmp(pszName, "PRI", 3) || !strchr("dioxXu", pszName[3]) || !pszName[3])
        return nullptr;
    static const char s_aszWidths[] =
        "8\0" "16\0" "32\0" "LEAST8\0" "LEAST16\0" "LEAST32\0" "FAST8\0" "FAST16\0" "FAST32\0";
    static const char s_aszLongLong[] = "64\0" "LEAST64\0" "FAST64\0" "MAX\0";
    const char *pszWidth = pszName + 4;
    // Values live as long as the program: the letter alone or after "ll" or "l".
    static const char s_szLetters[] = "d\0i\0o\0x\0X\0u";
    static const char s_szLL[] = "lld\0lli\0llo\0llx\0llX\0llu";
    static const char s_szL[] = "ld\0li\0lo\0lx\0lX\0lu";
    size_t iLetter = size_t(strchr("dioxXu", pszName[3]) - "dioxXu");
    for (const char *p = s_aszWidths; *p; p += strlen(p) + 1)
        if (!strcmp(p, pszWidth))
            return s_szLetters + 2 * iLetter;
    for (const char *p = s_aszLongLong; *p; p += strlen(p) + 1)
        if (!strcmp(p, pszWidth))
            return s_szLL + 4 * iLetter;
    if (!strcmp(pszWidth, "PTR"))
        return s_szL + 3 * iLetter;
    return nullptr;
}

// One system-dependent string record at off: its expanded length (with
// the terminator) into cbOut, or -1 when the record is damaged, 0 when a
// segment it uses has no value, 1 when it can be expanded.
int measureSysdep(const FileView &f, size_t off, nls_uint32 cSegs, const char *const *papszValues, size_t &cbOut)
{
    if (!f.holds(off, 1, 4))
        return -1;
    size_t offConst = f.word(off), cbConst = 0;
    cbOut = 0;
    int rc = 1;
    for (size_t offPair = off + 4;; offPair += 8) {
        if (!f.holds(offPair, 1, 8))
            return -1;
        nls_uint32 cbSeg = f.word(offPair), iRef = f.word(offPair + 4);
        if (offConst > f.cb || cbSeg > f.cb - offConst - cbConst)
            return -1;
        cbConst += cbSeg;
        cbOut += cbSeg;
        if (iRef == kSegEnd)
            break;
        if (iRef >= cSegs)
            return -1;
        if (!papszValues[iRef])
            rc = 0;
        else
            cbOut += strlen(papszValues[iRef]);
    }
    // The constant pieces end with the string's terminator.
    if (!cbConst || f.pch[offConst + cbConst - 1])
        return -1;
    return rc;
}

char *expandSysdep(const FileView &f, size_t off, const char *const *papszValues, char *pchOut)
{
    const char *pchConst = f.pch + f.word(off);
    for (size_t offPair = off + 4;; offPair += 8) {
        nls_uint32 cbSeg = f.word(offPair), iRef = f.word(offPair + 4);
        memcpy(pchOut, pchConst, cbSeg);
        pchOut += cbSeg;
        pchConst += cbSeg;
        if (iRef == kSegEnd)
            return pchOut;
        pchOut = stpcpy(pchOut, papszValues[iRef]);
    }
}

// Enters string number uValue - 1 under the hash of psz; false when the
// table has no free slot on its probe sequence.
bool hashInsert(nls_uint32 *pauTab, nls_uint32 cSize, const char *psz, nls_uint32 uValue)
{
    nls_uint32 h = (nls_uint32)__libc_hash_string(psz);
    nls_uint32 idx = h % cSize, incr = 1 + h % (cSize - 2);
    for (nls_uint32 cProbes = 0; cProbes < cSize; cProbes++) {
        if (!pauTab[idx]) {
            pauTab[idx] = uValue;
            return true;
        }
        idx = idx >= cSize - incr ? idx - (cSize - incr) : idx + incr;
    }
    return false;
}

// Expands the system-dependent strings whose segments all have values:
// one block holding the hash table (in our byte order, the expanded
// identifiers entered into it), both descriptor tables and the texts.
bool loadSysdep(const FileView &f, loaded_domain &d)
{
    nls_uint32 cSegs = f.word(4 * moNSysdepSegments), offSegs = f.word(4 * moSysdepSegmentsTab);
    nls_uint32 cStrings = f.word(4 * moNSysdepStrings);
    nls_uint32 offOrig = f.word(4 * moOrigSysdepTab), offTrans = f.word(4 * moTransSysdepTab);
    if (!f.holds(offSegs, cSegs, 8) || !f.holds(offOrig, cStrings, 4) || !f.holds(offTrans, cStrings, 4))
        return false;
    const char **papszValues = static_cast<const char **>(_std_malloc((cSegs + 1) * sizeof(char *)));
    if (!papszValues)
        return false;
    bool fOk = true;
    for (nls_uint32 i = 0; i < cSegs && fOk; i++) {
        nls_uint32 cb = f.word(offSegs + 8 * i), off = f.word(offSegs + 8 * i + 4);
        fOk = cb >= 2 && off < f.cb && cb <= f.cb - off && !f.pch[off + cb - 1] && f.pch[off];
        if (fOk)
            papszValues[i] = segmentValue(f.pch + off);
    }
    // First the sizes, and every record checked.
    size_t cKept = 0, cbTexts = 0;
    for (nls_uint32 i = 0; i < cStrings && fOk; i++) {
        size_t cbO = 0, cbT = 0;
        int rcO = measureSysdep(f, f.word(offOrig + 4 * i), cSegs, papszValues, cbO);
        int rcT = measureSysdep(f, f.word(offTrans + 4 * i), cSegs, papszValues, cbT);
        fOk = rcO >= 0 && rcT >= 0;
        if (fOk && rcO && rcT) {
            cKept++;
            cbTexts += cbO + cbT;
        }
    }
    size_t cbBlock = d.hash_size * sizeof(nls_uint32) + 2 * cKept * sizeof(sysdep_string_desc) + cbTexts;
    char *pchBlock = fOk ? static_cast<char *>(_std_malloc(cbBlock ? cbBlock : 1)) : nullptr;
    if (!pchBlock) {
        _std_free(papszValues);
        return false;
    }
    auto *pauHash = reinterpret_cast<nls_uint32 *>(pchBlock);
    auto *paOrig = reinterpret_cast<sysdep_string_desc *>(pauHash + d.hash_size);
    auto *paTrans = paOrig + cKept;
    char *pchText = reinterpret_cast<char *>(paTrans + cKept);
    for (nls_uint32 i = 0; i < d.hash_size; i++)
        pauHash[i] = f.word(size_t(reinterpret_cast<const char *>(d.hash_tab) - f.pch) + 4 * i);
    size_t k = 0;
    for (nls_uint32 i = 0; i < cStrings; i++) {
        size_t cbO, cbT;
        if (measureSysdep(f, f.word(offOrig + 4 * i), cSegs, papszValues, cbO) != 1 ||
            measureSysdep(f, f.word(offTrans + 4 * i), cSegs, papszValues, cbT) != 1)
            continue;
        paOrig[k] = {cbO, pchText};
        pchText = expandSysdep(f, f.word(offOrig + 4 * i), papszValues, pchText);
        paTrans[k] = {cbT, pchText};
        pchText = expandSysdep(f, f.word(offTrans + 4 * i), papszValues, pchText);
        // An identifier the full table has no room for cannot be found.
        hashInsert(pauHash, d.hash_size, paOrig[k].pointer, nls_uint32(d.nstrings + k + 1));
        k++;
    }
    _std_free(papszValues);
    d.malloced = pchBlock;
    d.hash_tab = pauHash;
    d.must_swap_hash_tab = 0;
    d.n_sysdep_strings = nls_uint32(cKept);
    d.orig_sysdep_tab = paOrig;
    d.trans_sysdep_tab = paTrans;
    return true;
}

// Checks the header and the tables of a file read into memory and fills
// the record; false for a file to be refused.
bool parseCatalogue(const char *pch, size_t cb, loaded_domain &d)
{
    if (cb < kcbMoHeader)
        return false;
    nls_uint32 uMagic;
    memcpy(&uMagic, pch, sizeof(uMagic));
    if (uMagic != kMoMagic && uMagic != kMoMagicSwapped)
        return false;
    FileView f = {pch, cb, uMagic == kMoMagicSwapped};
    nls_uint32 uRevision = f.word(4 * moRevision);
    if ((uRevision >> 16) > 1)
        return false;
    nls_uint32 cStrings = f.word(4 * moNStrings);
    nls_uint32 offOrig = f.word(4 * moOrigTab), offTrans = f.word(4 * moTransTab);
    if (!f.stringsOk(offOrig, cStrings) || !f.stringsOk(offTrans, cStrings))
        return false;
    nls_uint32 cHash = f.word(4 * moHashSize), offHash = f.word(4 * moHashTab);
    if (cHash < 3)
        cHash = 0;
    bool fSysdep = (uRevision & 0xffff) != 0;
    if (fSysdep && !cHash)
        return false;
    nls_uint32 cSysdep = fSysdep ? f.word(4 * moNSysdepStrings) : 0;
    if (cHash) {
        if (!f.holds(offHash, cHash, 4))
            return false;
        for (nls_uint32 i = 0; i < cHash; i++)
            if (f.word(offHash + 4 * i) > cStrings + cSysdep)
                return false;
    }
    d = {};
    d.data = pch;
    d.mmap_size = cb;
    d.must_swap = f.fSwap;
    d.nstrings = cStrings;
    d.orig_tab = reinterpret_cast<const nls_uint32 *>(pch + offOrig);
    d.trans_tab = reinterpret_cast<const nls_uint32 *>(pch + offTrans);
    d.hash_size = cHash;
    d.hash_tab = cHash ? reinterpret_cast<const nls_uint32 *>(pch + offHash) : nullptr;
    d.must_swap_hash_tab = f.fSwap;
    d.conv = iconv_t(-1);
    return !fSysdep || loadSysdep(f, d);
}

// The whole file, or null.
char *readFile(const char *pszPath, size_t &cb)
{
    int fd = open(pszPath, O_RDONLY | O_BINARY);
    if (fd < 0)
        return nullptr;
    struct stat st;
    char *pch = nullptr;
    if (!fstat(fd, &st) && st.st_size > 0 && (unsigned long long)st.st_size < 0x40000000ull) {
        cb = size_t(st.st_size);
        pch = static_cast<char *>(_std_malloc(cb));
        for (size_t cbDone = 0; pch && cbDone < cb;) {
            ssize_t cbRead = read(fd, pch + cbDone, cb - cbDone);
            if (cbRead < 0 && errno == EINTR)
                continue;
            if (cbRead <= 0) {
                _std_free(pch);
                pch = nullptr;
                break;
            }
            cbDone += size_t(cbRead);
        }
    }
    close(fd);
    return pch;
}

}  // namespace

namespace intl {

void nl_load_domain(loaded_l10nfile *pDomainFile, const binding *pBinding)
{
    pDomainFile->decided = -1;
    pDomainFile->data = nullptr;
    size_t cb = 0;
    char *pch = pDomainFile->filename ? readFile(pDomainFile->filename, cb) : nullptr;
    auto *pDomain = pch ? static_cast<loaded_domain *>(_std_malloc(sizeof(loaded_domain))) : nullptr;
    if (pDomain && parseCatalogue(pch, cb, *pDomain)) {
        pDomainFile->data = pDomain;
        const char *pszHeader = nl_init_domain_conv(pDomainFile, pDomain, pBinding);
        __gettext_extract_plural(pszHeader, &pDomain->plural, &pDomain->nplurals);
    } else {
        _std_free(pDomain);
        _std_free(pch);
    }
    pDomainFile->decided = 1;
}

}  // namespace intl
