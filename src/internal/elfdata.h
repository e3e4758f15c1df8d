/*
 * The writable load segment (data and bss) of the ELF image whose header is
 * at pvEhdr, where the loader mapped it: what a module registers for fork.
 * Shared by the library's entry and the modules' start-up code (C and C++).
 */
#ifndef ZARVO_INTERNAL_ELFDATA_H
#define ZARVO_INTERNAL_ELFDATA_H

struct __libc_ElfHeader {
    unsigned char achIdent[16];
    unsigned short uType, uMachine;
    unsigned uVersion, uEntry, offPhdrs, offShdrs, fFlags;
    unsigned short cbHeader, cbPhdr, cPhdrs, cbShdr, cShdrs, iShStrTab;
};
struct __libc_ElfPhdr {
    unsigned uType, off, uVAddr, uPAddr, cbFile, cbMem, fFlags, uAlign;
};

static inline void __libc_elfDataSegment(const void *pvEhdr, void **ppvBase, void **ppvEnd)
{
    const struct __libc_ElfHeader *pHdr = (const struct __libc_ElfHeader *)pvEhdr;
    const struct __libc_ElfPhdr *paPhdrs = (const struct __libc_ElfPhdr *)((const char *)pHdr + pHdr->offPhdrs);
    unsigned long uBias = 0;
    int fBias = 0;
    unsigned i;
    *ppvBase = *ppvEnd = 0;
    for (i = 0; i < pHdr->cPhdrs; i++) {
        const struct __libc_ElfPhdr *pPhdr = &paPhdrs[i];
        if (pPhdr->uType != 1)          /* PT_LOAD */
            continue;
        if (!fBias) {
            /* The first load segment starts with the ELF header. */
            uBias = (unsigned long)pHdr - (pPhdr->uVAddr - pPhdr->off);
            fBias = 1;
        }
        if (pPhdr->fFlags & 2) {        /* PF_W */
            *ppvBase = (void *)(uBias + pPhdr->uVAddr);
            *ppvEnd = (void *)(uBias + pPhdr->uVAddr + pPhdr->cbMem);
            return;
        }
    }
}

#endif
