// Inside the launcher: what a start and a pre-started child share.
#pragma once

#include "launch.h"

#include <signal.h>
#include <spawn.h>

namespace launch {

// The image of a program as its loader is started on it.
struct Image {
    int  fdImage = -1;              // memory file holding the ELF image
    char szInterp[256];             // the image's program interpreter
    char szModules[4096];           // the modules by full path (when fModules)
    bool fModules = false;
};

// Copies the image out of fdExe (at off) into img; -errno on failure.
int loadImage(int fdExe, long off, const char *pszModPath, Image &img);

// The host environment variables a start sets for the child.
struct EnvVars {
    char szSystem[600];
    char szModPath[1200];
    char szLdPath[1200];
};

// The child's host environment: the caller's without the protocol's
// variables, the system's ones, and pszProto (how the child finds its
// start) last.  Free it with free(); NULL when out of memory.
char **hostEnv(const Request &req, EnvVars &vars, char *pszProto);

// The loader's argument vector for the image named pszImage.
struct LoaderArgs {
    char  szArgv0[6] = "zarvo";
    char  szOptArgv0[8] = "--argv0";
    char  szOptPreload[10] = "--preload";
    char *apsz[7];
};
void loaderArgs(Image &img, char *pszExeName, char *pszImage, LoaderArgs &args);

// The header of the launch record of req (fdImage unset).
void makeHeader(const Request &req, Header &hdr);

// A memory file holding the launch record; -errno on failure.
int writeRecord(const Header &hdr, const Request &req);

// posix_spawn with the file actions pfnActions adds (0 or an errno), each
// signal at its default action and none blocked; the host pid or -errno.
pid_t spawnWith(const char *pszPath, char *const *papszArgv, char *const *papszEnv,
                int (*pfnActions)(posix_spawn_file_actions_t &acts, const void *pv), const void *pv);

int moveHigh(int fd);

}  // namespace launch
