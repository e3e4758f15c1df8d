/* Character types, numeric values, case maps and collation of the Unicode services. */
#include "unicommon.h"

/* Pastes u onto the literal, so the text is held in 16-bit units, and casts it to the type the
   services take. The argument has to be a string literal itself, as an operand of ## is not
   expanded first. */
#define U(s) ((const UniChar *)u##s)

/* One character with the bits it must and must not have. A bit in the mask but not in the expected
   value must be clear, and a bit outside the mask is not tested: the row for 0x0661 wants
   UNICT_NUMBER set and UNICT_DIGIT and UNICT_SYMBOL clear, and leaves the rest open. */
struct type_case {
    UniChar uc;
    unsigned short fMask, fType;        /* itype & fMask must be fType */
    unsigned short fExtMask, fExt;
};

/* With this mask the comparison is exact, so ALL with 0 in the extended pair means that no
   extended bit may be set. */
#define ALL 0xFFFF
static const struct type_case s_aTypes[] = {
    {'A', ALL, UNICT_UPPER | UNICT_XDIGIT | UNICT_ALPHA | UNICT_ALNUM | UNICT_GRAPH | UNICT_PRINT | UNICT_ASCII, ALL, 0},
    {'a', ALL, UNICT_LOWER | UNICT_XDIGIT | UNICT_ALPHA | UNICT_ALNUM | UNICT_GRAPH | UNICT_PRINT | UNICT_ASCII, ALL, 0},
    {'z', ALL, UNICT_LOWER | UNICT_ALPHA | UNICT_ALNUM | UNICT_GRAPH | UNICT_PRINT | UNICT_ASCII, ALL, 0},
    {'5', ALL, UNICT_DIGIT | UNICT_XDIGIT | UNICT_ALNUM | UNICT_GRAPH | UNICT_PRINT | UNICT_NUMBER | UNICT_ASCII, ALL, 0},
    {' ', ALL, UNICT_SPACE | UNICT_BLANK | UNICT_PRINT | UNICT_ASCII, ALL, 0},
    {'\t', ALL, UNICT_SPACE | UNICT_BLANK | UNICT_CNTRL | UNICT_ASCII, ALL, 0},
    {'\n', ALL, UNICT_SPACE | UNICT_CNTRL | UNICT_ASCII, ALL, 0},
    {'$', ALL, UNICT_PUNCT | UNICT_GRAPH | UNICT_PRINT | UNICT_SYMBOL | UNICT_ASCII, ALL, 0},
    {'!', ALL, UNICT_PUNCT | UNICT_GRAPH | UNICT_PRINT | UNICT_ASCII, ALL, 0},
    {0x7F, ALL, UNICT_CNTRL | UNICT_ASCII, ALL, 0},
    {0xE4, ALL, UNICT_LOWER | UNICT_ALPHA | UNICT_ALNUM | UNICT_GRAPH | UNICT_PRINT, ALL, 0},
    {0xC4, ALL, UNICT_UPPER | UNICT_ALPHA | UNICT_ALNUM | UNICT_GRAPH | UNICT_PRINT, ALL, 0},
    {0xD7, ALL, UNICT_PUNCT | UNICT_GRAPH | UNICT_PRINT | UNICT_SYMBOL, ALL, 0},
    {0x20AC, ALL, UNICT_PUNCT | UNICT_GRAPH | UNICT_PRINT | UNICT_SYMBOL, ALL, 0},
    {0x0101, UNICT_LOWER | UNICT_UPPER | UNICT_ALPHA | UNICT_ASCII, UNICT_LOWER | UNICT_ALPHA, ALL, 0},
    {0x0391, UNICT_LOWER | UNICT_UPPER | UNICT_ALPHA, UNICT_UPPER | UNICT_ALPHA, ALL, 0},
    {0x4E00, UNICT_ALPHA | UNICT_NUMBER | UNICT_UPPER | UNICT_LOWER, UNICT_ALPHA | UNICT_NUMBER, ALL, UNIEXT_IDEOGRAPH},
    {0x6F22, UNICT_ALPHA | UNICT_NUMBER | UNICT_PUNCT, UNICT_ALPHA, ALL, UNIEXT_IDEOGRAPH},
    {0x3042, UNICT_ALPHA | UNICT_PUNCT, UNICT_ALPHA, ALL, UNIEXT_HIRAGANA},
    {0x30A2, UNICT_ALPHA, UNICT_ALPHA, ALL, UNIEXT_KATAKANA},
    {0xFF21, UNICT_UPPER | UNICT_ALPHA | UNICT_ASCII, UNICT_UPPER | UNICT_ALPHA, ALL, UNIEXT_FULLWIDTH},
    {0x0661, UNICT_NUMBER | UNICT_DIGIT | UNICT_SYMBOL, UNICT_NUMBER, ALL, 0},
    {0x00BD, UNICT_NUMBER | UNICT_DIGIT | UNICT_ALPHA, UNICT_NUMBER, ALL, 0},
    {0x0300, UNICT_MARK | UNICT_SPACE, UNICT_MARK, ALL, 0},
    {0x2028, UNICT_SPACE | UNICT_GRAPH, UNICT_SPACE, ALL, 0},
    {0x2192, UNICT_SYMBOL | UNICT_ALPHA | UNICT_PRINT, UNICT_SYMBOL | UNICT_PRINT, ALL, 0},
};

