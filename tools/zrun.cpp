// zrun: runs an executable of the toolchain from a Linux shell.
//
//   zrun [--system DIR] [--knob NAME=VALUE]... [--raw ARGSTRING] [--] PROGRAM [ARG]...
//
// The arguments reach the program the way a parent of this toolchain passes
// them (already split, behind the argument marker); --raw passes one OS/2
// argument string instead, for the program's own parser.  The program's
// environment is this one's, with UNIXROOT naming the system's own Unix
// root when it names none.  Each run gets a system of its own unless
// --system (or ZARVO_SYSTEM) names one.  The exit code is the program's.
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>
#include <string.h>
#include <sys/personality.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../os2/common/launch.h"

extern char **environ;

namespace {

[[noreturn]] void usage()
{
    fprintf(stderr, "usage: zrun [--system DIR] [--knob NAME=VALUE]... [--raw ARGSTRING] [--] PROGRAM [ARG]...\n");
    exit(2);
}

int removeEntry(const char *pszPath, const struct stat *, int, struct FTW *)
{
    remove(pszPath);
    return 0;
}

std::string moduleDir()
{
    if (const char *psz = getenv(launch::kEnvModPath))
        return psz;
    char szSelf[PATH_MAX];
    ssize_t cb = readlink("/proc/self/exe", szSelf, sizeof(szSelf) - 1);
    if (cb <= 0)
        return ".";
    szSelf[cb] = '\0';
    std::string dir(szSelf);
    dir.erase(dir.rfind('/'));          // .../bin
    dir.erase(dir.rfind('/') + 1);      // .../
    return dir + "lib";
}

// A Unix root of the system's own when the environment names none: the
// directory unixroot of the system's directory, reached through drive C:
// (the host's root), holding usr/bin/sh.exe, a link to the host's /bin/sh,
// which the runtime's default-shell lookup takes.  Nothing when drive C:
// is mapped elsewhere or UNIXROOT is set (empty: no Unix root at all).
std::string unixRoot(const std::string &systemDir, const std::vector<std::string> &knobs)
{
    if (getenv("UNIXROOT"))
        return "";
    for (const std::string &k : knobs)
        if (!strncasecmp(k.c_str(), "drive.c=", 8))
            return "";
    if (FILE *pf = fopen((systemDir + "/config").c_str(), "r")) {
        char szLine[512];
        bool fMapped = false;
        while (fgets(szLine, sizeof(szLine), pf))
            fMapped = fMapped || !strncasecmp(szLine, "drive.c=", 8);
        fclose(pf);
        if (fMapped)
            return "";
    }
    char szReal[PATH_MAX];
    if (!realpath(systemDir.c_str(), szReal))
        return "";
    std::string root = std::string(szReal) + "/unixroot";
    std::string bin = root + "/usr/bin";
    mkdir(root.c_str(), 0755);
    mkdir((root + "/usr").c_str(), 0755);
    mkdir(bin.c_str(), 0755);
    std::string sh = bin + "/sh.exe";
    if (symlink("/bin/sh", sh.c_str()) != 0 && errno != EEXIST)
        return "";
    return "C:" + root;
}

// The programs zrun starts inherit its persona: randomisation off and the
// 3 GB address limit.  A running process cannot take on the limit (its
// own mappings lie above it), so zrun starts itself again with both.
void ensurePersonality(char **argv)
{
    int iPers = personality(0xffffffff);
    if (iPers == -1 || (iPers & launch::kPersonality) == launch::kPersonality)
        return;
    if (personality((unsigned long)iPers | launch::kPersonality) == -1)
        return;
    execv("/proc/self/exe", argv);
    personality((unsigned long)iPers);
}

}  // namespace

int main(int argc, char **argv)
{
    ensurePersonality(argv);
    std::string systemDir;
    std::vector<std::string> knobs;
    const char *pszRaw = nullptr;
    int i = 1;
    for (; i < argc; i++) {
        if (!strcmp(argv[i], "--system") && i + 1 < argc)
            systemDir = argv[++i];
        else if (!strcmp(argv[i], "--knob") && i + 1 < argc)
            knobs.push_back(argv[++i]);
        else if (!strcmp(argv[i], "--raw") && i + 1 < argc)
            pszRaw = argv[++i];
        else if (!strcmp(argv[i], "--")) {
            i++;
            break;
        } else if (argv[i][0] == '-' && argv[i][1] == '-')
            usage();
        else
            break;
    }
    if (i >= argc)
        usage();

    bool fOwnSystem = false;
    if (systemDir.empty() && getenv(launch::kEnvSystem))
        systemDir = getenv(launch::kEnvSystem);
    if (systemDir.empty()) {
        const char *pszBase = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
        std::string tmpl = std::string(pszBase) + "/zarvo6-sys-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) {
            perror("zrun: cannot create the system directory");
            return 126;
        }
        systemDir = buf.data();
        fOwnSystem = true;
    } else if (mkdir(systemDir.c_str(), 0700) != 0 && errno != EEXIST) {
        perror("zrun: cannot create the system directory");
        return 126;
    }
    if (!knobs.empty()) {
        std::string cfg = systemDir + "/config";
        FILE *pf = fopen(cfg.c_str(), "a");
        if (!pf) {
            perror("zrun: cannot write the system configuration");
            return 126;
        }
        for (const std::string &k : knobs)
            fprintf(pf, "%s\n", k.c_str());
        fclose(pf);
    }

    // The command line: program name, then the arguments.
    std::string cmd(argv[i]);
    cmd.push_back('\0');
    if (pszRaw)
        cmd += pszRaw;
    else if (i + 1 < argc) {
        static const char achMarker[8] = {0x7f, 'Z', 'a', 'r', 'v', 'o', 0x7f, 0};
        cmd.append(achMarker, sizeof(achMarker));
        for (int j = i + 1; j < argc; j++) {
            cmd.push_back(char(0x80 | 0x20));
            cmd += argv[j];
            cmd.push_back('\0');
        }
    }
    cmd.push_back('\0');

    // The environment block: this process's environment without the
    // launcher's own variables.
    std::string env;
    for (char **pp = environ; *pp; pp++) {
        if (!strncmp(*pp, "ZARVO_", 6) || !strncmp(*pp, "LD_LIBRARY_PATH=", 16))
            continue;
        env += *pp;
        env.push_back('\0');
    }
    std::string root = unixRoot(systemDir, knobs);
    if (!root.empty()) {
        env += "UNIXROOT=" + root;
        env.push_back('\0');
    }
    env.push_back('\0');

    std::string modDir = moduleDir();
    launch::Request req{};
    req.pszExePath = argv[i];
    req.pszExeName = argv[i];
    req.pchCmd = cmd.data();
    req.cbCmd = cmd.size();
    req.pchEnv = env.data();
    req.cbEnv = env.size();
    req.pszSystemDir = systemDir.c_str();
    req.pszModPath = modDir.c_str();
    pid_t pid = launch::start(req);
    if (pid < 0) {
        fprintf(stderr, "zrun: %s: %s\n", argv[i], pid == -ENOEXEC ? "not an executable of the toolchain" : strerror(-pid));
        if (fOwnSystem)
            nftw(systemDir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
        return 127;
    }
    // The terminal's interrupt and quit keys reach the program too, as the
    // console's Ctrl-C and Ctrl-Break: the launcher waits on for its end.
    signal(SIGINT, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (fOwnSystem && !getenv("ZARVO_KEEP_SYSTEM"))
        nftw(systemDir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 126;
}
