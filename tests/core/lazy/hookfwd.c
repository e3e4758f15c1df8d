/* A hook module that logs into HOOKLOG: its letter (HOOKFWD_LETTER, 'F'
   unless built otherwise) on load and with each call. */

#ifndef HOOKFWD_LETTER
#define HOOKFWD_LETTER 'F'
#endif

void hooklog_add(const char *psz);
void hooklog_entry(char chModule, char chEntry, void *pfnEntry, const char *pszEntry, void *a0, void *a1, void *a2,
                   void *a3);

void hookThree(void *a0, void *a1, void *a2, void *a3)
{
    hooklog_entry(HOOKFWD_LETTER, '3', (void *)hookThree, "hookThree", a0, a1, a2, a3);
}

static void __attribute__((constructor)) loaded(void)
{
    static const char s_sz[] = {HOOKFWD_LETTER, '+', 0};
    hooklog_add(s_sz);
}
