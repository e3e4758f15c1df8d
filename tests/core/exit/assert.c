/* A failed assertion: the message on stderr, then abort ends the process. */
#include <os2.h>
#include <assert.h>
#include "harness.h"
#include "../startup/child.h"

int main(int argc, char **argv)
{
    RESULTCODES res = {99, 99};
    int iOne = 1;
    if (argc > 1) {
        assert(iOne == 1);
        assert(iOne + 1 == 3);
        return 0;
    }
    CHECK_EQ(child_run("fail", 4, 0, &res), NO_ERROR);
    CHECK_EQ(res.codeTerminate, TC_KILLPROCESS);
    return test_done();
}
