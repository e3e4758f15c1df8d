/* Conversion objects: round trips per code page, pointer and count advancing, errors, substitution, attributes, first-byte tables. */
#include "unicommon.h"

/* One text in two forms, which must convert into each other exactly. The byte count is stored
   because the two-byte pages have NUL bytes inside the text, where a string length would stop. */
struct page_case {
    const char *pszName;
    const char *pbText;         /* bytes of the code page */
    unsigned cbText;
    UniChar auc[10];            /* the same text in UCS-2 */
    unsigned cuc;
    unsigned cbMax;             /* mb_max_len */
    unsigned usEsid;
};

/* Pages with characters of several bytes mix lengths in their text: the UTF-8 row has 1 + 2 + 3 +
   3 + 3 = 12 bytes for five units, the last of them a lone surrogate. IBM-850 and IBM-437 share
   their bytes but differ in the last three characters, so mixing up the two pages shows. */
static const struct page_case s_aPages[] = {
    {"IBM-850", "A\x84\x8E\xE1\x9C\xB0\xE0\x9B\xD5", 9,
     {0x41, 0xE4, 0xC4, 0xDF, 0xA3, 0x2591, 0xD3, 0xF8, 0x131}, 9, 1, ESID_SBCS_PC},
    {"IBM-437", "A\x84\x8E\xE1\x9C\xB0\xE0\x9B\xD5", 9,
     {0x41, 0xE4, 0xC4, 0xDF, 0xA3, 0x2591, 0x3B1, 0xA2, 0x2552}, 9, 1, ESID_SBCS_PC},
    {"ISO8859-1", "a\xE4\xFF", 3, {0x61, 0xE4, 0xFF}, 3, 1, ESID_SBCS_ISO},
    {"IBM-1208", "A\xC3\xA4\xE2\x82\xAC\xEF\xBF\xBF\xED\xA0\x80", 12, {0x41, 0xE4, 0x20AC, 0xFFFF, 0xD800}, 5, 3, ESID_UTF8},
    {"IBM-1200", "A\0\xAC\x20\xFF\xFF", 6, {0x41, 0x20AC, 0xFFFF}, 3, 2, ESID_UCS2},
    {"IBM-1200@endian=big", "\0A\x20\xAC", 4, {0x41, 0x20AC}, 2, 2, ESID_UCS2},
    {"IBM-932", "A\x82\xA0\x8A\xBF\xB1\x81\x40", 8, {0x41, 0x3042, 0x6F22, 0xFF71, 0x3000}, 5, 2, ESID_MBCS_PC},
    {"IBM-943", "A\x82\xA0\x8A\xBF\xB1\x81\x40", 8, {0x41, 0x3042, 0x6F22, 0xFF71, 0x3000}, 5, 2, ESID_MBCS_PC},
    {"IBM-954", "A\xA4\xA2\x8E\xB1\x8F\xB0\xA1", 8, {0x41, 0x3042, 0xFF71, 0x4E02}, 4, 3, ESID_MBCS_EUC},
    {"IBM-970", "A\xB0\xA1", 3, {0x41, 0xAC00}, 2, 2, ESID_MBCS_EUC},
    {"IBM-1383", "A\xD6\xD0", 3, {0x41, 0x4E2D}, 2, 2, ESID_MBCS_EUC},
    {"IBM-950", "A\xA4\xA4", 3, {0x41, 0x4E2D}, 2, 2, ESID_MBCS_PC},
    {"IBM-858", "\xD5\x80", 2, {0x20AC, 0xC7}, 2, 1, ESID_SBCS_PC},
    {"IBM-1252", "\x80\xA4", 2, {0x20AC, 0xA4}, 2, 1, ESID_SBCS_WIN},
};

/* Converts each text both ways with ample room, then again in the smallest steps, where the
   pointers and counts left by one call are the input of the next. Both ways of converting must
   give the same text. */
