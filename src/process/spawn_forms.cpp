// The spawn and exec forms: the request of _std_spawnve, the search along
// the program path, and the list forms.
#include "spawn_impl.h"
#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

namespace spawn {

namespace {

// Turns the call forms of spawn and exec into one request record and starts the program with it.
// The list forms first gather their variable arguments into a vector and the searching forms
// resolve the name to a file; both then reach the vector call, which builds the request, hands it
// to spawnve and frees the request's two areas. The exec forms take the same route with mode
// P_OVERLAY. Failures come back as -1 with the reason in errno, so errno is carried across the
// frees that follow a call.
constexpr unsigned kcchMaxPath = 255;
constexpr unsigned kcbMaxArea = 0xffff;     // the request's sizes are 16 bits

int fail(int iErr)
{
    *_errno() = iErr;
    return -1;
}

// The list of a list form, up to its NULL, in a block the caller frees;
// *pppszEnv gets the pointer behind the NULL when asked for.
char **listOf(const char *pszArg0, va_list va, char ***pppszEnv)
{
    // Counting uses up the arguments it reads, so it runs on a copy and va still stands at the
    // first one for the filling pass.
    va_list vaCount;
    va_copy(vaCount, va);
    unsigned c = 0;
    for (const char *psz = pszArg0; psz; psz = va_arg(vaCount, const char *))
        c++;
    va_end(vaCount);
    // Only the pointers are stored, plus one slot for the NULL: two arguments take three slots.
    char **papsz = static_cast<char **>(_std_malloc((c + 1) * sizeof(char *)));
    if (!papsz)
        return nullptr;
    unsigned i = 0;
    for (const char *psz = pszArg0; psz; psz = va_arg(va, const char *))
        papsz[i++] = const_cast<char *>(psz);
    papsz[i] = nullptr;
    // The filling pass has just read the NULL, so the next argument is the environment. With a
    // NULL pszArg0 nothing was read, and it is the first variable argument.
    if (pppszEnv)
        *pppszEnv = va_arg(va, char **);
    return papsz;
}

// Common body of the list forms: fSearch selects the path search, fEnv says that an environment
// pointer follows the NULL. Without it papszEnv stays NULL, which makeRequest takes as the current
// environment.
int spawnList(int iMode, const char *pszName, bool fSearch, bool fEnv, const char *pszArg0, va_list va)
{
    char **papszEnv = nullptr;
    char **papszArgv = listOf(pszArg0, va, fEnv ? &papszEnv : nullptr);
    if (!papszArgv)
        return fail(ENOMEM);
    int rc = fSearch ? _std_spawnvpe(iMode, pszName, papszArgv, papszEnv)
                     : _std_spawnve(iMode, pszName, papszArgv, papszEnv);
    int iErr = *_errno();
    _std_free(papszArgv);
    *_errno() = iErr;
    return rc;
}

}  // namespace

// Works in two passes, one measuring and one copying; both must pick the same strings, or the copy
// overruns its area. A failure leaves nothing to free. The record points at pszPath itself, so
// that string must outlive the request.
int makeRequest(int iMode, const char *pszPath, char *const *papszArgv, char *const *papszEnv,
                struct _new_proc *pNP)
{
    memset(pNP, 0, sizeof(*pNP));
    if (strlen(pszPath) > kcchMaxPath)
        return -ENAMETOOLONG;
    if (!papszEnv)
        papszEnv = _std_environ;
    unsigned cArgs = 0, cbArgs = 0;
    // Flag byte and NUL add two to each text: "a" and "bc" give 3 + 4 = 7 bytes. A NULL vector
    // counts as no arguments.
    for (; papszArgv && papszArgv[cArgs]; cArgs++)
        cbArgs += unsigned(strlen(papszArgv[cArgs])) + 2;
    // Starts at 1 for the closing NUL. Strings without "=" are left out: "A=1" and "B" give one
    // string and 1 + 4 = 5 bytes.
    unsigned cEnv = 0, cbEnv = 1;
    for (unsigned i = 0; papszEnv && papszEnv[i]; i++)
        if (strchr(papszEnv[i], '=')) {
            cEnv++;
            cbEnv += unsigned(strlen(papszEnv[i])) + 1;
        }
    // Must come before the casts to 16 bits below. Each string takes at least two bytes, so the
    // counts fit whenever the sizes do.
    if (cbArgs > kcbMaxArea || cbEnv > kcbMaxArea)
        return -E2BIG;
    // Without arguments one byte is still requested, so that a null result means a failed
    // allocation; arg_size stays 0.
    char *pchArgs = static_cast<char *>(_tmalloc(cbArgs ? cbArgs : 1));
    char *pchEnv = static_cast<char *>(_tmalloc(cbEnv));
    if (!pchArgs || !pchEnv) {
        if (pchArgs)
            _tfree(pchArgs);
        if (pchEnv)
            _tfree(pchEnv);
        return -ENOMEM;
    }
    char *pch = pchArgs;
    for (unsigned i = 0; i < cArgs; i++) {
        *pch++ = char(0x80);
        size_t cch = strlen(papszArgv[i]) + 1;
        memcpy(pch, papszArgv[i], cch);
        pch += cch;
    }
    pch = pchEnv;
    for (unsigned i = 0; papszEnv && papszEnv[i]; i++)
        if (strchr(papszEnv[i], '=')) {
            size_t cch = strlen(papszEnv[i]) + 1;
            memcpy(pch, papszEnv[i], cch);
            pch += cch;
        }
    *pch = '\0';
    pNP->arg_off = reinterpret_cast<unsigned long>(pchArgs);
    pNP->env_off = reinterpret_cast<unsigned long>(pchEnv);
    pNP->fname_off = reinterpret_cast<unsigned long>(pszPath);
    pNP->arg_count = (unsigned short)cArgs;
    pNP->arg_size = (unsigned short)cbArgs;
    pNP->env_count = (unsigned short)cEnv;
    pNP->env_size = (unsigned short)cbEnv;
    pNP->mode = unsigned(iMode);
    return 0;
}

int spawnveExtras(int iMode, const char *pszPath, char *const *papszArgv, char *const *papszEnv,
                  const Extras *pExtras)
{
    if (!pszPath)
        return fail(EINVAL);
    struct _new_proc np;
    if (int rc = makeRequest(iMode, pszPath, papszArgv, papszEnv, &np))
        return fail(-rc);
    int rc = spawnve(&np, pExtras);
    // Saved because the frees may overwrite the errno that spawnve left for the caller.
    int iErr = *_errno();
    _tfree(reinterpret_cast<void *>(np.arg_off));
    _tfree(reinterpret_cast<void *>(np.env_off));
    *_errno() = iErr;
    return rc;
}

}  // namespace spawn

