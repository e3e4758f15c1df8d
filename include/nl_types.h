/*
 * Message catalogues by set and message number.
 */
#ifndef _NL_TYPES_H_
#define _NL_TYPES_H_

#ifndef _NL_ITEM_DECLARED
#define _NL_ITEM_DECLARED
typedef int nl_item;
#endif

/* An open catalogue; (nl_catd)-1 is the failure value. */
typedef struct _nl_catd_s *nl_catd;

#define NL_SETD         1   /* the default set */
#define NL_CAT_LOCALE   1   /* catopen: the locale of LC_MESSAGES, not LANG */

#ifdef __cplusplus
extern "C" {
#endif

/* A name with a "/" is the file itself; any other is looked up through
   NLSPATH (";"-separated templates of %N the name, %L the locale, %l its
   language, %t its territory, %c its code set, %% a percent sign). */
nl_catd catopen(const char *__name, int __oflag) __asm__("catopen");
/* The message, or s when the catalogue has none of that number. */
char   *catgets(nl_catd __catd, int __set_id, int __msg_id, const char *__s) __asm__("catgets");
int     catclose(nl_catd __catd) __asm__("catclose");

#ifdef __cplusplus
}
#endif

#endif
