/* Classification and case mapping of every byte, EOF and ASCII wide characters, compared with the host C library's "C" locale. */
#include <ctype.h>
#include <wctype.h>
#include "compare.h"

/* The classification functions return any nonzero int for yes, and the number differs between
   libraries. Only the name of a class that holds is printed, so equal answers give equal text. */
static void out_flag(const char *pszName, int f)
{
    if (f) {
        out_str(" ");
        out_str(pszName);
    }
}

/* Plain calls, so a macro of the same name in the header is expanded here. Letter case and toascii
   results are printed as numbers, because they can be unprintable bytes. */
static void out_byte(int c)
{
    out_int(c);
    out_flag("alnum", isalnum(c));
    out_flag("alpha", isalpha(c));
    out_flag("blank", isblank(c));
    out_flag("cntrl", iscntrl(c));
    out_flag("digit", isdigit(c));
    out_flag("graph", isgraph(c));
    out_flag("lower", islower(c));
    out_flag("print", isprint(c));
    out_flag("punct", ispunct(c));
    out_flag("space", isspace(c));
    out_flag("upper", isupper(c));
    out_flag("xdigit", isxdigit(c));
    out_flag("ascii", isascii(c));
    out_str(" toascii ");
    out_int(toascii(c));
    out_str(" toupper ");
    out_int(toupper(c));
    out_str(" tolower ");
    out_int(tolower(c));
    out_nl();
}

/* The same through the functions rather than the macros. */
static void out_byte_calls(int c)
{
    out_int(c);
    /* A function-like macro expands only when an opening parenthesis directly follows its name.
       The parentheses around each name keep the macro out and reach the library function. */
    out_flag("alnum", (isalnum)(c));
    out_flag("alpha", (isalpha)(c));
    out_flag("blank", (isblank)(c));
    out_flag("cntrl", (iscntrl)(c));
    out_flag("digit", (isdigit)(c));
    out_flag("graph", (isgraph)(c));
    out_flag("lower", (islower)(c));
    out_flag("print", (isprint)(c));
    out_flag("punct", (ispunct)(c));
    out_flag("space", (isspace)(c));
    out_flag("upper", (isupper)(c));
    out_flag("xdigit", (isxdigit)(c));
    out_flag("ascii", (isascii)(c));
    out_str(" toascii ");
    out_int((toascii)(c));
    out_str(" toupper ");
    out_int((toupper)(c));
    out_str(" tolower ");
    out_int((tolower)(c));
    out_nl();
}

static void out_wide(wint_t wc)
{
    out_hex((unsigned)wc);
    out_flag("alnum", iswalnum(wc));
    out_flag("alpha", iswalpha(wc));
    out_flag("blank", iswblank(wc));
    out_flag("cntrl", iswcntrl(wc));
    out_flag("digit", iswdigit(wc));
    out_flag("graph", iswgraph(wc));
    out_flag("lower", iswlower(wc));
    out_flag("print", iswprint(wc));
    out_flag("punct", iswpunct(wc));
    out_flag("space", iswspace(wc));
    out_flag("upper", iswupper(wc));
    out_flag("xdigit", iswxdigit(wc));
    out_str(" towupper ");
    out_hex((unsigned)towupper(wc));
    out_str(" towlower ");
    out_hex((unsigned)towlower(wc));
    out_nl();
}

int main(void)
{
    /* The standard defines these calls only for EOF and the values of an unsigned char, so -1 is
       the one negative argument allowed. */
    out_byte(-1);   /* EOF */
    out_byte_calls(-1);
    for (int c = 0; c <= 255; c++) {
        out_byte(c);
        out_byte_calls(c);
    }
    for (wint_t wc = 0; wc <= 0x7f; wc++)
        out_wide(wc);
    /* WEOF belongs to no class and the case mappings return it unchanged, so this line shows two
       equal numbers and no class names. */
    out_wide(WEOF);
    return 0;
}