using namespace spawn;

extern "C" {

int _std_spawnve(int iMode, const char *pszPath, char *const *papszArgv, char *const *papszEnv)
{
    return spawnveExtras(iMode, pszPath, papszArgv, papszEnv, nullptr);
}

int _std_spawnv(int iMode, const char *pszPath, char *const *papszArgv)
{
    return _std_spawnve(iMode, pszPath, papszArgv, nullptr);
}

int _std_spawnvpe(int iMode, const char *pszName, char *const *papszArgv, char *const *papszEnv)
{
    if (!pszName)
        return fail(EINVAL);
    char szPath[260];
    // A failed search returns without fail(), so errno stays as _path2 left it.
    if (_path2(pszName, ".exe", szPath, sizeof(szPath)) != 0)
        return -1;
    return _std_spawnve(iMode, szPath, papszArgv, papszEnv);
}

int _std_spawnvp(int iMode, const char *pszName, char *const *papszArgv)
{
    return _std_spawnvpe(iMode, pszName, papszArgv, nullptr);
}

int _std_spawnl(int iMode, const char *pszPath, const char *pszArg0, ...)
{
    va_list va;
    va_start(va, pszArg0);
    int rc = spawnList(iMode, pszPath, false, false, pszArg0, va);
    va_end(va);
    return rc;
}

int _std_spawnle(int iMode, const char *pszPath, const char *pszArg0, ...)
{
    va_list va;
    va_start(va, pszArg0);
    int rc = spawnList(iMode, pszPath, false, true, pszArg0, va);
    va_end(va);
    return rc;
}

int _std_spawnlp(int iMode, const char *pszName, const char *pszArg0, ...)
{
    va_list va;
    va_start(va, pszArg0);
    int rc = spawnList(iMode, pszName, true, false, pszArg0, va);
    va_end(va);
    return rc;
}

int _std_spawnlpe(int iMode, const char *pszName, const char *pszArg0, ...)
{
    va_list va;
    va_start(va, pszArg0);
    int rc = spawnList(iMode, pszName, true, true, pszArg0, va);
    va_end(va);
    return rc;
}

int _std_execve(const char *pszPath, char *const *papszArgv, char *const *papszEnv)
{
    return _std_spawnve(P_OVERLAY, pszPath, papszArgv, papszEnv);
}

int _std_execv(const char *pszPath, char *const *papszArgv)
{
    return _std_spawnve(P_OVERLAY, pszPath, papszArgv, nullptr);
}

int _std_execvpe(const char *pszName, char *const *papszArgv, char *const *papszEnv)
{
    return _std_spawnvpe(P_OVERLAY, pszName, papszArgv, papszEnv);
}

int _std_execvp(const char *pszName, char *const *papszArgv)
{
    return _std_spawnvpe(P_OVERLAY, pszName, papszArgv, nullptr);
}

int _std_execl(const char *pszPath, const char *pszArg0, ...)
{
    va_list va;
    va_start(va, pszArg0);
    // A NULL path or a failed allocation is reported as in the spawn forms, by -1 and errno.
    int rc = spawnList(P_OVERLAY, pszPath, false, false, pszArg0, va);
    va_end(va);
    return rc;
}

int _std_execle(const char *pszPath, const char *pszArg0, ...)
{
    va_list va;
    va_start(va, pszArg0);
    int rc = spawnList(P_OVERLAY, pszPath, false, true, pszArg0, va);
    va_end(va);
    return rc;
}

int _std_execlp(const char *pszName, const char *pszArg0, ...)
{
    va_list va;
    va_start(va, pszArg0);
    int rc = spawnList(P_OVERLAY, pszName, true, false, pszArg0, va);
    va_end(va);
    return rc;
}

int _std_execlpe(const char *pszName, const char *pszArg0, ...)
{
    va_list va;
    va_start(va, pszArg0);
    int rc = spawnList(P_OVERLAY, pszName, true, true, pszArg0, va);
    va_end(va);
    return rc;
}

}  // extern "C"
