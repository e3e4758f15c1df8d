// Spawn and exec: what the files of spawn, exec, posix_spawn and the shell
// lookup share.
#pragma once

#include "signals.h"
#include <sys/fmutex.h>
#include <process.h>
#include <spawn.h>

extern "C" {

// The request _std_spawnve builds for __spawnve.
struct _new_proc {
    unsigned long  arg_off;         // the argument area: flag byte 0x80, text, NUL for each
    unsigned long  env_off;         // the environment area: strings with "=", each with its NUL, then a NUL
    unsigned long  fname_off;       // the program name
    unsigned short arg_sel, env_sel, fname_sel;     // neither set nor read here
    unsigned short arg_count, arg_size, env_count, env_size;
    unsigned long  mode;
};
static_assert(sizeof(struct _new_proc) == 32);

// Serialises spawn and fork (the library entry makes it).
extern _fmutex __libc_gmtxExec;

extern int __libc_Back_gfProcessHandleHashBangScripts;
extern int __libc_Back_gfProcessHandlePCBatchScripts;

int __spawnve(struct _new_proc *pNP);
int __libc_Back_processGetDefaultShell(char *pszShell, __SIZE_TYPE__ cbShell, __SIZE_TYPE__ *poffName,
                                       char *pszOpt, __SIZE_TYPE__ cbOpt);
int __spawni(pid_t *ppid, const char *pszPath, const posix_spawn_file_actions_t *pActs,
             const posix_spawnattr_t *pAttr, char *const *papszArgv, char *const *papszEnv, int fSearch);

int _std_spawnve(int iMode, const char *pszPath, char *const *papszArgv, char *const *papszEnv);
int _std_spawnvpe(int iMode, const char *pszName, char *const *papszArgv, char *const *papszEnv);
int _std_spawnlp(int iMode, const char *pszName, const char *pszArg0, ...);
int _std_access(const char *pszPath, int fMode);
int _std_getpgrp(void);
int _std_open(const char *pszPath, int fFlags, ...);
int _std_close(int fd);
int _std_dup2(int fd, int fdNew);
int _std_fcntl(int fd, int iCmd, ...);
int _std_stat(const char *pszPath, struct stat *pStat);
pid_t _std_wait4(pid_t pid, int *piStatus, int fOptions, struct rusage *pRusage);
__sighandler_t _std_bsd_signal(int iSignalNo, __sighandler_t pfn);
int _rmtmp(void);

}  // extern "C"

namespace spawn {

// What a spawn does to the child beyond the request (posix_spawn's
// attributes): signals given their default action, and the child's
// effective ids set to its real ones.
struct Extras {
    sigset_t SigSetDefault;
    bool     fResetIds;
};

int spawnve(struct _new_proc *pNP, const Extras *pExtras);

// The request of _std_spawnve (its areas in tiled memory, freed by the
// caller with _tfree); 0 or a negated errno.
int makeRequest(int iMode, const char *pszPath, char *const *papszArgv, char *const *papszEnv,
                struct _new_proc *pNP);
int spawnveExtras(int iMode, const char *pszPath, char *const *papszArgv, char *const *papszEnv,
                  const Extras *pExtras);

// How the arguments are passed.
enum Method { args_standard = 0, args_cmd = 1, args_unix = 2 };

// A command line in tiled memory, grown in steps of 512 bytes so that it
// never crosses a 64 KB boundary.
class CmdLine {
public:
    CmdLine() = default;
    ~CmdLine() { release(); }
    CmdLine(const CmdLine &) = delete;
    CmdLine &operator=(const CmdLine &) = delete;
    bool add(const char *pch, unsigned cb);
    bool add(char ch) { return add(&ch, 1); }
    bool addStr(const char *psz);
    char *data() const { return m_pch; }
    unsigned size() const { return m_cb; }
    void release();

private:
    char    *m_pch = nullptr;
    unsigned m_cb = 0;
    unsigned m_cbMax = 0;
};

// The argument part of a command line (after argv[0] and its NUL),
// arguments taken from the area of the request (flag byte, text, NUL).
bool addArgsUnix(CmdLine &cl, const char *pchArgs, unsigned cArgs);
bool addArgsQuoted(CmdLine &cl, const char *pchArgs, unsigned cArgs, Method enmMethod, bool fQuoteWild);
// One argument quoted the standard way (double quotes, backslash escapes).
bool addStandard(CmdLine &cl, const char *psz, bool fQuoteWild);
// The arguments for a batch file's interpreter: what it takes literally
// is quoted; EINVAL (the result) for what it would interpret anyway.
int addForInterpreter(CmdLine &cl, const char *psz);

// The package of what the child inherits; NULL on failure (errno set).
// The file-handle table stays locked until packageDone.
__LIBC_PSPMINHERIT package(const Extras *pExtras);
void packageDone();

}  // namespace spawn
