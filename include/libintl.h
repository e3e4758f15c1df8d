/*
 * Translation of messages through the catalogues of text domains.
 */
#ifndef _LIBINTL_H_
#define _LIBINTL_H_

#ifdef __cplusplus
extern "C" {
#endif

/* The translation of msgid in the default domain, or msgid itself. */
char *gettext(const char *__msgid) __asm__("__gettext");
char *dgettext(const char *__domainname, const char *__msgid) __asm__("__dgettext");
char *dcgettext(const char *__domainname, const char *__msgid, int __category) __asm__("__dcgettext");
/* The plural form for n; untranslated: msgid1 when n is 1, else msgid2. */
char *ngettext(const char *__msgid1, const char *__msgid2, unsigned long __n) __asm__("__ngettext");
char *dngettext(const char *__domainname, const char *__msgid1, const char *__msgid2, unsigned long __n)
    __asm__("__dngettext");
char *dcngettext(const char *__domainname, const char *__msgid1, const char *__msgid2, unsigned long __n,
                 int __category) __asm__("__dcngettext");

/* The default domain ("messages" at first); NULL answers the current one. */
char *textdomain(const char *__domainname) __asm__("__textdomain");
/* The directory of a domain's catalogues, and the character set its
   translations are given in; NULL answers the current value. */
char *bindtextdomain(const char *__domainname, const char *__dirname) __asm__("__bindtextdomain");
char *bind_textdomain_codeset(const char *__domainname, const char *__codeset) __asm__("__bind_textdomain_codeset");

/* Counts the changes of the locale, of a binding and of the default
   domain; a cached translation is looked up again when it moved. */
extern int _nl_msg_cat_cntr;

#ifdef __cplusplus
}
#endif

#endif
