// Starting a program as a new host process.
//
// Shared by the launcher and DosExecPgm.  An executable of the toolchain
// gets its command line and environment byte for byte in a launch record
// (a memory file inherited by the new process), never through Linux
// argument splitting.  A program of another runtime (a host program) is
// started with an argument vector and environment of its own.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/personality.h>
#include <sys/types.h>

namespace launch {

constexpr char kMagic[8] = {'Z', 'L', 'A', 'U', 'N', 'C', 'H', '1'};

// The record at the start of the launch memory file; the command line block
// and then the environment block follow it.
struct Header {
    char     achMagic[8];
    uint32_t cbCmd;             // "program\0arguments\0" including both NULs
    uint32_t cbEnv;             // "A=B\0...\0" including the final NUL
    uint32_t ppid;              // OS/2 pid of the parent, 0 for none
    uint32_t pid;               // OS/2 pid reserved for the child, 0: pick one
    int32_t  fdImage;           // descriptor of the ELF image (closed at start-up)
    uint32_t fFlags;
    char     szExePath[512];    // host path of the executable file
    char     szExeName[260];    // the name the parent used
};

// Descriptors of the protocol (and every descriptor the system layer keeps
// for itself) live at this number and above, out of the range of the
// program's handles.
constexpr int kFdBase = 900;

// Host environment variables of the protocol.
constexpr const char *kEnvLaunch  = "ZARVO_LAUNCH";   // descriptor of the record
constexpr const char *kEnvSystem  = "ZARVO_SYSTEM";   // the system's directory
constexpr const char *kEnvModPath = "ZARVO_LIBPATH";  // where modules are found

constexpr unsigned long kPersonality = ADDR_NO_RANDOMIZE | ADDR_LIMIT_3GB;

// What a file is to the launcher.
enum class Kind {
    kToolchain,                 // an executable of the toolchain
    kHost,                      // an ELF program of the host
    kNeither,                   // anything else (a script, a text, a DOS program)
};

// Looks at the start of an open file; fills *poffImage with the bound
// image's offset for an executable of the toolchain.
Kind classify(int fd, long *poffImage);

// The canonical name of an existing file, as realpath() gives it, into
// pszOut of cbOut bytes; false with errno set when there is none
// (ENAMETOOLONG: it does not fit).
bool fullPath(const char *pszPath, char *pszOut, size_t cbOut);

// The modules the image in fdImage loads, as the host's loader would find
// them in the folders of pszModPath (interpreter pszInterp), by full path in
// its load order, separated by colons, into pszOut of cbOut bytes; false
// where the loader's search cannot be told in advance here.
bool moduleFiles(int fdImage, const char *pszModPath, const char *pszInterp, char *pszOut, size_t cbOut);

struct Request {
    const char *pszExePath;     // host path of the executable
    const char *pszExeName;     // name as the parent gave it (argv[0] by default)
    const char *pchCmd;  size_t cbCmd;
    const char *pchEnv;  size_t cbEnv;
    uint32_t    ppid;
    uint32_t    pid;            // 0: the child picks its pid itself
    const char *pszSystemDir;
    const char *pszModPath;
    bool        fDetach;        // not a host child of the caller (nobody waits for it)
    bool        fNewSession;    // detached into a host session of its own
    int         fdExe = -1;     // the executable open already and found of the toolchain, else -1
    long        offImage = 0;   // with fdExe: where its image is (classify)
};

// Starts an executable of the toolchain; returns the host pid, or -errno
// (ENOENT when the file does not exist, ENOEXEC when it is not an
// executable of the toolchain).  The caller's descriptors without
// FD_CLOEXEC are inherited at their numbers.  The caller runs with
// randomisation off and the 3 GB address limit (kPersonality), which the
// child inherits: a program of the system needs them from its first
// instruction, and a host spawn cannot give them to the child alone.
pid_t start(const Request &req);

// Starts a host program with the argument vector and environment given,
// in the working directory pszCwd (NULL: the caller's); returns the host
// pid or -errno.  Descriptors are inherited as by start().
pid_t startHost(const char *pszPath, char *const *papszArgv, char *const *papszEnv, const char *pszCwd,
                bool fDetach, bool fNewSession);

// A pre-started child (a stem): after the same program was started twice
// in a row, a process is made ready for its next start, with the loader's
// work and the layer's first steps done, and waits on a socket (kEnvStem)
// for the launch record, the descriptors and the working directory of the
// start that uses it.  Only attached starts use one; each start checks that
// everything the child would inherit is still as the stem was made, and
// starts the normal way where anything differs or the stem fails.
constexpr const char *kEnvStem = "ZARVO_STEM";     // "socket:parent pid" of a stem

// What a start tells stemAfterStart().
struct StemNote {
    bool fMake = false;         // a stem may be made for the next start
};

// Starts req from the process's stem; the host pid, or 0 where no stem
// was fit (the caller starts req with start() then, and calls
// stemAfterStart()).
pid_t stemStart(const Request &req, StemNote &note);

// After start() of req (a host pid, or -errno in pid).
void stemAfterStart(const Request &req, const StemNote &note, pid_t pid);

// The process ends: its stem is killed and reaped, and no other is made.
void stemEnd();

// In a stem (pszValue: its kEnvStem): waits for the start; returns the
// descriptor of the launch record.  Ends the process when the parent goes
// away first.
int stemWait(const char *pszValue);

}  // namespace launch
