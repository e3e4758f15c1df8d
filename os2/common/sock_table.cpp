// The socket engine: the system's socket numbers, the process's list, the
// thread's error.
#include "sock.h"
#include "launch.h"
#include "services.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace layer::sock {

namespace {

constexpr unsigned kMaxSockets = TCP_MAX_SOCKETS;
constexpr char kMagic[16] = "ZARVO6 SOCKETS1";

struct Entry {
    uint32_t uIno;              // the host socket's inode, 0 = the number is free
};

struct Table {
    char            achMagic[16];
    pthread_mutex_t mtx;        // robust and process-shared
    Entry           a[kMaxSockets];
};

Table *g_pTable;
int g_cNumbers;                 // numbers below this have a descriptor slot here
uint32_t g_auListed[kMaxSockets / 32];
uint32_t g_auKnown[kMaxSockets];   // inode this process saw at the number's descriptor
pthread_mutex_t g_mtxList = PTHREAD_MUTEX_INITIALIZER;
__thread int t_iError;

// The process ends: after the runtime's own exit lists (whose clean-up
// takes off the list what others still hold), the sockets still listed
// close, as the stack closes a process's sockets.
void APIENTRY endOfProcess(ULONG)
{
    closeListed();
    DosExitList(EXLST_EXIT, nullptr);
}

// The table of the system, mapped on first use; NULL when there is none.
Table *table()
{
    static pthread_once_t s_once = PTHREAD_ONCE_INIT;
    pthread_once(&s_once, [] {
        DosExitList(EXLST_ADD | 0xff00, endOfProcess);
        // Socket numbers need descriptors up to kFdBase + kMaxSockets.
        struct rlimit rl;
        if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
            rl.rlim_cur = rl.rlim_max;
            setrlimit(RLIMIT_NOFILE, &rl);
        }
        long cFds = getrlimit(RLIMIT_NOFILE, &rl) == 0 ? long(rl.rlim_cur) : 0;
        g_cNumbers = cFds > kFdBase ? int(cFds - kFdBase < long(kMaxSockets) ? cFds - kFdBase : kMaxSockets) : 0;
        const char *pszDir = getenv(launch::kEnvSystem);
        char szPath[600];
        if (!pszDir || size_t(snprintf(szPath, sizeof(szPath), "%s/sockets", pszDir)) >= sizeof(szPath))
            return;
        int fd = open(szPath, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        flock(fd, LOCK_EX);
        struct stat st;
        bool fNew = fstat(fd, &st) == 0 && st.st_size == 0;
        if ((!fNew || ftruncate(fd, sizeof(Table)) == 0)) {
            void *pv = mmap(nullptr, sizeof(Table), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (pv != MAP_FAILED) {
                Table *pTable = static_cast<Table *>(pv);
                if (fNew) {
                    pthread_mutexattr_t attr;
                    pthread_mutexattr_init(&attr);
                    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
                    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
                    pthread_mutex_init(&pTable->mtx, &attr);
                    pthread_mutexattr_destroy(&attr);
                    memcpy(pTable->achMagic, kMagic, sizeof(kMagic));
                }
                if (!memcmp(pTable->achMagic, kMagic, sizeof(kMagic)))
                    g_pTable = pTable;
                else
                    munmap(pv, sizeof(Table));
            }
        }
        flock(fd, LOCK_UN);
        ::close(fd);
    });
    return g_pTable;
}

class TableLock {
public:
    explicit TableLock(Table *pTable) : m_pTable(pTable)
    {
        if (pthread_mutex_lock(&pTable->mtx) == EOWNERDEAD)
            pthread_mutex_consistent(&pTable->mtx);
    }
    ~TableLock() { pthread_mutex_unlock(&m_pTable->mtx); }
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;

private:
    Table *m_pTable;
};

uint32_t inodeOf(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode) ? uint32_t(st.st_ino) : 0;
}

bool listed(int s)
{
    return g_auListed[s / 32] & (1u << (s % 32));
}

// Host errno values and their BSD numbers, where they differ.
constexpr struct { int iHost, iBsd; } g_aErrors[] = {
    {EAGAIN, 35},        {EINPROGRESS, 36},     {EALREADY, 37},     {ENOTSOCK, 38},
    {EDESTADDRREQ, 39},  {EMSGSIZE, 40},        {EPROTOTYPE, 41},   {ENOPROTOOPT, 42},
    {EPROTONOSUPPORT, 43}, {ESOCKTNOSUPPORT, 44}, {EOPNOTSUPP, 45},  {EPFNOSUPPORT, 46},
    {EAFNOSUPPORT, 47},  {EADDRINUSE, 48},      {EADDRNOTAVAIL, 49}, {ENETDOWN, 50},
    {ENETUNREACH, 51},   {ENETRESET, 52},       {ECONNABORTED, 53}, {ECONNRESET, 54},
    {ENOBUFS, 55},       {EISCONN, 56},         {ENOTCONN, 57},     {ESHUTDOWN, 58},
    {ETOOMANYREFS, 59},  {ETIMEDOUT, 60},       {ECONNREFUSED, 61}, {ELOOP, 62},
    {ENAMETOOLONG, 63},  {EHOSTDOWN, 64},       {EHOSTUNREACH, 65}, {ENOSYS, 78},
};

}  // namespace