/* Looks up the record of each character in the table and compares both of its words under their
   masks. Matching rows go by without a check of their own. */
static void test_types(void)
{
    for (unsigned i = 0; i < sizeof(s_aTypes) / sizeof(s_aTypes[0]); i++) {
        const struct type_case *p = &s_aTypes[i];
        const UNICTYPE *pType = lu.QueryCharType(p->uc);
        CHECK(pType != NULL);
        /* The record is read below, so a missing one ends this row after its failed check. */
        if (!pType)
            continue;
        if ((pType->itype & p->fMask) != p->fType || (pType->extend & p->fExtMask) != p->fExt) {
            CHECK_EQ(p->uc, -1);            /* names the character */
            CHECK_EQ(pType->itype & p->fMask, p->fType);
            CHECK_EQ(pType->extend & p->fExtMask, p->fExt);
        }
    }
    /* The two noncharacters at the top of the range have no record at all, so a caller has to test
       for NULL before it reads itype. */
    CHECK(lu.QueryCharType(0xFFFF) == NULL);
    CHECK(lu.QueryCharType(0xFFFE) == NULL);
    /* The ASCII bit is exactly the first 128 values; every record is one per character. */
    CHECK(lu.QueryCharType('x') != lu.QueryCharType('y'));
    CHECK(lu.QueryCharType(0x7F)->itype & UNICT_ASCII);
    CHECK(!(lu.QueryCharType(0x80)->itype & UNICT_ASCII));
}

/* A character without a whole-number value gives -1. That is not the same question as its type:
   0x00BD, one half, has UNICT_NUMBER in s_aTypes yet gives -1 here, and 'f' gives -1 although it
   is a hexadecimal digit. Values may go beyond one digit, as 0x216F with 1000 shows. */
static void test_numbers(void)
{
    static const struct { UniChar uc; int iValue; } s_a[] = {
        {'0', 0}, {'7', 7}, {0x0663, 3}, {0x0969, 3}, {0xFF19, 9}, {0x00B2, 2}, {0x2079, 9},
        {0x2167, 8}, {0x2473, 20}, {0x216F, 1000}, {0x3007, 0}, {0x4E09, 3}, {0x5341, 10},
        {'A', -1}, {'f', -1}, {0x00BD, -1}, {0x4E01, -1}, {0xFFFF, -1},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++)
        if (lu.QueryNumericValue(s_a[i].uc) != s_a[i].iValue) {
            /* A UniChar is unsigned and never equals -1, so this check fails on purpose to get the
               character into the output beside the wrong value. */
            CHECK_EQ(s_a[i].uc, -1);
            CHECK_EQ(lu.QueryNumericValue(s_a[i].uc), s_a[i].iValue);
        }
}

/* Runs each character through the plain maps and through the maps that take a locale, under de_DE,
   "C" and a null handle. */
