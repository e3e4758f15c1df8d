// Allocation that fails on a chosen call, for the engine's error paths:
// included before every source of the test, so the engine's own calls go
// through it.
#pragma once

#include <stddef.h>
#include <stdlib.h>

// Calls counted since the test reset g_cCalls; number g_iFailAt fails
// (-1: none); blocks not freed (failing_alloc.cpp).
extern long g_cCalls, g_iFailAt, g_cLive;

extern "C" {
void *test_malloc(size_t cb);
void *test_calloc(size_t c, size_t cb);
void *test_realloc(void *pv, size_t cb);
void test_free(void *pv);
}

#define malloc(cb) test_malloc(cb)
#define calloc(c, cb) test_calloc(c, cb)
#define realloc(pv, cb) test_realloc(pv, cb)
#define free(pv) test_free(pv)
