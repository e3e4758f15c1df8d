// Classification and case mapping of bytes: the out-of-line functions.
#include <ctype.h>

extern "C" {

// Byte classification reduces to passing a mask of class bits to __istype, with alnum joining the
// alpha and digit bits in one mask. Case mapping and digittoint go through the matching header
// helpers, while isascii and toascii are pure arithmetic on the argument.
int isalnum(int c) { return __istype(c, __CT_ALPHA | __CT_DIGIT); }
int isalpha(int c) { return __istype(c, __CT_ALPHA); }
int isblank(int c) { return __istype(c, __CT_BLANK); }
int iscntrl(int c) { return __istype(c, __CT_CNTRL); }
int isdigit(int c) { return __istype(c, __CT_DIGIT); }
int isgraph(int c) { return __istype(c, __CT_GRAPH); }
int islower(int c) { return __istype(c, __CT_LOWER); }
int isprint(int c) { return __istype(c, __CT_PRINT); }
int ispunct(int c) { return __istype(c, __CT_PUNCT); }
int isspace(int c) { return __istype(c, __CT_SPACE); }
int isupper(int c) { return __istype(c, __CT_UPPER); }
int isxdigit(int c) { return __istype(c, __CT_XDIGIT); }
int ishexnumber(int c) { return __istype(c, __CT_XDIGIT); }
// By the decimal-digit bit, not the number bit.
int isnumber(int c) { return __istype(c, __CT_DIGIT); }
int isideogram(int c) { return __istype(c, __CT_IDEOGRAM); }
int isrune(int c) { return __istype(c, __CT_ANYCLASS); }
// The unsigned cast makes negative values huge, so one comparison rejects both -1 and 0x80.
int isascii(int c) { return (unsigned)c <= 0x7f; }
// Drops the higher bits instead of rejecting them: 0xe9 becomes 0x69.
int toascii(int c) { return c & 0x7f; }
int digittoint(int c) { return (int)__ctype(c, __CT_DIGITVALUE); }
int toupper(int c) { return __toupper(c); }
int tolower(int c) { return __tolower(c); }
int _toupper(int c) { return __toupper(c); }
int _tolower(int c) { return __tolower(c); }

}  // extern "C"
