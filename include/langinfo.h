/*
 * Strings of the current locale by item number.
 */
#ifndef _LANGINFO_H_
#define _LANGINFO_H_

#ifndef _NL_ITEM_DECLARED
#define _NL_ITEM_DECLARED
typedef int nl_item;
#endif

#define D_T_FMT         1   /* date and time format of strftime */
#define D_FMT           2
#define T_FMT           3
#define AM_STR          4
#define PM_STR          5
#define ABDAY_1         6   /* abbreviated day names, Sunday first */
#define ABDAY_2         7
#define ABDAY_3         8
#define ABDAY_4         9
#define ABDAY_5         10
#define ABDAY_6         11
#define ABDAY_7         12
#define DAY_1           13  /* full day names */
#define DAY_2           14
#define DAY_3           15
#define DAY_4           16
#define DAY_5           17
#define DAY_6           18
#define DAY_7           19
#define ABMON_1         20  /* abbreviated month names */
#define ABMON_2         21
#define ABMON_3         22
#define ABMON_4         23
#define ABMON_5         24
#define ABMON_6         25
#define ABMON_7         26
#define ABMON_8         27
#define ABMON_9         28
#define ABMON_10        29
#define ABMON_11        30
#define ABMON_12        31
#define MON_1           32  /* full month names */
#define MON_2           33
#define MON_3           34
#define MON_4           35
#define MON_5           36
#define MON_6           37
#define MON_7           38
#define MON_8           39
#define MON_9           40
#define MON_10          41
#define MON_11          42
#define MON_12          43
#define RADIXCHAR       44
#define THOUSEP         45
#define YESSTR          46
#define NOSTR           47
#define CRNCYSTR        48  /* currency symbol: "-" before the amount, "+" after, "." for the radix */
#define CODESET         49  /* name of the character set */
#define T_FMT_AMPM      55
#define ERA             56
#define ERA_D_FMT       57
#define ERA_D_T_FMT     58
#define ERA_T_FMT       59
#define ALT_DIGITS      60
#define YESEXPR         61
#define NOEXPR          62
#define DATESEP         63
#define TIMESEP         64
#define LISTSEP         65

#ifdef __cplusplus
extern "C" {
#endif

/* Points into the locale's records (valid until that category changes);
   "" for an item without a string. */
char *nl_langinfo(nl_item __item) __asm__("_std_nl_langinfo");

#ifdef __cplusplus
}
#endif

#endif
