/*
 * The demonstration program: its arguments (with the flag byte in front of
 * each), its environment and a few threads, all printed through DosWrite.
 */
#include <os2.h>
#include <stdlib.h>

/* Text goes out through small helpers that measure strings and convert numbers themselves, without
   stdio. main prints its arguments, then the environment, then starts three workers and waits for
   all of them. Each worker assembles its line in a buffer on its own stack with append and
   appendNum, writes it, and only then adds itself to g_cThreadsDone, which main reads after the
   waits. */
int _beginthread(void (*pfnStart)(void *), void *pvStack, unsigned cbStack, void *pvArg) __asm__("_beginthread");
int _gettid(void) __asm__("_gettid");
extern char **environ __asm__("_std_environ");

static unsigned long len(const char *psz)
{
    unsigned long cch = 0;
    while (psz[cch])
        cch++;
    return cch;
}

static void out(const char *psz)
{
    ULONG cb;
    DosWrite(1, (PVOID)psz, len(psz), &cb);
}

/* Digits are produced from the lowest up, so they are stored backwards from the end of the buffer.
   The do loop runs at least once, so 0 prints as one digit. */
static void outNum(unsigned long ul, unsigned uBase)
{
    char sz[16], *p = sz + sizeof(sz) - 1;
    *p = '\0';
    do {
        *--p = "0123456789abcdef"[ul % uBase];
        ul /= uBase;
    } while (ul);
    out(p);
}

static volatile unsigned long g_cThreadsDone;

/* Returns the new end so that calls can be chained; it writes no terminator, which is left to the
   caller. */
static char *append(char *pch, const char *psz)
{
    while (*psz)
        *pch++ = *psz++;
    return pch;
}

static char *appendNum(char *pch, unsigned long ul)
{
    char sz[16], *p = sz + sizeof(sz) - 1;
    *p = '\0';
    do {
        *--p = (char)('0' + ul % 10);
        ul /= 10;
    } while (ul);
    return append(pch, p);
}

/* Each thread writes its line with one call, so lines do not mix. */
static void worker(void *pvArg)
{
    unsigned long i, ulSum = 0;
    char szLine[80], *pch = szLine;
    /* An argument of 100 gives 5050. */
    for (i = 1; i <= (unsigned long)pvArg; i++)
        ulSum += i;
    pch = append(pch, "  thread ");
    pch = appendNum(pch, (unsigned long)_gettid());
    pch = append(pch, ": 1 + ... + ");
    pch = appendNum(pch, (unsigned long)pvArg);
    pch = append(pch, " = ");
    pch = appendNum(pch, ulSum);
    pch = append(pch, "\n");
    *pch = '\0';
    out(szLine);
    /* Workers may finish at the same moment, and a plain increment could lose a count. */
    __atomic_add_fetch(&g_cThreadsDone, 1, __ATOMIC_SEQ_CST);
}

int main(int argc, char **argv)
{
    static const char *const apszShown[] = {"HOME", "PATH", "LANG", "DEMO_GREETING"};
    unsigned long c;
    int i;

    out("hello from zarvo6\n\narguments:\n");
    for (i = 0; i < argc; i++) {
        out("  argv[");
        outNum((unsigned long)i, 10);
        out("] flags 0x");
        /* The flag byte sits just before the string; the cast keeps values from 0x80 up from being
           sign-extended. */
        outNum((unsigned char)argv[i][-1], 16);
        out(": \"");
        out(argv[i]);
        out("\"\n");
    }

    /* The last argument 0 keeps a value that is already set. Running before the count, it includes
       the variable in the total. */
    setenv("DEMO_GREETING", "set by the program", 0);
    for (c = 0; environ[c]; c++)
        ;
    out("\nenvironment: ");
    outNum(c, 10);
    out(" variables\n");
    for (i = 0; i < (int)(sizeof(apszShown) / sizeof(apszShown[0])); i++) {
        const char *psz = getenv(apszShown[i]);
        out("  ");
        out(apszShown[i]);
        out(psz ? "=" : " is not set");
        out(psz ? psz : "");
        out("\n");
    }

    out("\nthreads:\n");
    {
        TID atid[3];
        for (i = 0; i < 3; i++) {
            /* The number itself travels in the pointer (100, 200, 300), so no thread depends on
               the changing i. */
            atid[i] = (TID)_beginthread(worker, 0, 65536, (void *)(unsigned long)((i + 1) * 100));
            if ((int)atid[i] == -1) {
                out("  _beginthread failed\n");
                return 1;
            }
        }
        /* Waiting here makes the count final before it is printed and keeps main from returning
           while workers still run. */
        for (i = 0; i < 3; i++)
            DosWaitThread(&atid[i], 0);
    }
    out("  ");
    outNum(g_cThreadsDone, 10);
    out(" threads done\n");
    return 0;
}
