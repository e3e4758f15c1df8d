// Message catalogues by set and message number: the catalogue found
// through NLSPATH, its set directory read at open, each set's strings and
// messages read on first use.
#include "libc.h"
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <nl_types.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file's records: little-endian, positions 64-bit from the start.
constexpr char kszMagic[8] = {'*', 'n', 'a', 'z', 'g', 'u', 'l', '*'};
// The header holds the magic, the major version at byte 8, the set count at 20 and the first set's
// position at 24. A set record ends with its invalid mark at byte 36, a message record with its
// mark at 12.
constexpr size_t kcbHeader = 32, kcbSetRec = 40, kcbMsgRec = 16;
// Counts characters without the NUL, so a path buffer needs one byte more.
constexpr size_t kcchPathMax = 259;
constexpr char kszErrOwner[] = "Message Catalog System";
constexpr char kszDefaultPath[] =
    "/usr/share/nls/%L/%N.cat;/usr/share/nls/%N/%L;/usr/local/share/nls/%L/%N.cat;/usr/local/share/nls/%N/%L";

// pszMsg points into the owning set's pchData and is not freed on its own.
struct MCMsg {
    int msgId;
    const char *pszMsg;
};

// One set record as read at open. The two pointers stay null until loadSet has read and checked
// everything, and the catalogue frees them.
struct MCSet {
    int setId;
    off_t nextSet;
    off_t offFirstMsg;
    off_t offData;
    unsigned dataLen;
    unsigned numMsgs;
    bool fLoaded;
    char *pchData;          // the string area, once loaded
    MCMsg *paMsgs;          // the message directory, once loaded
};

}  // namespace

// Owns the stream, the set array and each loaded set's memory. The stream stays open until
// catclose because sets are read on first use.
struct _nl_catd_s {
    int loadType;
    FILE *fp;
    int numSets;
    MCSet *sets;
    off_t firstSet;
    off_t cbFile;           // bounds every position and count read
};

