/* tsearch, tfind, tdelete and twalk: insertion, lookup, the three deletion cases, walk order and depths, deep trees. */
#include <search.h>
#include <stdlib.h>
#include "harness.h"

static int cmp_int(const void *pv1, const void *pv2)
{
    int a = *(const int *)pv1, b = *(const int *)pv2;
    return a < b ? -1 : a > b;
}

#define KEY(node) (**(const int *const *)(node))

/* The walk is recorded as "key:visit:depth" triples. */
static int g_aWalk[300][3];
static unsigned g_cWalk;
static void record(const void *pvNode, VISIT v, int iDepth)
{
    if (g_cWalk < 300) {
        g_aWalk[g_cWalk][0] = KEY(pvNode);
        g_aWalk[g_cWalk][1] = (int)v;
        g_aWalk[g_cWalk][2] = iDepth;
    }
    g_cWalk++;
}

static void check_walk(void *pvRoot, const int (*paExpected)[3], unsigned c)
{
    unsigned i;
    g_cWalk = 0;
    twalk(pvRoot, record);
    CHECK_EQ(g_cWalk, c);
    for (i = 0; i < c && i < g_cWalk; i++)
        if (!CHECK_MEM(g_aWalk[i], paExpected[i], sizeof(paExpected[i]))) {
            test_write("    at step ");
            test_write_num(i, 0, 10);
            test_write("\n");
            break;
        }
}

static int g_aKeys[] = {50, 30, 70, 20, 40, 60, 80, 35, 45, 33, 36};

static void *build(void)
{
    void *pvRoot = NULL;
    unsigned i;
    for (i = 0; i < sizeof(g_aKeys) / sizeof(g_aKeys[0]); i++) {
        void *pv = tsearch(&g_aKeys[i], &pvRoot, cmp_int);
        CHECK(pv != NULL && *(int **)pv == &g_aKeys[i]);
    }
    return pvRoot;
}

