// The high-memory-safe calls with records and result buffers: the date and
// time, extended-attribute enumeration and the national-language queries.
#include "safe.h"

using namespace safe;

extern "C" {

APIRET SafeDosSetDateTime(PDATETIME pdt)
{
    // Input only: the record is never written back.
    if (!pdt)
        return DosSetDateTime(nullptr);
    // The copy is made wherever the record lies. Null was passed on above, so that the service
    // answers for it and nothing is read here.
    DATETIME dt = *pdt;
    return DosSetDateTime(&dt);
}

APIRET SafeDosEnumAttribute(ULONG ulRefType, PVOID pvFile, ULONG ulEntry, PVOID pvBuf, ULONG cbBuf,
                            PULONG pcEntries, ULONG ulInfoLevel)
{
    Bounce file, buf;
    // By handle, pvFile points to an HFILE and just its bytes are copied; otherwise it is a name,
    // copied with its terminator.
    bool fOk = ulRefType != ENUMEA_REFTYPE_FHANDLE ? file.takeString(static_cast<PCSZ>(pvFile))
                                                   : file.take(pvFile, sizeof(HFILE));
    if (!fOk || !buf.take(pvBuf, cbBuf))
        return ERROR_NOT_ENOUGH_MEMORY;
    LocalIfHigh<ULONG> count(pcEntries);
    APIRET rc = DosEnumAttribute(ulRefType, file.get(), ulEntry, buf.get(), cbBuf, count.get(), ulInfoLevel);
    // Done whatever rc is: the low block began as a copy of the caller's buffer, so bytes the
    // service did not write return unchanged.
    buf.copyBack();
    return rc;
}

APIRET SafeDosQueryCp(ULONG cb, PULONG arCP, PULONG pcCP)
{
    Bounce cps;
    if (!cps.take(arCP, cb))
        return ERROR_NOT_ENOUGH_MEMORY;
    LocalIfHigh<ULONG> cbActual(pcCP);
    APIRET rc = DosQueryCp(cb, cps.get<ULONG>(), cbActual.get());
    cps.copyBack();
    return rc;
}

APIRET SafeDosQueryCtryInfo(ULONG cb, PCOUNTRYCODE pcc, PCOUNTRYINFO pci, PULONG pcbActual)
{
    Bounce info;
    if (!info.take(pci, cb))
        return ERROR_NOT_ENOUGH_MEMORY;
    // The country code is input, yet a high one is also written back on return, so it must lie in
    // writable memory.
    LocalIfHigh<COUNTRYCODE> cc(pcc);
    LocalIfHigh<ULONG> cbActual(pcbActual);
    APIRET rc = DosQueryCtryInfo(cb, cc.get(), info.get<COUNTRYINFO>(), cbActual.get());
    info.copyBack();
    return rc;
}

}  // extern "C"