static void test_case(void)
{
    /* Each map turns one unit into exactly one unit, so 0xDF, whose capital form takes two
       letters, stays as it is. Going up and down again need not lead back: 0x131 goes up to 'I',
       and 0x130 goes down to 'i'. */
    static const struct { UniChar uc, ucUpper, ucLower; } s_a[] = {
        {'a', 'A', 'a'}, {'A', 'A', 'a'}, {'1', '1', '1'}, {0xE4, 0xC4, 0xE4}, {0xC4, 0xC4, 0xE4},
        {0xFF, 0x178, 0xFF}, {0x178, 0x178, 0xFF}, {0xDF, 0xDF, 0xDF}, {0x3B1, 0x391, 0x3B1},
        {0x410, 0x410, 0x430}, {0x131, 'I', 0x131}, {0x130, 0x130, 'i'}, {0xFF41, 0xFF21, 0xFF41},
        {0x4E00, 0x4E00, 0x4E00}, {0xFFFF, 0xFFFF, 0xFFFF},
    };
    LocaleObject lobjC = 0, lobjDe = 0;
    CHECK_EQ(lu.CreateLocaleObject(UNI_MBS_STRING_POINTER, "C", &lobjC), UNI_SUCCESS);
    CHECK_EQ(lu.CreateLocaleObject(UNI_MBS_STRING_POINTER, "de_DE", &lobjDe), UNI_SUCCESS);
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        UniChar uc = s_a[i].uc;
        CHECK_EQ(lu.Toupper(uc), s_a[i].ucUpper);
        CHECK_EQ(lu.Tolower(uc), s_a[i].ucLower);
        CHECK_EQ(lu.TransUpper(lobjDe, uc), s_a[i].ucUpper);
        CHECK_EQ(lu.TransLower(lobjDe, uc), s_a[i].ucLower);
        /* "C" maps only the ASCII letters; so does a handle that is no locale object. */
        int fAscii = uc < 0x80;
        /* What counts is whether the input is ASCII, not the result: 0x131 stays 0x131 here
           although its capital is 'I', and 0xE4 stays 0xE4 where de_DE gives 0xC4. */
        CHECK_EQ(lu.TransUpper(lobjC, uc), fAscii ? s_a[i].ucUpper : uc);
        CHECK_EQ(lu.TransLower(lobjC, uc), fAscii ? s_a[i].ucLower : uc);
        CHECK_EQ(lu.TransUpper(0, uc), fAscii ? s_a[i].ucUpper : uc);
    }
    lu.FreeLocaleObject(lobjC);
    lu.FreeLocaleObject(lobjDe);
}

/* Each list is in the locale's order. */
static const UniChar *const s_apucC[] = {
    U("10"), U("9"), U("Apfel"), U("Apple"), U("Banana"), U("Z\u00fcrich"), U("a b"), U("ab"),
    U("apple"), U("banana"), U("ss"), U("st"), U("zebra"), U("\u00c4pfel"), U("\u00df"),
};
/* Letters are compared first without case or accent, which only break ties. So "Apfel" and its
   umlaut form both come before "apple", "apple" comes just before "Apple", and 0xDF sorts as "ss"
   but after it, still before "st". */
static const UniChar *const s_apucLatin[] = {
    U("10"), U("9"), U("a b"), U("Apfel"), U("\u00c4pfel"), U("apple"), U("Apple"), U("banana"),
    U("Banana"), U("ss"), U("\u00df"), U("st"), U("zebra"), U("Z\u00fcrich"),
};

/* Checks a strictly ascending list by comparing every pair in both directions, once with Strcoll
   and once through the Strxfrm keys, which must agree. The list may have at most 16 strings, the
   rows of aaucKey, and each key must fit into 64 units with its terminator. */
static void check_order(const char *pszLocale, const UniChar *const *papuc, unsigned c)
{
    LocaleObject lobj = 0;
    CHECK_EQ(lu.CreateLocaleObject(UNI_MBS_STRING_POINTER, pszLocale, &lobj), UNI_SUCCESS);
    UniChar aaucKey[16][64];
    for (unsigned i = 0; i < c; i++) {
        /* The returned length leaves out the terminator, so a value below 64 means that the whole
           key and its terminator were written. */
        size_t cuc = lu.Strxfrm(lobj, aaucKey[i], papuc[i], 64);
        CHECK(cuc < 64);
        CHECK_EQ(aaucKey[i][cuc], 0);
        CHECK_EQ(lu.Strcoll(lobj, papuc[i], papuc[i]), 0);
    }
    for (unsigned i = 0; i < c; i++)
        for (unsigned j = 0; j < c; j++) {
            int iColl = lu.Strcoll(lobj, papuc[i], papuc[j]);
            int iKeys = lu.Strncmp(aaucKey[i], aaucKey[j], 64);
            /* The position in the list is the expected order: -1 for i before j, 0 for the same
               string, 1 for i after j. */
            int iExpect = i < j ? -1 : i > j;
            /* Only the sign of a comparison is relied on, so both results are reduced to -1, 0 or
               1 first. */
            if ((iColl > 0) - (iColl < 0) != iExpect || (iKeys > 0) - (iKeys < 0) != iExpect) {
                CHECK_EQ(i, j);             /* names the pair */
                CHECK_EQ(iColl, iExpect);
                CHECK_EQ(iKeys, iExpect);
            }
        }
    lu.FreeLocaleObject(lobj);
}

/* Checks the order of whole lists first, then the edges of key building: too little room, no
   buffer, control characters and the empty string. */