static void test_round_trips(void)
{
    for (unsigned i = 0; i < sizeof(s_aPages) / sizeof(s_aPages[0]); i++) {
        const struct page_case *p = &s_aPages[i];
        UconvObject uobj = uni_open(p->pszName);
        CHECK(uobj != 0);
        if (!uobj)
            continue;
        uconv_attribute_t attr;
        CHECK_EQ(uc.QueryUconvObject(uobj, &attr, sizeof(attr), NULL), UNI_SUCCESS);
        CHECK_EQ(attr.mb_max_len, p->cbMax);
        CHECK_EQ(attr.esid, p->usEsid);

        /* Whole text at once. */
        UniChar auc[16];
        const void *pvIn = p->pbText;
        /* The 99 makes sure that the zero checked below was written by the call. */
        size_t cbIn = p->cbText, cucOut = 16, cSubst = 99;
        UniChar *puc = auc;
        CHECK_EQ(uc.UconvToUcs(uobj, &pvIn, &cbIn, &puc, &cucOut, &cSubst), UNI_SUCCESS);
        CHECK_EQ(cbIn, 0);
        /* Input and output both advance: the pointers end behind the last byte read and the last
           unit written, and the counts hold what is left, so 9 units written into 16 leave 7. */
        CHECK(pvIn == p->pbText + p->cbText);
        CHECK_EQ(puc - auc, p->cuc);
        CHECK_EQ(cucOut, 16 - p->cuc);
        CHECK_EQ(cSubst, 0);
        CHECK_MEM(auc, p->auc, p->cuc * sizeof(UniChar));

        char ab[32];
        const UniChar *pucIn = p->auc;
        size_t cucIn = p->cuc, cbOut = sizeof(ab);
        void *pvOut = ab;
        CHECK_EQ(uc.UconvFromUcs(uobj, &pucIn, &cucIn, &pvOut, &cbOut, &cSubst), UNI_SUCCESS);
        CHECK_EQ(cucIn, 0);
        CHECK(pucIn == p->auc + p->cuc);
        CHECK_EQ((char *)pvOut - ab, p->cbText);
        CHECK_EQ(cbOut, sizeof(ab) - p->cbText);
        CHECK_EQ(cSubst, 0);
        CHECK_MEM(ab, p->pbText, p->cbText);

        /* One unit of room at a time: one whole character a call. */
        pvIn = p->pbText;
        cbIn = p->cbText;
        unsigned cuc = 0;
        /* Every call but the last returns UNI_BUFFER_FULL, since input is left over when its one
           unit is used up. The 8 bytes of the IBM-943 row take five calls, four of them with that
           code. The bound of 16 keeps the loop inside auc. */
        while (cbIn && cuc < 16) {
            size_t cbBefore = cbIn;
            UniChar *pucOne = &auc[cuc];
            size_t cucOne = 1;
            int rc = uc.UconvToUcs(uobj, &pvIn, &cbIn, &pucOne, &cucOne, &cSubst);
            CHECK_EQ(rc, cbIn ? UNI_BUFFER_FULL : UNI_SUCCESS);
            CHECK_EQ(cucOne, 0);
            /* Each call has to consume something, or a caller that loops like this one would never
               finish. */
            CHECK(cbIn < cbBefore);
            cuc++;
        }
        CHECK_EQ(cuc, p->cuc);
        CHECK_MEM(auc, p->auc, p->cuc * sizeof(UniChar));

        /* One byte of room at a time back: a longer character does not fit and nothing is written. */
        pucIn = p->auc;
        cucIn = p->cuc;
        unsigned cb = 0, cFull = 0;
        /* Offers a single byte for each character. One-byte characters go through at once, and
           longer ones take the branch with more room. */
        while (cucIn && cb < sizeof(ab)) {
            void *pvOne = &ab[cb];
            size_t cbOne = 1, cucBefore = cucIn;
            int rc = uc.UconvFromUcs(uobj, &pucIn, &cucIn, &pvOne, &cbOne, &cSubst);
            /* An unchanged input count is the sign that the character did not fit; the return code
               alone cannot tell, as UNI_BUFFER_FULL also follows a character that was written
               while more input waits. */
            if (cucIn == cucBefore) {
                /* No room: the output is untouched, then the character goes with enough room. */
                CHECK_EQ(rc, UNI_BUFFER_FULL);
                CHECK_EQ(cbOne, 1);
                CHECK(pvOne == &ab[cb]);
                /* The longest character of the page fits into this room, so the character that was
                   held back must go through now. */
                size_t cbRoom = p->cbMax;
                CHECK_EQ(uc.UconvFromUcs(uobj, &pucIn, &cucIn, &pvOne, &cbRoom, &cSubst),
                         cucIn > 1 ? UNI_BUFFER_FULL : UNI_SUCCESS);
                CHECK(cucIn < cucBefore);
                /* Taken from the pointer, as the character may be shorter than the room: the
                   two-byte 0xE4 in UTF-8 moves cb from 1 to 3, though three bytes were offered. */
                cb = (char *)pvOne - ab;
                cFull++;
            } else {
                CHECK_EQ(rc, cucIn ? UNI_BUFFER_FULL : UNI_SUCCESS);
                cb++;
            }
        }
        CHECK_EQ(cb, p->cbText);
        CHECK_MEM(ab, p->pbText, p->cbText);
        /* Only pages with characters of several bytes may run out of a one-byte room, and each of
           them must do so at least once, so every such row needs a longer character in its text. */
        CHECK_EQ(cFull != 0, p->cbMax > 1);
        CHECK_EQ(uc.FreeUconvObject(uobj), UNI_SUCCESS);
    }
}

