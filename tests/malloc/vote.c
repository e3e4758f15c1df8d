/* The heap vote across modules: a program that may use high memory, with
   a module that votes against it (low) or for it (high).  Either module
   allocated while the voting was still open: that block is a low one, and
   the choice was left to the end of the voting. */
#include <stdlib.h>
#include <umalloc.h>
#include "harness.h"

void *modvote_early(void);
int __libc_HeapGetResult(void);

#define HIGH_LINE 0x20000000u

int main(int argc, char **argv)
{
    int fLowVote = argc > 1 && argv[1][0] == 'l';
    void *pvEarly = modvote_early();
    CHECK(pvEarly != NULL && (unsigned long)pvEarly < HIGH_LINE);
    CHECK(_mheap(pvEarly) == _um_low_heap);
    void *pv = malloc(100);
    CHECK(pv != NULL);
    if (fLowVote) {
        CHECK_EQ(__libc_HeapGetResult(), 0);
        CHECK((unsigned long)pv < HIGH_LINE);
        CHECK(_um_regular_heap == _um_low_heap);
    } else {
        CHECK_EQ(__libc_HeapGetResult(), 1);
        CHECK((unsigned long)pv >= HIGH_LINE);
        CHECK(_um_regular_heap == _um_high_heap && _um_high_heap != _um_low_heap);
    }
    free(pv);
    free(pvEarly);
    CHECK_EQ(_uheapchk(_um_low_heap), _HEAPOK);
    return test_done();
}