namespace {

// Bytes 01 02 00 00 give 0x0201 = 513. The cast on the top byte keeps its shift out of int's sign
// bit.
unsigned get32(const unsigned char *pb)
{
    return pb[0] | pb[1] << 8 | pb[2] << 16 | unsigned(pb[3]) << 24;
}

// A value with the top bit set comes out negative, so positions must be tested for that before
// use; readAt and loadSet both do.
off_t get64(const unsigned char *pb)
{
    return off_t((unsigned long long)get32(pb) | (unsigned long long)get32(pb + 4) << 32);
}

// Seeks before each read, so callers need not care where the stream stands. A short read counts as
// failure.
bool readAt(FILE *fp, off_t off, void *pv, size_t cb)
{
    return off >= 0 && !fseeko(fp, off, SEEK_SET) && fread(pv, 1, cb, fp) == cb;
}

// Also takes a half-built catalogue: calloc left the unset pointers null, so any step of loadCat
// can fail through here.
void freeCat(nl_catd cat)
{
    if (cat->sets)
        for (int i = 0; i < cat->numSets; i++) {
            _std_free(cat->sets[i].pchData);
            _std_free(cat->sets[i].paMsgs);
        }
    _std_free(cat->sets);
    if (cat->fp)
        fclose(cat->fp);
    _std_free(cat);
}

nl_catd failCat(nl_catd cat, int iErr)
{
    freeCat(cat);
    // Set last, since the fclose in freeCat may change errno.
    errno = iErr;
    return nl_catd(-1);
}

nl_catd corrupt(nl_catd cat)
{
    fprintf(stderr, "%s: corrupt file.\n", kszErrOwner);
    return failCat(cat, EFTYPE);
}

nl_catd loadCat(const char *pszPath)
{
    auto *cat = static_cast<nl_catd>(_std_calloc(1, sizeof(_nl_catd_s)));
    if (!cat)
        return nl_catd(-1);
    cat->fp = fopen(pszPath, "rb");
    if (!cat->fp)
        return failCat(cat, errno);
    // The 1 is FD_CLOEXEC: the stream lives as long as the catalogue and would otherwise be
    // inherited across exec.
    fcntl(fileno(cat->fp), F_SETFD, 1);
    struct stat st;
    if (fstat(fileno(cat->fp), &st))
        return failCat(cat, errno);
    cat->cbFile = st.st_size;

    unsigned char abHeader[kcbHeader];
    if (fread(abHeader, 1, sizeof(abHeader), cat->fp) != sizeof(abHeader) ||
        memcmp(abHeader, kszMagic, sizeof(kszMagic)))
        return corrupt(cat);
    // Where long has 32 bits, a count of 2^31 or more turns negative and is refused by the lSets <
    // 1 test.
    long lMajor = long(get32(abHeader + 8)), lSets = long(get32(abHeader + 20));
    if (lMajor != 1) {
        fprintf(stderr, "%s: %s is version %ld, we need %ld.\n", kszErrOwner, pszPath, lMajor, 1L);
        return failCat(cat, EFTYPE);
    }
    // Every set has a record in the file: no more sets than records fit.
    if (lSets < 1 || (unsigned long long)lSets * kcbSetRec > (unsigned long long)cat->cbFile) {
        fprintf(stderr, "%s: %s has %ld sets!\n", kszErrOwner, pszPath, lSets);
        return failCat(cat, EFTYPE);
    }
    cat->loadType = 0;
    cat->numSets = int(lSets);
    cat->firstSet = get64(abHeader + 24);
    cat->sets = static_cast<MCSet *>(_std_calloc(size_t(lSets), sizeof(MCSet)));
    if (!cat->sets) {
        // Saved before fprintf, which may overwrite it.
        int iErr = errno;
        fprintf(stderr, "%s: no more memory.\n", kszErrOwner);
        return failCat(cat, iErr);
    }
    // Records marked invalid are passed over; the walk reads no more
    // records than the file holds, so a chain that loops ends.
    off_t off = cat->firstSet;
    unsigned long long cRead = 0, cMax = (unsigned long long)cat->cbFile / kcbSetRec;
    // i moves on only for a valid record, while cRead counts the invalid ones too.
    for (int i = 0; i < cat->numSets;) {
        unsigned char ab[kcbSetRec];
        if (++cRead > cMax || !readAt(cat->fp, off, ab, sizeof(ab)))
            return corrupt(cat);
        // Taken before the invalid mark is looked at, so a record passed over still leads on to
        // the next one.
        off = get64(ab + 4);
        if (get32(ab + 36))
            continue;
        MCSet &set = cat->sets[i++];
        set.setId = int(get32(ab));
        set.nextSet = off;
        set.offFirstMsg = get64(ab + 12);
        set.offData = get64(ab + 20);
        set.dataLen = get32(ab + 28);
        set.numMsgs = get32(ab + 32);
        set.fLoaded = false;
    }
    return cat;
}

// Reads a set's string area and message directory; every message must
// lie inside the area, which must end in a NUL.
bool loadSet(nl_catd cat, MCSet &set)
{
    // offData is checked against the file size first, which keeps the subtraction from going
    // negative. With a file of 1000 bytes and offData 900, a dataLen of 101 is refused, and so are
    // more than 62 messages (62 * 16 = 992).
    if (!set.dataLen || set.offData < 0 || set.offData > cat->cbFile || set.dataLen > cat->cbFile - set.offData ||
        (unsigned long long)set.numMsgs * kcbMsgRec > (unsigned long long)cat->cbFile)
        return false;
    char *pchData = static_cast<char *>(_std_malloc(set.dataLen));
    // Room for at least one entry, so that an empty set does not ask for zero bytes and mistake a
    // null answer for failure.
    auto *paMsgs = static_cast<MCMsg *>(_std_malloc((set.numMsgs ? set.numMsgs : 1) * sizeof(MCMsg)));
    bool fOk = pchData && paMsgs && readAt(cat->fp, set.offData, pchData, set.dataLen) && !pchData[set.dataLen - 1];
    off_t off = set.offFirstMsg;
    unsigned long long cRead = 0, cMax = (unsigned long long)cat->cbFile / kcbMsgRec;
    for (unsigned i = 0; fOk && i < set.numMsgs;) {
        unsigned char ab[kcbMsgRec];
        fOk = ++cRead <= cMax && readAt(cat->fp, off, ab, sizeof(ab));
        if (!fOk)
            break;
        // Message records lie one after another, unlike set records, which are chained by
        // position.
        off += kcbMsgRec;
        if (get32(ab + 12))
            continue;
        off_t offMsg = get64(ab + 4);
        // An offset inside the area is enough: the area's last byte is NUL, so the string ends
        // within it too.
        fOk = offMsg >= 0 && offMsg < off_t(set.dataLen);
        if (fOk)
            paMsgs[i++] = {int(get32(ab)), pchData + offMsg};
    }
    if (!fOk) {
        _std_free(pchData);
        _std_free(paMsgs);
        return false;
    }
    // Stored only after every check has passed. A failed load leaves the set as it was, and the
    // next request tries again.
    set.pchData = pchData;
    set.paMsgs = paMsgs;
    set.fLoaded = true;
    return true;
}

// The narrowing search of both directories: ids usually run from 1
// without gaps, so the first probe is at id - 1; a smaller id found caps
// the upper bound by the distance still to go.  The bounds close in every
// step, whatever the ids are.
template <class T, class FnId>
T *narrow(T *pa, int c, int id, FnId fnId)
{
    // Ids below 1 would make the first probe's index negative.
    if (id <= 0 || c <= 0)
        return nullptr;
    int lo = 0, hi, cur;
    // hi is exclusive. With ids 1, 2, 4, 7 and id 4, the first probe is index 3 (id 7); hi drops
    // to 3, cur steps back by 3 / 2 = 1, and index 2 matches.
    if (id <= c)
        cur = id - 1, hi = id;
    else
        hi = c, cur = c / 2;
    for (;;) {
        int idCur = fnId(pa[cur]);
        if (idCur == id)
            return &pa[cur];
        int dir;
        if (idCur < id) {
            lo = cur + 1;
            // Ascending ids grow by at least 1 per index: with id 3 at index 0, id 5 lies no
            // further than index 2, so hi is at most 3. The sum is 64-bit because ids may be far
            // apart.
            long long llCap = (long long)cur + ((long long)id - idCur) + 1;
            if (hi > llCap)
                hi = int(llCap);
            dir = 1;
        } else {
            hi = cur;
            dir = -1;
        }
        if (lo >= hi)
            return nullptr;
        // Half of 1 is 0, which would probe the same entry again.
        if (hi - lo == 1)
            cur += dir;
        else
            cur += (hi - lo) / 2 * dir;
    }
}

MCSet *MCGetSet(nl_catd cat, int setId)
{
    MCSet *set = narrow(cat->sets, cat->numSets, setId, [](const MCSet &s) { return s.setId; });
    if (set && !set->fLoaded && !loadSet(cat, *set))
        return nullptr;
    return set;
}

MCMsg *MCGetMsg(MCSet *set, int msgId)
{
    // Accepts null so that catgets can pass MCGetSet's result straight in.
    if (!set || !set->fLoaded)
        return nullptr;
    return narrow(set->paMsgs, int(set->numMsgs), msgId, [](const MCMsg &m) { return m.msgId; });
}

// Appends psz to the path; false when it would pass the limit.
bool append(char *pszPath, size_t &cch, const char *pch, size_t cchAdd)
{
    // Written as a subtraction because cch never passes the limit, so it cannot wrap. At cch 250,
    // 9 more characters fit and 10 do not.
    if (cchAdd > kcchPathMax - cch)
        return false;
    memcpy(pszPath + cch, pch, cchAdd);
    cch += cchAdd;
    pszPath[cch] = '\0';
    return true;
}

}  // namespace