/* Input that stops early or is no text of the page: the pointer stays at the character. */
struct bad_case {
    const char *pszName;
    const char *pb;
    unsigned cb;
    int rc;
    /* Together with cucDone this fixes where the stop is: what precedes the bad character is
       converted and stays in the output. */
    unsigned cbDone;            /* bytes converted before the stop */
    unsigned cucDone;
};

/* UNI_INCOMPLETE means that more bytes could still complete the character, UNI_ILLEGAL_SEQUENCE
   that none could: in IBM-943 a final 0x82 is incomplete, but 0x82 before a space is illegal. Some
   literals are split because a following letter such as 'B' would otherwise be read as part of the
   hexadecimal escape. */
static const struct bad_case s_aBad[] = {
    {"IBM-1208", "A\xE2\x82", 3, UNI_INCOMPLETE, 1, 1},
    {"IBM-1208", "\xF0\x9F\x98", 3, UNI_INCOMPLETE, 0, 0},
    {"IBM-1208", "A\x80" "B", 3, UNI_ILLEGAL_SEQUENCE, 1, 1},
    {"IBM-1208", "\xC0\x80", 2, UNI_ILLEGAL_SEQUENCE, 0, 0},
    {"IBM-1208", "\xE0\x80\x80", 3, UNI_ILLEGAL_SEQUENCE, 0, 0},
    {"IBM-1208", "ab\xC3" "A", 4, UNI_ILLEGAL_SEQUENCE, 2, 2},
    {"IBM-1208", "\xF8\x88\x80\x80\x80", 5, UNI_ILLEGAL_SEQUENCE, 0, 0},
    {"IBM-1200", "A\0B", 3, UNI_INCOMPLETE, 2, 1},
    {"IBM-943", "A\x82", 2, UNI_INCOMPLETE, 1, 1},
    {"IBM-943", "A\x82 ", 3, UNI_ILLEGAL_SEQUENCE, 1, 1},
    {"IBM-943", "\x80", 1, UNI_ILLEGAL_SEQUENCE, 0, 0},
    {"IBM-932", "\x82\xA0\x81", 3, UNI_INCOMPLETE, 2, 1},
    {"IBM-954", "\x8F\xB0", 2, UNI_INCOMPLETE, 0, 0},
    {"IBM-954", "\xA4" "A", 2, UNI_ILLEGAL_SEQUENCE, 0, 0},
};

/* Checks the return code and the state left behind, from which a caller can go on or report the
   position. For "ab", 0xC3, "A" the input stops at offset 2 with 2 bytes left, and 2 units are
   written with room for 6 more. */
static void test_bad_input(void)
{
    for (unsigned i = 0; i < sizeof(s_aBad) / sizeof(s_aBad[0]); i++) {
        const struct bad_case *p = &s_aBad[i];
        UconvObject uobj = uni_open(p->pszName);
        CHECK(uobj != 0);
        if (!uobj)
            continue;
        UniChar auc[8];
        const void *pvIn = p->pb;
        size_t cbIn = p->cb, cucOut = 8, cSubst;
        UniChar *puc = auc;
        CHECK_EQ(uc.UconvToUcs(uobj, &pvIn, &cbIn, &puc, &cucOut, &cSubst), p->rc);
        CHECK(pvIn == p->pb + p->cbDone);
        CHECK_EQ(cbIn, p->cb - p->cbDone);
        CHECK_EQ(puc - auc, p->cucDone);
        CHECK_EQ(cucOut, 8 - p->cucDone);
        uc.FreeUconvObject(uobj);
    }
}

/* Characters the other side has none for: substituted and counted, or refused without substitution. */
struct subst_case {
    const char *pszName;
    /* Picks the direction and with it the half of the row that is used; the fields of the other
       direction stay zero. */
    int fToUcs;
    const char *pb;             /* ToUcs input */
    unsigned cb;
    UniChar aucIn[4];           /* FromUcs input */
    unsigned cucIn;
    const char *pbExpect;       /* FromUcs output */
    unsigned cbExpect;
    UniChar aucExpect[4];       /* ToUcs output */
    unsigned cucExpect;
    unsigned cSubst;
    unsigned cDoneWithout;      /* units (FromUcs) or bytes (ToUcs) before the refusal */
};

