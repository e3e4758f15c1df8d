// Conversion objects: the code pages the module knows, the per-character
// codecs and the object records shared by the files of UCONV.
#pragma once

#include "os2.h"
#include "os2uni.h"

#include <iconv.h>
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

namespace uconv {

enum class Kind : uint8_t {
    Sbcs,       // one byte a character, tables probed from the host converter
    Mbcs,       // one to three bytes a character, through the host converter
    Utf8,       // our own codec
    Ucs2,       // our own codec, either byte order
};

// Which trail bytes a double-byte code set allows (decides "unmapped" from
// "illegal" when the host converter refuses a pair).
enum class Trail : uint8_t { None, Pc, Euc, EucTw, Big5 };

inline bool trailOk(Trail trail, uint8_t b)
{
    switch (trail) {
    case Trail::Pc:   return b >= 0x40 && b <= 0xFC && b != 0x7F;
    case Trail::Euc:
    case Trail::EucTw: return b >= 0xA1 && b <= 0xFE;
    case Trail::Big5: return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
    case Trail::None: break;
    }
    return false;
}

struct CodePage {
    uint16_t    usCp;           // number of the page, "IBM-<n>"
    const char *pszHost;        // host converter name
    Kind        kind;
    Trail       trail;
    uint16_t    usEsid;
    uint8_t     cbMax;
    bool        fPcGlyph7F;     // 0x7F is the glyph U+2302 unless CVTTYPE_CTRL7F
    uint16_t    usIso;          // n of "ISO8859-<n>", 0 for none
};

// The process's code page (the first DosQueryCp gives).
unsigned long processCp();

// The page named by a UCS-2 code-page name; fBigEndian receives an
// "@endian=" choice.  Null for names the module does not know.
const CodePage *findByName(const UniChar *pucsName, bool &fBigEndian);
const CodePage *findByNumber(unsigned long ulCp);

// Tables of a byte code set, built once per page from the host converter.
struct PageTables {
    uint8_t  abFirst[256];      // first-byte lengths, UCONV_FIRST_INVALID for none
    uint16_t aucToUcs[256];     // single-byte characters, kUnmapped where none
    uint8_t *pabFromUcs;        // single-byte pages: byte of each UCS-2 value
    uint8_t *pfHasByte;         // bit map: pabFromUcs entry valid
};
constexpr uint16_t kUnmapped = 0xFFFF;
const PageTables *pageTables(const CodePage &cp);

struct Object {
    const CodePage   *pCp;
    const PageTables *pTables;      // byte code sets only
    uconv_attribute_t attr;
    bool              fBigEndian;
    iconv_t           cdToUcs;      // Mbcs only
    iconv_t           cdFromUcs;
    pthread_mutex_t   mtx;          // serialises the host converters
};

// Result of one character.
enum class Step { Ok, Incomplete, Illegal, Unmapped };

// Decodes the character at pb (cb bytes available, cb > 0): its unit and
// its length.
Step decode(Object &obj, const uint8_t *pb, size_t cb, UniChar &uc, size_t &cbChar);
// Encodes one unit into pb (room for at least 8 bytes): its length.
Step encode(Object &obj, UniChar uc, uint8_t *pb, size_t &cbChar);

// Handle table.
Object *lookup(UconvObject uobj);

}  // namespace uconv
