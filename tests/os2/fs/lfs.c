/* The 64-bit file calls as the runtime's probe looks for them: by ordinal
   and by name, all four shown, or all four hidden by knob absent.lfs (the
   first argument says which); the other calls stay. */
#include "fs_util.h"

int main(void)
{
    const char *pszArg = fs_arg();
    int fHidden = pszArg && fs_streq(pszArg, "hidden");
    HMODULE hmod;
    char szFail[64];
    if (!CHECK_EQ(DosLoadModule(szFail, sizeof(szFail), "DOSCALLS", &hmod), NO_ERROR))
        return test_done();
    static const struct { ULONG ulOrdinal; const char *pszName; } s_aCalls[] = {
        {981, "DosOpenL"}, {986, "DosSetFileLocksL"}, {988, "DosSetFilePtrL"}, {989, "DosSetFileSizeL"},
    };
    for (unsigned i = 0; i < sizeof(s_aCalls) / sizeof(s_aCalls[0]); i++) {
        PFN pfn = 0;
        int fOk = CHECK_EQ(DosQueryProcAddr(hmod, s_aCalls[i].ulOrdinal, 0, &pfn),
                           fHidden ? ERROR_INVALID_ORDINAL : NO_ERROR)
                  & CHECK_EQ(DosQueryProcAddr(hmod, 0, s_aCalls[i].pszName, &pfn),
                             fHidden ? ERROR_PROC_NOT_FOUND : NO_ERROR);
        if (!fOk)
            fs_case("64-bit call", s_aCalls[i].pszName);
    }
    PFN pfn = 0;
    CHECK_EQ(DosQueryProcAddr(hmod, 273, 0, &pfn), NO_ERROR);
    CHECK(pfn == (PFN)DosOpen);
    CHECK_EQ(DosQueryProcAddr(hmod, 0, "DosSetFilePtr", &pfn), NO_ERROR);
    CHECK_EQ(DosFreeModule(hmod), NO_ERROR);
    return test_done();
}