/* A substitution counts once for each character, not for each byte: the four-byte UTF-8 sequence
   in the first row becomes one 0xFFFF with a count of 1, while the two bad bytes of the ISO8859-3
   row give two. */
static const struct subst_case s_aSubst[] = {
    {"IBM-1208", 1, "a\xF0\x9F\x98\x80z", 6, {0}, 0, 0, 0, {0x61, 0xFFFF, 0x7A}, 3, 1, 1},
    {"ISO8859-3", 1, "x\xA5\xA5", 3, {0}, 0, 0, 0, {0x78, 0xFFFF, 0xFFFF}, 3, 2, 1},
    {"IBM-943", 1, "\x81\xAD" "A", 3, {0}, 0, 0, 0, {0xFFFF, 0x41}, 2, 1, 0},
    {"IBM-954", 1, "A\xA9\xA1", 3, {0}, 0, 0, 0, {0x41, 0xFFFF}, 2, 1, 1},
    {"IBM-850", 0, 0, 0, {0x41, 0x20AC, 0x42}, 3, "A\x1A" "B", 3, {0}, 0, 1, 1},
    {"IBM-437", 0, 0, 0, {0x3042, 0x41}, 2, "\x1A" "A", 2, {0}, 0, 1, 0},
    {"IBM-943", 0, 0, 0, {0x41, 0x0100}, 2, "A\x1A", 2, {0}, 0, 1, 1},
};

/* Runs each row with substitution and then without it on the same object, so the options also have
   to take effect on an object already in use. */
static void test_substitution(void)
{
    for (unsigned i = 0; i < sizeof(s_aSubst) / sizeof(s_aSubst[0]); i++) {
        const struct subst_case *p = &s_aSubst[i];
        UconvObject uobj = uni_open(p->pszName);
        CHECK(uobj != 0);
        if (!uobj)
            continue;
        for (int fSubst = 1; fSubst >= 0; fSubst--) {
            uconv_attribute_t attr;
            /* SetUconvObject takes a whole record, so the current one is read first and only the
               options in it are changed. */
            uc.QueryUconvObject(uobj, &attr, sizeof(attr), NULL);
            attr.options = fSubst ? UCONV_OPT_SUBST_TO_UCS | UCONV_OPT_SUBST_FROM_UCS : 0;
            CHECK_EQ(uc.SetUconvObject(uobj, &attr), UNI_SUCCESS);
            size_t cSubst = 99;
            if (p->fToUcs) {
                UniChar auc[8], *puc = auc;
                const void *pvIn = p->pb;
                size_t cbIn = p->cb, cucOut = 8;
                int rc = uc.UconvToUcs(uobj, &pvIn, &cbIn, &puc, &cucOut, &cSubst);
                if (fSubst) {
                    CHECK_EQ(rc, UNI_SUCCESS);
                    CHECK_EQ(cSubst, p->cSubst);
                    CHECK_EQ(puc - auc, p->cucExpect);
                    CHECK_MEM(auc, p->aucExpect, p->cucExpect * sizeof(UniChar));
                } else {
                    CHECK_EQ(rc, UNI_ILLEGAL_SEQUENCE);
                    CHECK_EQ(cSubst, 0);
                    /* A refusal stops in front of the character, as with malformed input: in the
                       first row after the "a", at offset 1. */
                    CHECK(pvIn == p->pb + p->cDoneWithout);
                }
            } else {
                char ab[8];
                void *pvOut = ab;
                const UniChar *pucIn = p->aucIn;
                size_t cucIn = p->cucIn, cbOut = sizeof(ab);
                int rc = uc.UconvFromUcs(uobj, &pucIn, &cucIn, &pvOut, &cbOut, &cSubst);
                if (fSubst) {
                    CHECK_EQ(rc, UNI_SUCCESS);
                    CHECK_EQ(cSubst, p->cSubst);
                    CHECK_EQ((char *)pvOut - ab, p->cbExpect);
                    CHECK_MEM(ab, p->pbExpect, p->cbExpect);
                } else {
                    CHECK_EQ(rc, UNI_ILLEGAL_SEQUENCE);
                    /* Here the stop is counted in units: for IBM-850 the pointer stays at 0x20AC,
                       one unit in, behind the 'A'. */
                    CHECK(pucIn == p->aucIn + p->cDoneWithout);
                }
            }
        }
        uc.FreeUconvObject(uobj);
    }

    /* The substitutes themselves come from the attributes. */
    UconvObject uobj = uni_open("IBM-850");
    uconv_attribute_t attr;
    CHECK_EQ(uc.QueryUconvObject(uobj, &attr, sizeof(attr), NULL), UNI_SUCCESS);
    /* The defaults that the table above relies on: 0xFFFF towards UCS-2 and 0x1A towards the code
       page. */
    CHECK_EQ(attr.subuni[0], 0xFFFF);
    CHECK_EQ(attr.subchar[0], 0x1A);
    attr.subchar[0] = '?';
    attr.subchar[1] = '!';
    /* The length has to go with the bytes, as it decides how many of them are written. A
       substitute may be longer than any character of the page, here two bytes on a one-byte page. */
    attr.subchar_len = 2;
    CHECK_EQ(uc.SetUconvObject(uobj, &attr), UNI_SUCCESS);
    static const UniChar s_auc[] = {0x20AC, 0x41};
    char ab[4];
    const UniChar *pucIn = s_auc;
    size_t cucIn = 2, cbOut = 2, cSubst;
    void *pvOut = ab;
    /* Room for the two-byte substitute only. */
    CHECK_EQ(uc.UconvFromUcs(uobj, &pucIn, &cucIn, &pvOut, &cbOut, &cSubst), UNI_BUFFER_FULL);
    /* The "?!" for 0x20AC fills both bytes, so the 'A' is left for a further call while the
       substitution is already counted. */
    CHECK_EQ(cucIn, 1);
    CHECK_EQ(cSubst, 1);
    CHECK_MEM(ab, "?!", 2);
    uc.FreeUconvObject(uobj);
}