static void test_collation(void)
{
    check_order("C", s_apucC, sizeof(s_apucC) / sizeof(s_apucC[0]));
    check_order("en_US", s_apucLatin, sizeof(s_apucLatin) / sizeof(s_apucLatin[0]));
    check_order("de_DE", s_apucLatin, sizeof(s_apucLatin) / sizeof(s_apucLatin[0]));

    /* A key that does not fit: its full length, the units that fit, no terminator. */
    LocaleObject lobj = 0;
    lu.CreateLocaleObject(UNI_MBS_STRING_POINTER, "en_US", &lobj);
    UniChar aucFull[32], aucPart[8];
    size_t cucFull = lu.Strxfrm(lobj, aucFull, U("Hello"), 32);
    /* Five letters at three units each and two more make 17 units, well within the 32 of aucFull. */
    CHECK_EQ(cucFull, 3 * 5 + 2);
    for (unsigned i = 0; i < 8; i++)
        aucPart[i] = 0x5555;
    /* With room for 4 the call still returns 17, so a caller learns the size it needs. The 0x5555
       in aucPart[4] must survive, which shows that neither a fifth unit nor a terminator was
       written. */
    CHECK_EQ(lu.Strxfrm(lobj, aucPart, U("Hello"), 4), cucFull);
    CHECK_MEM(aucPart, aucFull, 4 * sizeof(UniChar));
    CHECK_EQ(aucPart[4], 0x5555);
    /* With no room the buffer may be NULL, which makes this a pure length query; the terminator
       needs one unit more than the result. */
    CHECK_EQ(lu.Strxfrm(lobj, NULL, U("Hello"), 0), cucFull);
    /* Controls weigh like punctuation, below the space; only the empty
       string has the empty key, below every other. */
    CHECK(lu.Strcoll(lobj, U("a\tb"), U("ab")) < 0);
    CHECK(lu.Strcoll(lobj, U("a\tb"), U("a b")) < 0);
    CHECK_EQ(lu.Strxfrm(lobj, aucFull, U(""), 32), 0);
    CHECK_EQ(aucFull[0], 0);
    CHECK(lu.Strxfrm(lobj, aucFull, U("\x01\n"), 32) > 0);
    CHECK(lu.Strcoll(lobj, U("\x01"), U(" ")) < 0);
    CHECK(lu.Strcoll(lobj, U(""), U("\x01")) < 0);
    /* In "C" the key is the string. */
    LocaleObject lobjC = 0;
    lu.CreateLocaleObject(UNI_MBS_STRING_POINTER, "C", &lobjC);
    CHECK_EQ(lu.Strxfrm(lobjC, aucFull, U("Hi\u00e4"), 32), 3);
    /* Four units are compared for a length of three, so that the terminator is covered too. */
    CHECK_MEM(aucFull, U("Hi\u00e4"), 4 * sizeof(UniChar));
    /* Units compare as unsigned numbers; taken as signed, 0xFFFF would be -1 and sort below 'A'. */
    CHECK(lu.Strcoll(lobjC, U("\uffff"), U("A")) > 0);
    lu.FreeLocaleObject(lobj);
    lu.FreeLocaleObject(lobjC);
}

static void test_strings(void)
{
    /* The count limits the comparison, and a terminator ends it earlier: "abc" and "abd" are equal
       over 2 units and differ over 3, while a count of 9 does not read past the end. */
    static const struct { const UniChar *puc1, *puc2; size_t cuc; int iSign; } s_a[] = {
        {U("abc"), U("abd"), 2, 0}, {U("abc"), U("abd"), 3, -1}, {U("abd"), U("abc"), 9, 1},
        {U("ab"), U("abc"), 5, -1}, {U("abc"), U("abc"), 9, 0}, {U("x"), U("y"), 0, 0},
        {U("\uffff"), U("A"), 1, 1}, {U("\u00e4"), U("\u0101"), 1, -1},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        int iRes = lu.Strncmp(s_a[i].puc1, s_a[i].puc2, s_a[i].cuc);
        CHECK_EQ((iRes > 0) - (iRes < 0), s_a[i].iSign);
    }
    CHECK_EQ(lu.Strlen(U("")), 0);
    CHECK_EQ(lu.Strlen(U("abc\u20ac")), 4);
    CHECK_EQ(lu.Strlen(NULL), 0);
}

int main(void)
{
    CHECK(uni_load());
    /* The services are called through pointers in lu, so without them the tests cannot run, and
       the failed load above is what remains to be reported. */
    if (!lu.QueryCharType)
        return test_done();
    test_types();
    test_numbers();
    test_case();
    test_collation();
    test_strings();
    return test_done();
}
