// The Unix attributes' names and their request and creation lists, byte
// for byte as OS/2 receives them.
#include "unixattr.h"

#include <stddef.h>

using namespace fs;

namespace {

// Builds OS/2 extended-attribute lists at compile time, so they stand in the program as constant
// bytes. fea4 makes one entry with four bytes of data, createList chains seven attributes, six of
// them from fea4, and createSymlinkList puts an eighth behind a critical set. geaList turns an
// array of names into the request form, which carries no values. The assertions at the end pin the
// layout, so a changed field stops the build instead of shifting bytes.
template <unsigned N>
constexpr UnixFea4<N> fea4(ULONG oNext, const char (&szName)[N + 1], BYTE fEA)
{
    UnixFea4<N> fea{};
    fea.oNextEntryOffset = oNext;
    fea.fEA = fEA;
    fea.cbName = N;
    fea.cbValue = 8;
    for (unsigned i = 0; i <= N; i++)
        fea.szName[i] = szName[i];
    fea.usType = EAT_BINARY;
    fea.cbData = 4;
    return fea;
}

// Each offset is the distance to the next entry, padding included: UID has 20 bytes and 4 of
// padding, so 24. The one after FLAGS is a parameter because 0 ends the list there, while a link's
// list goes on.
constexpr __LIBC_FSUNIXATTRIBSCREATEFEA2LIST createList(BYTE fEA, ULONG oNextAfterFlags)
{
    __LIBC_FSUNIXATTRIBSCREATEFEA2LIST l{};
    l.cbList = sizeof(l);
    l.Uid = fea4<3>(24, "UID", fEA);
    l.Gid = fea4<3>(24, "GID", fEA);
    l.Mode = fea4<4>(24, "MODE", fEA);
    // INO is filled by hand because its data is 8 bytes: 24 bytes and 4 of padding make 28, and
    // its value is 2 + 2 + 8 = 12.
    l.Ino.oNextEntryOffset = 28;
    l.Ino.fEA = fEA;
    l.Ino.cbName = 3;
    l.Ino.cbValue = 12;
    l.Ino.szName[0] = 'I', l.Ino.szName[1] = 'N', l.Ino.szName[2] = 'O';
    l.Ino.usType = EAT_BINARY;
    l.Ino.cbData = 8;
    l.RDev = fea4<4>(24, "RDEV", fEA);
    l.Gen = fea4<3>(24, "GEN", fEA);
    l.Flags = fea4<5>(oNextAfterFlags, "FLAGS", fEA);
    return l;
}

constexpr __LIBC_FSUNIXATTRIBSCREATESYMLINKFEA2LIST createSymlinkList()
{
    __LIBC_FSUNIXATTRIBSCREATESYMLINKFEA2LIST l{};
    l.Attribs = createList(FEA_NEEDEA, 24);
    // The single byte of szText only marks where the text begins, so an empty list counts 196
    // bytes, not the structure's 197. The text's length has to be added to cbList, cbValue and
    // cbText.
    l.Attribs.cbList = offsetof(__LIBC_FSUNIXATTRIBSCREATESYMLINKFEA2LIST, szText);
    l.fEA = FEA_NEEDEA;
    l.cbName = 7;
    l.cbValue = 4;
    const char szName[] = "SYMLINK";
    for (unsigned i = 0; i < sizeof(szName); i++)
        l.szName[i] = szName[i];
    l.usType = EAT_ASCII;
    return l;
}

// A GEA2 list of the names, each entry 4-byte aligned.
template <unsigned cb, unsigned cNames>
constexpr GeaBytes<cb> geaList(const char *const (&apszNames)[cNames])
{
    GeaBytes<cb> list{};
    unsigned off = 4, offPrev = 0;
    for (unsigned i = 0; i < cNames; i++) {
        // An entry's offset is written once its successor is placed, so the last one keeps the 0
        // that ends the list.
        if (i) {
            unsigned oNext = off - offPrev;
            list.ab[offPrev] = (unsigned char)oNext;
        }
        unsigned cch = 0;
        while (apszNames[i][cch])
            cch++;
        list.ab[off + 4] = (unsigned char)cch;
        for (unsigned j = 0; j < cch; j++)
            list.ab[off + 5 + j] = (unsigned char)apszNames[i][j];
        offPrev = off;
        // Five header bytes, the name and its NUL, rounded up to 4: SYMLINK at 4 ends at 17, so
        // the next entry starts at 20 and the offset is 16.
        off = (off + 5 + cch + 1 + 3) & ~3u;
    }
    // Only the low byte of the length is set, so a list has to stay below 256 bytes.
    list.ab[0] = (unsigned char)cb;
    return list;
}

constexpr const char *kapszAll[] = {"SYMLINK", "UID", "GID", "MODE", "INO", "RDEV", "GEN", "FLAGS"};
constexpr const char *kapszSymlink[] = {"SYMLINK"};
constexpr const char *kapszMode[] = {"MODE"};
constexpr const char *kapszTypeIno[] = {"SYMLINK", "MODE", "INO"};

}  // namespace