/* Works through one IBM-850 object from creation to release, and the steps build on each other:
   the state of 5 set early is looked for several times below, and the conversions continue where
   the one before stopped. */
static void test_attributes(void)
{
    UconvObject uobj = uni_open("IBM-850");
    uconv_attribute_t attr;
    CHECK_EQ(uc.QueryUconvObject(uobj, &attr, sizeof(attr), NULL), UNI_SUCCESS);
    CHECK_EQ(attr.options, UCONV_OPT_SUBST_TO_UCS | UCONV_OPT_SUBST_FROM_UCS);
    CHECK_EQ(attr.converttype, CVTTYPE_CTRL7F);
    CHECK_EQ(attr.state, 0);
    CHECK_EQ(attr.mb_min_len, 1);

    /* What is set comes back; what describes the page does not change. */
    attr.state = 5;
    attr.options = 1;
    attr.converttype = 3;
    /* These two describe the page and are ignored when set, so the same attr with its wrong values
       can be used again for the later calls. */
    attr.esid = 0x1234;
    attr.mb_max_len = 9;
    CHECK_EQ(uc.SetUconvObject(uobj, &attr), UNI_SUCCESS);
    uconv_attribute_t back;
    CHECK_EQ(uc.QueryUconvObject(uobj, &back, sizeof(back), NULL), UNI_SUCCESS);
    CHECK_EQ(back.state, 5);
    CHECK_EQ(back.options, 1);
    CHECK_EQ(back.converttype, 3);
    CHECK_EQ(back.esid, ESID_SBCS_PC);
    CHECK_EQ(back.mb_max_len, 1);

    /* A substitute of no length is refused and changes nothing. */
    back.subchar_len = 0;
    /* A valid change beside the invalid length: if the record were taken over in part before the
       refusal, the state would read 7 afterwards and not 5. */
    back.state = 7;
    CHECK_EQ(uc.SetUconvObject(uobj, &back), UNI_INVALID_ARGUMENT);
    CHECK_EQ(uc.SetUconvObject(uobj, NULL), UNI_INVALID_ARGUMENT);
    uc.QueryUconvObject(uobj, &back, sizeof(back), NULL);
    CHECK_EQ(back.state, 5);

    /* A short record gets only its part. */
    unsigned char abRec[60];
    for (unsigned i = 0; i < 60; i++)
        abRec[i] = 0xCC;
    /* Asks for 12 bytes, so offsets 0 to 11 are written and the 0xCC at offset 12 must remain. */
    CHECK_EQ(uc.QueryUconvObject(uobj, (uconv_attribute_t *)abRec, 12, NULL), UNI_SUCCESS);
    /* Puts the 16-bit field together from its low byte at offset 8 and its high byte at offset 9;
       the state at offset 11 is the last byte inside the limit. */
    CHECK_EQ(abRec[8] | abRec[9] << 8, ESID_SBCS_PC);
    CHECK_EQ(abRec[11], 5);
    CHECK_EQ(abRec[12], 0xCC);

    /* Conversion types: a NUL ends the call; 0x7F as the PC glyph. */
    static const char s_ab[] = "A\0B\x7F";
    UniChar auc[8], *puc = auc;
    const void *pvIn = s_ab;
    size_t cbIn = 4, cucOut = 8, cSubst;
    CHECK_EQ(uc.UconvToUcs(uobj, &pvIn, &cbIn, &puc, &cucOut, &cSubst), UNI_SUCCESS);
    /* Under conversion type 3 the call stops behind the NUL, with two of the four bytes unread,
       and still reports success. A caller therefore has to look at the remaining count as well as
       at the return code. */
    CHECK_EQ(cbIn, 2);
    CHECK_EQ(puc - auc, 2);
    /* Type 0 turns off both effects. The next call goes on at the 'B' with the same pointers, so
       its results land in auc[2] and auc[3], and 0x7F now comes out as the glyph 0x2302. */
    attr.converttype = 0;
    uc.SetUconvObject(uobj, &attr);
    CHECK_EQ(uc.UconvToUcs(uobj, &pvIn, &cbIn, &puc, &cucOut, &cSubst), UNI_SUCCESS);
    CHECK_EQ(cbIn, 0);
    CHECK_EQ(auc[2], 0x42);
    CHECK_EQ(auc[3], 0x2302);
    /* On the way back both the glyph and the control character become the byte 0x7F, so this type
       does not keep the two apart. */
    static const UniChar s_aucDel[] = {0x2302, 0x7F};
    const UniChar *pucIn = s_aucDel;
    size_t cucIn = 2, cbOut = 8;
    char ab[8];
    void *pvOut = ab;
    CHECK_EQ(uc.UconvFromUcs(uobj, &pucIn, &cucIn, &pvOut, &cbOut, &cSubst), UNI_SUCCESS);
    CHECK_MEM(ab, "\x7F\x7F", 2);
    /* With the default type back in force the same byte stays the control character 0x7F. */
    attr.converttype = CVTTYPE_CTRL7F;
    uc.SetUconvObject(uobj, &attr);
    pvIn = s_ab + 3;
    cbIn = 1;
    puc = auc;
    cucOut = 1;
    CHECK_EQ(uc.UconvToUcs(uobj, &pvIn, &cbIn, &puc, &cucOut, &cSubst), UNI_SUCCESS);
    CHECK_EQ(auc[0], 0x7F);

    /* No input resets the state. */
    pvIn = NULL;
    /* A null input pointer is a request and not an error. The state was last set to 5 along with
       the conversion type above, and it reads 0 after this call. */
    CHECK_EQ(uc.UconvToUcs(uobj, &pvIn, &cbIn, &puc, &cucOut, &cSubst), UNI_SUCCESS);
    uc.QueryUconvObject(uobj, &back, sizeof(back), NULL);
    CHECK_EQ(back.state, 0);
    CHECK_EQ(uc.FreeUconvObject(uobj), UNI_SUCCESS);

    /* A freed or made-up handle is refused everywhere. */
    CHECK_EQ(uc.FreeUconvObject(uobj), UNI_BAD_OBJECT);
    CHECK_EQ(uc.QueryUconvObject(uobj, &back, sizeof(back), NULL), UNI_BAD_OBJECT);
    /* The made-up handles are the address of some other object, null and 1, so a handle has to be
       recognised as one of the library's own; a test for zero would not be enough. */
    CHECK_EQ(uc.SetUconvObject((UconvObject)&back, &back), UNI_BAD_OBJECT);
    CHECK_EQ(uc.UconvToUcs(0, &pvIn, &cbIn, &puc, &cucOut, &cSubst), UNI_BAD_OBJECT);
    CHECK_EQ(uc.UconvFromUcs((UconvObject)1, &pucIn, &cucIn, &pvOut, &cbOut, &cSubst), UNI_BAD_OBJECT);
}