int lastError()
{
    return t_iError;
}

void setLastError(int iError)
{
    t_iError = iError;
}

int failBsd(int errBsd)
{
    t_iError = TCP_ERRNO_BASE + errBsd;
    return -1;
}

int fail(int errHost)
{
    // The low numbers are the same on both sides.
    int iBsd = errHost <= 34 ? errHost : EINVAL;
    for (const auto &e : g_aErrors)
        if (e.iHost == errHost)
            iBsd = e.iBsd;
    return failBsd(iBsd);
}

int fdOf(int s)
{
    Table *pTable = table();
    if (!pTable || s < 0 || s >= g_cNumbers)
        return fail(ENOTSOCK);
    uint32_t uIno = __atomic_load_n(&pTable->a[s].uIno, __ATOMIC_ACQUIRE);
    if (!uIno)
        return fail(ENOTSOCK);
    // The descriptor at the number is that socket unless the number was
    // closed and made again elsewhere since this process had it.
    int fd = kFdBase + s;
    if (g_auKnown[s] != uIno) {
        if (inodeOf(fd) != uIno)
            return fail(EBADF);
        g_auKnown[s] = uIno;
    }
    return fd;
}

int adopt(int fdHost)
{
    Table *pTable = table();
    uint32_t uIno = inodeOf(fdHost);
    if (!pTable || !uIno) {
        ::close(fdHost);
        return fail(pTable ? ENOTSOCK : ENOBUFS);
    }
    int s = -1;
    {
        TableLock lock(pTable);
        // Numbers start at 1; 0 would read as "no socket" to many callers.
        for (int i = 1; i < g_cNumbers; i++)
            if (!pTable->a[i].uIno) {
                s = i;
                break;
            }
        if (s > 0) {
            if (dup2(fdHost, kFdBase + s) < 0)
                s = -1;
            else
                __atomic_store_n(&pTable->a[s].uIno, uIno, __ATOMIC_RELEASE);
        }
    }
    int err = errno;
    ::close(fdHost);
    if (s < 0)
        return fail(g_cNumbers > 1 ? err : EMFILE);
    g_auKnown[s] = uIno;
    listAdd(s);
    return s;
}

bool listAdd(int s)
{
    if (fdOf(s) < 0)
        return false;
    pthread_mutex_lock(&g_mtxList);
    g_auListed[s / 32] |= 1u << (s % 32);
    pthread_mutex_unlock(&g_mtxList);
    return true;
}

bool listRemove(int s)
{
    if (s < 0 || s >= int(kMaxSockets))
        return false;
    int iErrorKept = t_iError;          // the caller's error stays as it was
    pthread_mutex_lock(&g_mtxList);
    bool fWas = listed(s);
    g_auListed[s / 32] &= ~(1u << (s % 32));
    pthread_mutex_unlock(&g_mtxList);
    // This process lets go of its descriptor; the socket stays for the others.
    if (fWas && fdOf(s) >= 0) {
        ::close(kFdBase + s);
        g_auKnown[s] = 0;
    }
    t_iError = iErrorKept;
    return fWas;
}

int close(int s)
{
    int fd = fdOf(s);
    if (fd < 0)
        return -1;
    Table *pTable = table();
    uint32_t uIno = g_auKnown[s];
    // Shutting the socket down ends it for every holder: their peers see the
    // end, their waits return.
    shutdown(fd, SHUT_RDWR);
    {
        TableLock lock(pTable);
        if (pTable->a[s].uIno == uIno)
            __atomic_store_n(&pTable->a[s].uIno, 0u, __ATOMIC_RELEASE);
    }
    pthread_mutex_lock(&g_mtxList);
    g_auListed[s / 32] &= ~(1u << (s % 32));
    pthread_mutex_unlock(&g_mtxList);
    g_auKnown[s] = 0;
    ::close(fd);
    return 0;
}

void closeListed()
{
    for (int s = 0; s < int(kMaxSockets); s++)
        if (listed(s))
            close(s);
}

}  // namespace layer::sock