extern "C" {

// The header's extern declarations give these names external linkage; constexpr alone would keep
// them local to this unit.
constexpr char __libc_gszUidEA[4] = "UID", __libc_gszGidEA[4] = "GID", __libc_gszModeEA[5] = "MODE",
               __libc_gszInoEA[4] = "INO", __libc_gszRDevEA[5] = "RDEV", __libc_gszGenEA[4] = "GEN",
               __libc_gszFlagsEA[6] = "FLAGS", __libc_gszSymlinkEA[8] = "SYMLINK";

constexpr __LIBC_FSUNIXATTRIBSCREATEFEA2LIST __libc_gFsUnixAttribsCreateFEA2List = createList(0, 0);
constexpr __LIBC_FSUNIXATTRIBSCREATESYMLINKFEA2LIST __libc_gFsUnixAttribsCreateSymlinkFEA2List = createSymlinkList();
constexpr GeaBytes<104> __libc_gFsUnixAttribsGEA2List = geaList<104>(kapszAll);
constexpr GeaBytes<17> gGEA2ListSymlink = geaList<17>(kapszSymlink);
constexpr GeaBytes<14> gGEA2ListMode = geaList<14>(kapszMode);
constexpr GeaBytes<41> gGEA2ListTypeIno = geaList<41>(kapszTypeIno);

}  // extern "C"

static_assert(sizeof(__LIBC_FSUNIXATTRIBSCREATEFEA2LIST) == 176);
static_assert(offsetof(__LIBC_FSUNIXATTRIBSCREATEFEA2LIST, Uid.u32) == 20);
static_assert(offsetof(__LIBC_FSUNIXATTRIBSCREATEFEA2LIST, Gid) == 28);
static_assert(offsetof(__LIBC_FSUNIXATTRIBSCREATEFEA2LIST, Mode.usType) == 65);
static_assert(offsetof(__LIBC_FSUNIXATTRIBSCREATEFEA2LIST, Mode.u32) == 69);
static_assert(offsetof(__LIBC_FSUNIXATTRIBSCREATEFEA2LIST, Ino.u64) == 92);
static_assert(offsetof(__LIBC_FSUNIXATTRIBSCREATEFEA2LIST, RDev.usType) == 117);
static_assert(offsetof(__LIBC_FSUNIXATTRIBSCREATEFEA2LIST, Gen.u32) == 144);
static_assert(offsetof(__LIBC_FSUNIXATTRIBSCREATEFEA2LIST, Flags.usType) == 166);
static_assert(sizeof(__LIBC_FSUNIXATTRIBSCREATESYMLINKFEA2LIST) == 197);
static_assert(offsetof(__LIBC_FSUNIXATTRIBSCREATESYMLINKFEA2LIST, szName) == 184);
static_assert(offsetof(__LIBC_FSUNIXATTRIBSCREATESYMLINKFEA2LIST, usType) == 192);
static_assert(offsetof(__LIBC_FSUNIXATTRIBSCREATESYMLINKFEA2LIST, szText) == 196);
static_assert(sizeof(__LIBC_FSUNIXATTRIBSSETMODE) == 25 && offsetof(__LIBC_FSUNIXATTRIBSSETMODE, Mode.u32) == 21);
static_assert(sizeof(__LIBC_FSUNIXATTRIBSSETOWNER) == 52 && offsetof(__LIBC_FSUNIXATTRIBSSETOWNER, Gid.u32) == 44);
