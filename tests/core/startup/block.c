/* The argument block of start-up: its layout, 16-byte alignment, bounds on the stack, and environ. */
#include <os2.h>
#include <stdlib.h>
#include "harness.h"
#include "child.h"

extern char **_org_environ __asm__("_org_environ");
extern char **environ __asm__("_std_environ");

/*
 * The start-up routine pushes the flags word for __init_app just below the
 * frame that moved thread 1 to its stack object, 24 bytes below the top of
 * that stack; the stack pointer is there when the block is reserved, and
 * the block must end at or below it.
 */
static const ULONG *flagsSlot(void)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    return (const ULONG *)((const char *)ptib->tib_pstacklimit - 24);
}

static int checkBlock(int argc, char **argv, char **envp)
{
    const unsigned long *pBlock = (const unsigned long *)((char *)argv - 20);
    PTIB ptib;
    PPIB ppib;
    const char *pchEnd;
    int i;

    CHECK_EQ((unsigned long)pBlock & 15, 0);
    CHECK_EQ(pBlock[0], (unsigned long)argc);
    CHECK_EQ(pBlock[1], (unsigned long)argv);
    CHECK_EQ(pBlock[2], (unsigned long)envp);
    CHECK(envp == _org_environ);
    /* The main thread's exception registration record heads its chain. */
    DosGetInfoBlocks(&ptib, &ppib);
    CHECK_EQ((unsigned long)ptib->tib_pexchain, (unsigned long)(pBlock + 3));
    CHECK(pBlock[4] != 0);
    CHECK(argv[argc] == NULL);
    /* The strings follow the vector, each behind its flag byte. */
    pchEnd = (const char *)&argv[argc + 1];
    for (i = 0; i < argc; i++) {
        CHECK_EQ((unsigned long)argv[i], (unsigned long)(pchEnd + 1));
        pchEnd = argv[i] + child_strlen(argv[i]) + 1;
    }
    CHECK((const char *)pchEnd <= (const char *)flagsSlot());

    /* environ holds the block's strings that have "=", in order, in place. */
    CHECK(environ == envp);
    CHECK(envp[0] && envp[1] && !envp[2]);
    if (envp[0] && envp[1]) {
        CHECK_STR(envp[0], "BLOCK_CHILD=1");
        CHECK_STR(envp[1], "B=");
        CHECK(envp[0] == ppib->pib_pchenv);
    }
    return test_done();
}

int main(int argc, char **argv, char **envp)
{
    static const char achEnv[] = "BLOCK_CHILD=1\0NO_EQUALS\0B=\0";
    char achArgs[64];
    unsigned cch;

    if (getenv("BLOCK_CHILD"))
        return checkBlock(argc, argv, envp);

    /* String lengths across two 16-byte periods, with one and two arguments. */
    for (cch = 0; cch < 40; cch++) {
        RESULTCODES res = {99, 99};
        unsigned i;
        for (i = 0; i < cch % 20; i++)
            achArgs[i] = (char)('a' + i);
        if (cch >= 20)
            achArgs[i++] = ' ', achArgs[i++] = 'z';
        CHECK_EQ(child_run(achArgs, i, achEnv, &res), NO_ERROR);
        if (!CHECK_EQ(res.codeResult, 0)) {
            test_write("    with argument bytes ");
            test_write_num(i, 0, 10);
            test_write("\n");
        }
    }
    return test_done();
}
