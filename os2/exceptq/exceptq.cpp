// The exception-report module: a stand-in with the entries the runtime uses.
#include "os2.h"

extern "C" {

ULONG APIENTRY MYHANDLER(PEXCEPTIONREPORTRECORD, PEXCEPTIONREGISTRATIONRECORD, PCONTEXTRECORD, PVOID)
{
    return XCPT_CONTINUE_SEARCH;
}

APIRET APIENTRY SetExceptqOptions(PCSZ, PCSZ)
{
    return NO_ERROR;
}

APIRET APIENTRY InstallExceptq(PEXCEPTIONREGISTRATIONRECORD pRegRec, PCSZ, PCSZ)
{
    pRegRec->ExceptionHandler = MYHANDLER;
    return DosSetExceptionHandler(pRegRec);
}

}