static void check_tree(void)
{
    void *pvRoot = NULL;
    int k50 = 50, k99 = 99, k40 = 40;
    CHECK(tfind(&k50, &pvRoot, cmp_int) == NULL);
    CHECK(tdelete(&k50, &pvRoot, cmp_int) == NULL);
    CHECK(tsearch(&k50, NULL, cmp_int) == NULL);
    CHECK(tfind(&k50, NULL, cmp_int) == NULL);
    CHECK(tdelete(&k50, NULL, cmp_int) == NULL);

    pvRoot = build();
    /* A second insertion of an equal key finds the first node. */
    {
        int k = 40;
        void *pv = tsearch(&k, &pvRoot, cmp_int);
        CHECK(*(int **)pv == &g_aKeys[4]);
        CHECK(tfind(&k, &pvRoot, cmp_int) == pv);
    }
    CHECK(tfind(&k99, &pvRoot, cmp_int) == NULL);
    CHECK(tdelete(&k99, &pvRoot, cmp_int) == NULL);

    /*          50
              /    \
            30      70
           /  \    /  \
         20   40  60  80
             /  \
           35    45
          /  \
        33    36        */
    {
        static const int aWalk[][3] = {
            {50, preorder, 0}, {30, preorder, 1}, {20, leaf, 2}, {30, postorder, 1}, {40, preorder, 2},
            {35, preorder, 3}, {33, leaf, 4}, {35, postorder, 3}, {36, leaf, 4}, {35, endorder, 3},
            {40, postorder, 2}, {45, leaf, 3}, {40, endorder, 2}, {30, endorder, 1}, {50, postorder, 0},
            {70, preorder, 1}, {60, leaf, 2}, {70, postorder, 1}, {80, leaf, 2}, {70, endorder, 1},
            {50, endorder, 0},
        };
        check_walk(pvRoot, aWalk, sizeof(aWalk) / sizeof(aWalk[0]));
    }

    /* Two children, the right child has a left subtree (30: right 40 has
       35...): the leftmost node of the right subtree, 33, takes its place. */
    {
        int k30 = 30;
        void *pvParent = tdelete(&k30, &pvRoot, cmp_int);
        CHECK(pvParent && KEY(pvParent) == 50);
        static const int aWalk[][3] = {
            {50, preorder, 0}, {33, preorder, 1}, {20, leaf, 2}, {33, postorder, 1}, {40, preorder, 2},
            {35, preorder, 3}, {35, postorder, 3}, {36, leaf, 4}, {35, endorder, 3}, {40, postorder, 2},
            {45, leaf, 3}, {40, endorder, 2}, {33, endorder, 1}, {50, postorder, 0}, {70, preorder, 1},
            {60, leaf, 2}, {70, postorder, 1}, {80, leaf, 2}, {70, endorder, 1}, {50, endorder, 0},
        };
        check_walk(pvRoot, aWalk, sizeof(aWalk) / sizeof(aWalk[0]));
    }
    /* No left child (35 has only 36): its right child takes its place. */
    {
        int k35 = 35;
        void *pvParent = tdelete(&k35, &pvRoot, cmp_int);
        CHECK(pvParent && KEY(pvParent) == 40);
        CHECK(tfind(&k35, &pvRoot, cmp_int) == NULL);
        int k36 = 36;
        void *pv36 = tfind(&k36, &pvRoot, cmp_int);
        CHECK(pv36 != NULL);
    }
    /* Two children, the right child without a left subtree (70: 80). */
    {
        int k70 = 70;
        void *pvParent = tdelete(&k70, &pvRoot, cmp_int);
        CHECK(pvParent && KEY(pvParent) == 50);
        static const int aWalk[][3] = {
            {50, preorder, 0}, {33, preorder, 1}, {20, leaf, 2}, {33, postorder, 1}, {40, preorder, 2},
            {36, leaf, 3}, {40, postorder, 2}, {45, leaf, 3}, {40, endorder, 2}, {33, endorder, 1},
            {50, postorder, 0}, {80, preorder, 1}, {60, leaf, 2}, {80, postorder, 1}, {80, endorder, 1},
            {50, endorder, 0},
        };
        check_walk(pvRoot, aWalk, sizeof(aWalk) / sizeof(aWalk[0]));
    }
    /* The root: a non-null result. */
    {
        void *pvParent = tdelete(&k50, &pvRoot, cmp_int);
        CHECK(pvParent != NULL);
        CHECK(pvRoot != NULL && KEY(pvRoot) == 60);
        CHECK(tfind(&k40, &pvRoot, cmp_int) != NULL);
    }
    /* Empty the tree. */
    {
        unsigned i;
        for (i = 0; i < sizeof(g_aKeys) / sizeof(g_aKeys[0]); i++)
            tdelete(&g_aKeys[i], &pvRoot, cmp_int);
        CHECK(pvRoot == NULL);
    }

    /* A single node: one call, leaf at depth 0.  No root or no action: no call. */
    {
        static const int aWalk[][3] = {{50, leaf, 0}};
        CHECK(tsearch(&k50, &pvRoot, cmp_int) == pvRoot);
        check_walk(pvRoot, aWalk, 1);
        g_cWalk = 0;
        twalk(NULL, record);
        twalk(pvRoot, NULL);
        CHECK_EQ(g_cWalk, 0);
        tdelete(&k50, &pvRoot, cmp_int);
    }
}

/* Sorted insertion makes a list as deep as the tree is large. */
#define NDEEP 100000
static int g_aDeep[NDEEP];
static unsigned g_cDeepVisits, g_cDeepBad;
static int g_iDeepMax;
static void count_deep(const void *pvNode, VISIT v, int iDepth)
{
    g_cDeepVisits++;
    if (KEY(pvNode) != iDepth)
        g_cDeepBad++;
    if (iDepth > g_iDeepMax)
        g_iDeepMax = iDepth;
}

static void check_deep(void)
{
    void *pvRoot = NULL;
    int i;
    for (i = 0; i < 3000; i++) {
        g_aDeep[i] = i;
        tsearch(&g_aDeep[i], &pvRoot, cmp_int);
    }
    /* Insertion walks the whole list each time, so only the walk goes deep. */
    {
        void **ppLast = NULL;
        void *pv = pvRoot;
        while (pv) {
            ppLast = pv;
            pv = ((void **)pv)[2];
        }
        for (; i < NDEEP; i++) {
            g_aDeep[i] = i;
            void *pvNew = tsearch(&g_aDeep[i], &ppLast[2], cmp_int);
            CHECK(pvNew != NULL);
            ppLast = pvNew;
        }
    }
    twalk(pvRoot, count_deep);
    CHECK_EQ(g_cDeepVisits, 3 * (NDEEP - 1) + 1);
    CHECK_EQ(g_cDeepBad, 0);
    CHECK_EQ(g_iDeepMax, NDEEP - 1);
    int kLast = NDEEP - 1;
    CHECK(tfind(&kLast, &pvRoot, cmp_int) != NULL);
}

int main(void)
{
    check_tree();
    check_deep();
    return test_done();
}