extern "C" {

nl_catd catopen(const char *pszName, int iType)
{
    if (!pszName || !*pszName) {
        errno = EINVAL;
        return nl_catd(-1);
    }
    // A name with a slash is a path already and skips the search.
    if (strchr(pszName, '/'))
        return loadCat(pszName);

    const char *pszLang = iType == NL_CAT_LOCALE ? setlocale(LC_MESSAGES, nullptr) : getenv("LANG");
    // The language becomes part of a path, so a value that could change the directory is replaced
    // by "C". The limit of 31 is what lets the strcpy below fit szLang.
    if (!pszLang || !*pszLang || strlen(pszLang) > 31 || !strcmp(pszLang, ".") || !strcmp(pszLang, "..") ||
        strchr(pszLang, '/'))
        pszLang = "C";
    // The locale's parts: language_territory.codeset@modifier.
    char szLang[32], *pszTerritory = nullptr, *pszCodeset = nullptr;
    strcpy(szLang, pszLang);
    // The cuts turn de_DE.UTF-8@euro into "de", "DE" and "UTF-8". pszLang keeps the whole string
    // for %L.
    if (char *pch = strchr(szLang, '@'))
        *pch = '\0';
    if (char *pch = strchr(szLang, '_')) {
        *pch = '\0';
        pszTerritory = pch + 1;
    }
    // Once '_' has become a NUL, the codeset can only be reached through the territory; C.UTF-8
    // has none and is cut in szLang.
    if (char *pch = strchr(pszTerritory ? pszTerritory : szLang, '.')) {
        *pch = '\0';
        pszCodeset = pch + 1;
    }

    // A program with other ids than its user's does not take its search
    // path from the environment.
    const char *pszNlsPath = issetugid() ? nullptr : getenv("NLSPATH");
    if (!pszNlsPath)
        pszNlsPath = kszDefaultPath;
    char szPath[kcchPathMax + 1];
    for (const char *pchEntry = pszNlsPath;;) {
        // An empty entry, also one left by a trailing semicolon, stands for the bare name.
        size_t cchEntry = strcspn(pchEntry, ";"), cch = 0;
        szPath[0] = '\0';
        bool fFits = true;
        if (!cchEntry)
            fFits = append(szPath, cch, pszName, strlen(pszName));
        for (size_t i = 0; i < cchEntry && fFits; i++) {
            const char *pchAdd = &pchEntry[i];
            size_t cchAdd = 1;
            if (pchEntry[i] == '%' && i + 1 < cchEntry) {
                const char *psz = nullptr;
                switch (pchEntry[i + 1]) {
                case 'N': psz = pszName; break;
                case 'L': psz = pszLang; break;
                case 'l': psz = szLang; break;
                case 't': psz = pszTerritory ? pszTerritory : ""; break;
                case 'c': psz = pszCodeset ? pszCodeset : ""; break;
                case '%': psz = "%"; break;
                }
                // With an unknown letter psz stays null: the '%' is copied as it is and the letter
                // follows in the next round.
                if (psz) {
                    pchAdd = psz;
                    cchAdd = strlen(psz);
                    i++;
                }
            }
            fFits = append(szPath, cch, pchAdd, cchAdd);
        }
        // One entry that is too long ends the whole search; later entries are not tried.
        if (!fFits) {
            errno = ENAMETOOLONG;
            return nl_catd(-1);
        }
        struct stat st;
        // The first path that exists decides: if it fails to load, the search does not go on.
        if (!stat(szPath, &st))
            return loadCat(szPath);
        if (!pchEntry[cchEntry])
            break;
        pchEntry += cchEntry + 1;
    }
    errno = ENOENT;
    return nl_catd(-1);
}

// Gives back either the caller's own s or a pointer into the catalogue, which is valid only until
// catclose.
char *catgets(nl_catd catd, int setId, int msgId, const char *s)
{
    if (!catd || catd == nl_catd(-1))
        return const_cast<char *>(s);
    MCMsg *msg = MCGetMsg(MCGetSet(catd, setId), msgId);
    return const_cast<char *>(msg ? msg->pszMsg : s);
}

int catclose(nl_catd catd)
{
    if (!catd || catd == nl_catd(-1)) {
        errno = EBADF;
        return -1;
    }
    freeCat(catd);
    return 0;
}

}  // extern "C"