/* Sample entries of the table that gives, for each possible first byte, the length of the
   character it starts; 255 stands for a byte that starts none. Only the first c entries of both
   arrays count, and fUtf8 is zero where a row leaves it out. */
struct first_case {
    const char *pszName;
    unsigned char ab[8];        /* bytes ... */
    unsigned char acb[8];       /* ... and their entries */
    unsigned c;
    int fUtf8;
};

static const struct first_case s_aFirst[] = {
    {"IBM-850", {0x00, 0x41, 0x80, 0xFF}, {1, 1, 1, 1}, 4},
    {"IBM-1208", {0x41, 0x80, 0xC1, 0xC2, 0xE0, 0xEF, 0xF0, 0xFF}, {1, 255, 255, 2, 3, 3, 255, 255}, 8, 1},
    {"IBM-1200", {0x00, 0x41, 0xFF}, {2, 2, 2}, 3},
    {"IBM-943", {0x41, 0x81, 0x9F, 0xA1, 0xDF, 0xE0, 0x80}, {1, 2, 2, 1, 1, 2, 255}, 7},
    {"IBM-954", {0x41, 0xA4, 0x8E, 0x8F, 0xFF}, {1, 2, 2, 3, 255}, 5},
};

/* Compares the samples first and then tries all 256 bytes on the converter, so that table and
   conversion cannot drift apart. */
