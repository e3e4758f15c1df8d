/* Prints the full name of each module named in the arguments, as this process loaded it. */
#include <os2.h>
#include <stdio.h>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        HMODULE hmod;
        char szName[CCHMAXPATH];
        if (DosQueryModuleHandle(argv[i], &hmod) != NO_ERROR || DosQueryModuleName(hmod, sizeof(szName), szName) != NO_ERROR)
            printf("%s: not loaded\n", argv[i]);
        else
            printf("%s: %s\n", argv[i], szName);
    }
    return 0;
}
