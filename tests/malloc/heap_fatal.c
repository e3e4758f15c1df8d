/* Freeing or resizing what is not a live block ends the process through the heap panic, which says why. */
#include <os2.h>
#include <stdlib.h>
#include <string.h>
#include <malloc.h>
#include "harness.h"
#include "../core/panic/capture.h"

#define RETURNED 42     /* the call came back instead of ending the child */

/* A block whose header names an owner that is neither a segment nor a crate. */
static unsigned g_auFakeOwner[8] __attribute__((aligned(8))) = {0x12345678};
static unsigned g_auFake[4] __attribute__((aligned(8)));
/* A header holding small numbers: its owner lies in the first 64 KB, where nothing is mapped. */
static unsigned g_auSmallOwner[4] __attribute__((aligned(8))) = {16, 1};

static int child(const char *pszCase)
{
    char *p = malloc(100), *c = malloc(8);
    g_auFake[0] = 16;
    g_auFake[1] = (unsigned)g_auFakeOwner | 1;
    if (!strcmp(pszCase, "double")) {
        free(p);
        free(p);
    } else if (!strcmp(pszCase, "double-crumb")) {
        free(c);
        free(c);
    } else if (!strcmp(pszCase, "realloc-freed")) {
        free(p);
        p = realloc(p, 200);
    } else if (!strcmp(pszCase, "foreign")) {
        free(&g_auFake[2]);
    } else if (!strcmp(pszCase, "realloc-foreign")) {
        p = realloc(&g_auFake[2], 50);
    } else if (!strcmp(pszCase, "small-owner")) {
        free(&g_auSmallOwner[2]);
    } else if (!strcmp(pszCase, "realloc-small-owner")) {
        p = realloc(&g_auSmallOwner[2], 50);
    } else if (!strcmp(pszCase, "overrun")) {
        /* A write past the end of one block damages the header of the next. */
        char *q = malloc(100);
        memset(p, 0x41, (size_t)(q - p));
        free(q);
    } else
        return 3;
    return RETURNED;
}

int main(int argc, char **argv)
{
    static const struct {
        const char *pszCase;
        const char *pszMessage;
    } s_a[] = {
        {"double", "_um_free_maybe_lock: Tried to free block twice - block="},
        {"double-crumb", "_um_free_maybe_lock: Tried to free block twice - block="},
        {"realloc-freed", "_um_free_maybe_lock: Tried to reallocate freed block - block="},
        {"foreign", "_um_free_maybe_lock: bad parent magic 0x12345678, parent="},
        {"realloc-foreign", "_um_realloc: bad parent magic 0x12345678, parent="},
        {"small-owner", "_um_free_maybe_lock: bad parent magic 0x0, parent="},
        {"realloc-small-owner", "_um_realloc: bad parent magic 0x0, parent="},
        {"overrun", "_um_free_maybe_lock: bad parent magic "},
    };
    if (argc > 1)
        return child(argv[1]);
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        static char s_achErr[4096];
        RESULTCODES res = {0, 0};
        PID pid;
        int fOk = 0;
        if (capture_child(s_a[i].pszCase, "LIBC_PANIC=NOEXCEPTQ\0", "mem_heap_fatal.err", s_achErr, sizeof(s_achErr),
                          &res, &pid) == NO_ERROR)
            fOk = str_has(s_achErr, "\r\nLIBC PANIC!!\r\n") && str_has(s_achErr, s_a[i].pszMessage)
               && res.codeTerminate == TC_KILLPROCESS;
        if (!CHECK(fOk)) {
            test_write("    case: ");
            test_write(s_a[i].pszCase);
            test_write("\n");
            test_write(s_achErr);
        }
    }
    /* Asking for such a block's heap is no error. */
    CHECK(_mheap(&g_auSmallOwner[2]) == NULL);
    return test_done();
}