static void test_first_bytes(void)
{
    for (unsigned i = 0; i < sizeof(s_aFirst) / sizeof(s_aFirst[0]); i++) {
        const struct first_case *p = &s_aFirst[i];
        UconvObject uobj = uni_open(p->pszName);
        unsigned char abFirst[256];
        /* The record and the table are asked for independently: without a record and with size 0
           only the table is filled, and it needs 256 bytes. */
        CHECK_EQ(uc.QueryUconvObject(uobj, NULL, 0, abFirst), UNI_SUCCESS);
        for (unsigned j = 0; j < p->c; j++)
            CHECK_EQ(abFirst[p->ab[j]], p->acb[j]);
        /* The table agrees with the converter: a byte of length 1 converts alone, a lead byte
           alone is incomplete, a byte of none is illegal; except the UTF-8 leads of four bytes,
           which start no character UCS-2 holds (the converter substitutes the whole sequence). */
        for (unsigned b = 0; b < 256; b++) {
            unsigned char bIn = (unsigned char)b;
            const void *pvIn = &bIn;
            size_t cbIn = 1, cucOut = 1, cSubst;
            UniChar ucOut, *puc = &ucOut;
            /* The same object takes all the bytes in turn, so a lone lead byte must not be kept
               and joined to the byte of the next call. */
            int rc = uc.UconvToUcs(uobj, &pvIn, &cbIn, &puc, &cucOut, &cSubst);
            /* In IBM-943, 0x41 has length 1 and must succeed, 0x81 has length 2 and is incomplete,
               and 0x80 has 255 and is illegal. In UTF-8, 0xF0 also has 255 but stays incomplete by
               the exception below. */
            int rcExpect = abFirst[b] == 1 ? UNI_SUCCESS : UNI_INCOMPLETE;
            if (abFirst[b] == 255 && !(p->fUtf8 && b >= 0xF0 && b <= 0xF4))
                rcExpect = UNI_ILLEGAL_SEQUENCE;
            if (rc != rcExpect) {
                /* Fails on purpose to show the byte, as b is never -1; the break then leaves it at
                   one report for each page. */
                CHECK_EQ(b, -1);
                break;
            }
        }
        uc.FreeUconvObject(uobj);
    }
}

struct name_case {
    const char *pszName;
    int rc;
};

/* Case does not matter, but the whole name must match, so "IBM-850x" is refused. The endian
   modifier is accepted for the two-byte page and refused for IBM-850, and an unknown modifier is
   refused even where endian is allowed. */
static const struct name_case s_aNames[] = {
    {"", UNI_SUCCESS}, {"IBM-850", UNI_SUCCESS}, {"ibm-437", UNI_SUCCESS}, {"ISO8859-1", UNI_SUCCESS},
    {"IBM-1200@endian=little", UNI_SUCCESS}, {"IBM-850@endian=big", UNI_NOT_FOUND},
    {"IBM-1200@colour=red", UNI_NOT_FOUND}, {"IBM-99999", UNI_NOT_FOUND},
    {"IBM-", UNI_NOT_FOUND}, {"UTF-8", UNI_SUCCESS}, {"utf8", UNI_SUCCESS}, {"Ucs-2@endian=big", UNI_SUCCESS},
    {"UTF-16", UNI_NOT_FOUND}, {"IBM-850x", UNI_NOT_FOUND}, {"IBM-964", UNI_SUCCESS},
};

