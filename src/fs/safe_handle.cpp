// The high-memory-safe handle calls: their outputs go through the stack.
#include "safe.h"

using namespace safe;

extern "C" {

APIRET SafeDosDupHandle(HFILE hFile, PHFILE phfNew)
{
    // The handle is both input and output: the caller's value tells DosDupHandle whether to choose
    // a free handle or take that one, so it is loaded into the local first and stored back after
    // the call.
    Local<HFILE> hfNew(phfNew);
    return DosDupHandle(hFile, hfNew.get());
}

APIRET SafeDosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr)
{
    Local<ULONG> type(pType), attr(pAttr);
    return DosQueryHType(hFile, type.get(), attr.get());
}

APIRET SafeDosQueryFHState(HFILE hFile, PULONG pMode)
{
    Local<ULONG> mode(pMode);
    return DosQueryFHState(hFile, mode.get());
}

APIRET SafeDosQueryNPHState(HFILE hpipe, PULONG pState)
{
    Local<ULONG> state(pState);
    return DosQueryNPHState(hpipe, state.get());
}

APIRET SafeDosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual)
{
    // The destructor stores pos on failure too; what the service left untouched returns as the
    // caller's old value.
    Local<ULONG> pos(ibActual);
    return DosSetFilePtr(hFile, ib, method, pos.get());
}

APIRET SafeDosSetFilePtrL(HFILE hFile, LONGLONG ib, ULONG method, PLONGLONG ibActual)
{
    Local<LONGLONG> pos(ibActual);
    return DosSetFilePtrL(hFile, ib, method, pos.get());
}

APIRET SafeDosCreatePipe(PHFILE phfRead, PHFILE phfWrite, ULONG cb)
{
    // Both locals live until DosCreatePipe has returned, then each stores its handle.
    Local<HFILE> hfRead(phfRead), hfWrite(phfWrite);
    return DosCreatePipe(hfRead.get(), hfWrite.get(), cb);
}

}  // extern "C"
