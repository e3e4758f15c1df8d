/* The entry points of a TCP/IP stack module, resolved by ordinal. */
#ifndef OS2_TCP_STACK_H
#define OS2_TCP_STACK_H

#include <os2.h>
#include <sys/tcpstack.h>

/* Lets one piece of test code call either of two TCP/IP stack modules through a table of function
   pointers. stack_load fills the table from a module name, taking each address from stack_entry,
   and must succeed before anything is called through it. The fCounted flag it sets there later
   tells stack_ioctl which of the two argument lists to pass. */
struct Stack {
    const char *pszName;
    int fCounted;           /* the newer stack's select sets */
    int (*pfnSocket)(int, int, int);
    int (*pfnSocketpair)(int, int, int, int *);
    int (*pfnBind)(int, const void *, int);
    int (*pfnListen)(int, int);
    int (*pfnAccept)(int, void *, int *);
    int (*pfnConnect)(int, const void *, int);
    int (*pfnGetsockname)(int, void *, int *);
    int (*pfnRecv)(int, void *, int, int);
    int (*pfnSend)(int, const void *, int, int);
    int (*pfnSoclose)(int);
    int (*pfnSockErrno)(void);
    void (*pfnSetErrno)(int);
    int (*pfnAddToList)(int);
    int (*pfnRemoveFromList)(int);
    int (*pfnSelect)(int, void *, void *, void *, struct tcp_timeval *);
    PFN pfnIoctl;           /* newer: (s, req, arg); older: (s, req, arg, cb) */
    int (*pfnOs2Ioctl)(int, int, void *, int);      /* newer only */
};

static PFN stack_entry(HMODULE hmod, ULONG ulOrdinal)
{
    PFN pfn = 0;
    /* With a null name the lookup goes by ordinal alone. A failed lookup yields a null pointer and
       drops the error code. */
    return DosQueryProcAddr(hmod, ulOrdinal, 0, &pfn) == NO_ERROR ? pfn : 0;
}

/* Loads the stack; the module's error, or NO_ERROR with every entry point. */
static APIRET stack_load(const char *pszName, struct Stack *pStack)
{
    /* The handle is not kept in the table, so the module stays loaded and cannot be freed through
       it. */
    HMODULE hmod;
    char szFail[16];
    APIRET rc = DosLoadModule(szFail, sizeof(szFail), pszName, &hmod);
    /* On this path *pStack is left untouched. */
    if (rc)
        return rc;
    /* Only the pointer is stored, so the string must live as long as the table. */
    pStack->pszName = pszName;
    /* The first character alone decides, and case counts: a name starting with 'T' gives 1, one
       starting with 't' or with a path gives 0. */
    pStack->fCounted = pszName[0] == 'T';
    pStack->pfnSocket = (int (*)(int, int, int))stack_entry(hmod, ORD_TCP_SOCKET);
    pStack->pfnSocketpair = (int (*)(int, int, int, int *))stack_entry(hmod, ORD_TCP_SOCKETPAIR);
    pStack->pfnBind = (int (*)(int, const void *, int))stack_entry(hmod, ORD_TCP_BIND);
    pStack->pfnListen = (int (*)(int, int))stack_entry(hmod, ORD_TCP_LISTEN);
    pStack->pfnAccept = (int (*)(int, void *, int *))stack_entry(hmod, ORD_TCP_ACCEPT);
    pStack->pfnConnect = (int (*)(int, const void *, int))stack_entry(hmod, ORD_TCP_CONNECT);
    pStack->pfnGetsockname = (int (*)(int, void *, int *))stack_entry(hmod, ORD_TCP_GETSOCKNAME);
    pStack->pfnRecv = (int (*)(int, void *, int, int))stack_entry(hmod, ORD_TCP_RECV);
    pStack->pfnSend = (int (*)(int, const void *, int, int))stack_entry(hmod, ORD_TCP_SEND);
    pStack->pfnSoclose = (int (*)(int))stack_entry(hmod, ORD_TCP_SOCLOSE);
    pStack->pfnSockErrno = (int (*)(void))stack_entry(hmod, ORD_TCP_SOCK_ERRNO);
    pStack->pfnSetErrno = (void (*)(int))stack_entry(hmod, ORD_TCP_SET_ERRNO);
    pStack->pfnAddToList = (int (*)(int))stack_entry(hmod, ORD_TCP_ADDSOCKETTOLIST);
    pStack->pfnRemoveFromList = (int (*)(int))stack_entry(hmod, ORD_TCP_REMOVESOCKETFROMLIST);
    pStack->pfnSelect = (int (*)(int, void *, void *, void *, struct tcp_timeval *))stack_entry(hmod, ORD_TCP_BSDSELECT);
    /* Stays a plain PFN because its signature depends on fCounted; stack_ioctl casts it at the
       call. */
    pStack->pfnIoctl = stack_entry(hmod, ORD_TCP_IOCTL);
    pStack->pfnOs2Ioctl = (int (*)(int, int, void *, int))stack_entry(hmod, ORD_TCP_OS2_IOCTL);
    return NO_ERROR;
}

/* ioctl with an int argument in either stack's form. */
static int stack_ioctl(const struct Stack *pStack, int s, unsigned long ulRequest, int *piArg, int cbArg)
{
    /* The three-argument form has no place for cbArg, which is ignored here. */
    if (pStack->fCounted)
        return ((int (*)(int, int, void *))pStack->pfnIoctl)(s, (int)ulRequest, piArg);
    return ((int (*)(int, int, void *, int))pStack->pfnIoctl)(s, (int)ulRequest, piArg, cbArg);
}

#endif