static void test_names(void)
{
    UniChar auc[64];
    for (unsigned i = 0; i < sizeof(s_aNames) / sizeof(s_aNames[0]); i++) {
        UconvObject uobj = 0;
        CHECK_EQ(uc.CreateUconvObject(uni_ucs(s_aNames[i].pszName, auc), &uobj), s_aNames[i].rc);
        /* Depends on the handle being zero before the call: a refused name then leaves nothing to
           free. */
        if (uobj)
            CHECK_EQ(uc.FreeUconvObject(uobj), UNI_SUCCESS);
    }
    UconvObject uobj;
    CHECK_EQ(uc.CreateUconvObject(NULL, &uobj), UNI_INVALID_ARGUMENT);

    /* Objects run out at some point, with their own code; freeing one makes room again. */
    static UconvObject s_auobj[4096];
    unsigned cObj = 0;
    int rc = UNI_SUCCESS;
    /* If all 4096 slots fill up, rc is still UNI_SUCCESS and the check after the loop fails, so
       the limit has to be met within the array. */
    while (cObj < 4096 && (rc = uc.CreateUconvObject(uni_ucs("IBM-437", auc), &s_auobj[cObj])) == UNI_SUCCESS)
        cObj++;
    CHECK_EQ(rc, UNI_NO_MORE_OBJECTS);
    CHECK(cObj >= 256);
    CHECK_EQ(uc.FreeUconvObject(s_auobj[0]), UNI_SUCCESS);
    /* Puts a live handle back into slot 0, so that the loop below can free every slot from 0 to
       cObj - 1 exactly once. */
    CHECK_EQ(uc.CreateUconvObject(uni_ucs("IBM-437", auc), &s_auobj[0]), UNI_SUCCESS);
    for (unsigned i = 0; i < cObj; i++)
        CHECK_EQ(uc.FreeUconvObject(s_auobj[i]), UNI_SUCCESS);

    /* "" is the process code page, IBM-850. */
    uobj = uni_open("");
    unsigned char b = 0x84;
    const void *pvIn = &b;
    size_t cbIn = 1, cucOut = 1, cSubst;
    UniChar ucOut = 0, *puc = &ucOut;
    /* The byte 0x84 gives 0xE4, as in the IBM-850 row of s_aPages. */
    CHECK_EQ(uc.UconvToUcs(uobj, &pvIn, &cbIn, &puc, &cucOut, &cSubst), UNI_SUCCESS);
    CHECK_EQ(ucOut, 0xE4);
    uc.FreeUconvObject(uobj);

    /* Code-page numbers to names. */
    static const struct { ULONG ulCp; const char *pszName; } s_aCp[] = {
        {850, "IBM-850"}, {437, "IBM-437"}, {1208, "IBM-1208"}, {1200, "IBM-1200"},
        {943, "IBM-943"}, {0, "IBM-850"},
    };
    for (unsigned i = 0; i < sizeof(s_aCp) / sizeof(s_aCp[0]); i++) {
        UniChar auc[16], aucExpect[16];
        CHECK_EQ(uc.MapCpToUcsCp(s_aCp[i].ulCp, auc, 16), UNI_SUCCESS);
        uni_ucs(s_aCp[i].pszName, aucExpect);
        /* Compares one unit more than the length, so that the terminator is checked too, at two
           bytes a unit. */
        CHECK_MEM(auc, aucExpect, (uni_ucslen(aucExpect) + 1) * 2);
    }
    CHECK_EQ(uc.MapCpToUcsCp(12345, auc, 16), UNI_NOT_FOUND);
    /* "IBM-850" has 7 units and needs an eighth for its terminator, so room for 7 is refused and
       room for 8 is just enough. */
    CHECK_EQ(uc.MapCpToUcsCp(850, auc, 7), UNI_BUFFER_FULL);
    CHECK_EQ(uc.MapCpToUcsCp(850, auc, 8), UNI_SUCCESS);
    CHECK_EQ(uc.MapCpToUcsCp(850, NULL, 8), UNI_INVALID_ARGUMENT);
}

int main(void)
{
    CHECK(uni_load());
    /* The tests call through the pointers in uc, so they are skipped when the services could not
       be loaded. */
    if (!uc.CreateUconvObject)
        return test_done();
    test_round_trips();
    test_bad_input();
    test_substitution();
    test_attributes();
    test_first_bytes();
    test_names();
    return test_done();
}
