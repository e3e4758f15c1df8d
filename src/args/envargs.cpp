// Arguments held in an environment variable, put in front of those of the
// command line.
#include "args.h"

#include <stdlib.h>
#include <string.h>

extern "C" {

char **_splitargs(char *psz, int *pcArgs);

// Any shortage of memory leaves argc and argv as they were.
void _envargs(int *pcArgs, char ***ppapszArgs, const char *pszName)
{
    const char *pszValue = getenv(pszName);
    if (!pszValue || !*pszValue)
        return;
    char *pszCopy = strdup(pszValue);
    if (!pszCopy)
        return;
    int cEnv = 0;
    char **papszEnv = _splitargs(pszCopy, &cEnv);
    char **papszNew = nullptr;
    int cOld = *pcArgs;
    if (papszEnv && cEnv > 0)
        papszNew = (char **)malloc((cOld + cEnv + 1) * sizeof(char *));
    int cNew = 0;
    if (papszNew) {
        papszNew[cNew++] = (*ppapszArgs)[0];
        for (int i = 0; i < cEnv; i++) {
            char *psz = args::flaggedCopy(papszEnv[i], strlen(papszEnv[i]), args::kfArgument | args::kfEnvironment);
            if (!psz) {
                while (--cNew > 0)
                    free(papszNew[cNew] - 1);
                free(papszNew);
                papszNew = nullptr;
                break;
            }
            papszNew[cNew++] = psz;
        }
    }
    if (papszNew) {
        for (int i = 1; i < cOld; i++)
            papszNew[cNew++] = (*ppapszArgs)[i];
        papszNew[cNew] = nullptr;
        *pcArgs = cNew;
        *ppapszArgs = papszNew;
    }
    free(papszEnv);
    free(pszCopy);
}

}  // extern "C"
