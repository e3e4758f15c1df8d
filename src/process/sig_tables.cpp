// The constant tables of signals: properties, names and descriptions.
#include "signals.h"

namespace {

// One value for all 31 real-time signals, 33 to 63, so they cannot drift apart in the table below.
constexpr unsigned short kRt = SPP_CONTINUE | SPP_ABORT | SPP_ANYTHRD | SPP_QUEUED;

}  // namespace

extern "C" {

// Indexed directly by signal number, so position is meaning: entry 9 (0x0710) belongs to SIGKILL
// and entry 17 (0x0b31) to SIGSTOP. Inserting or dropping a value shifts the properties of every
// later signal, and a short list would be filled up with zeros without a compile error.
const unsigned short gafSignalProperties[64] = {
    0x0001,                                                 // 0
    0x0411, 0x0411, 0x0421, 0x2081, 0x2081, 0x0021, 0x0421, // 1-7
    0x0081, 0x0710, 0x0021, 0x0081, 0x0021, 0x0411, 0x0411, // 8-14
    0x0471, 0x0001, 0x0b31, 0x0841, 0x0851, 0x1401, 0x0841, // 15-21
    0x0841, 0x0401, 0x0011, 0x0011, 0x0411, 0x0411, 0x0401, // 22-28
    0x0471, 0x0411, 0x0411, 0x0471,                         // 29-32
    kRt, kRt, kRt, kRt, kRt, kRt, kRt, kRt, kRt, kRt, kRt, kRt, kRt, kRt, kRt, kRt,
    kRt, kRt, kRt, kRt, kRt, kRt, kRt, kRt, kRt, kRt, kRt, kRt, kRt, kRt, kRt,
};

// Each name has a fixed 12-byte slot, terminator included, so at most 11 characters fit; the
// longest here, SIGVTALRM, takes 10 bytes with its terminator. Real-time names start at index 33,
// so SIGRTn sits at 33 + n and SIGRT30 at 63.
const char gaszSignalNames[64][12] = {
    "SIG0",    "SIGHUP",   "SIGINT",    "SIGQUIT",  "SIGILL",   "SIGTRAP",  "SIGABRT",  "SIGEMT",
    "SIGFPE",  "SIGKILL",  "SIGBUS",    "SIGSEGV",  "SIGSYS",   "SIGPIPE",  "SIGALRM",  "SIGTERM",
    "SIGURG",  "SIGSTOP",  "SIGTSTP",   "SIGCONT",  "SIGCHLD",  "SIGTTIN",  "SIGTTOU",  "SIGIO",
    "SIGXCPU", "SIGXFSZ",  "SIGVTALRM", "SIGPROF",  "SIGWINCH", "SIGINFO",  "SIGUSR1",  "SIGUSR2",
    "SIGBREAK", "SIGRT0",  "SIGRT1",    "SIGRT2",   "SIGRT3",   "SIGRT4",   "SIGRT5",   "SIGRT6",
    "SIGRT7",  "SIGRT8",   "SIGRT9",    "SIGRT10",  "SIGRT11",  "SIGRT12",  "SIGRT13",  "SIGRT14",
    "SIGRT15", "SIGRT16",  "SIGRT17",   "SIGRT18",  "SIGRT19",  "SIGRT20",  "SIGRT21",  "SIGRT22",
    "SIGRT23", "SIGRT24",  "SIGRT25",   "SIGRT26",  "SIGRT27",  "SIGRT28",  "SIGRT29",  "SIGRT30",
};

// Descriptions in the same order as gaszSignalNames. These are pointers, so a missing entry at the
// end would become null rather than an empty string. Entries 17 and 18 differ on purpose: SIGSTOP
// reads "Suspended (signal)", SIGTSTP just "Suspended".
const char *const sys_siglist[64] = {
    "Signal 0", "Hangup", "Interrupt", "Quit", "Illegal instruction", "Trace/BPT trap", "Abort trap",
    "EMT trap", "Floating point exception", "Killed", "Bus error", "Segmentation fault", "Bad system call",
    "Broken pipe", "Alarm clock", "Terminated", "Urgent I/O condition", "Suspended (signal)", "Suspended",
    "Continued", "Child exited", "Stopped (tty input)", "Stopped (tty output)", "I/O possible",
    "Cputime limit exceeded", "Filesize limit exceeded", "Virtual timer expired", "Profiling timer expired",
    "Window size changes", "Information request", "User defined signal 1", "User defined signal 2",
    "Ctrl-Break",
    "Real time signal 0", "Real time signal 1", "Real time signal 2", "Real time signal 3",
    "Real time signal 4", "Real time signal 5", "Real time signal 6", "Real time signal 7",
    "Real time signal 8", "Real time signal 9", "Real time signal 10", "Real time signal 11",
    "Real time signal 12", "Real time signal 13", "Real time signal 14", "Real time signal 15",
    "Real time signal 16", "Real time signal 17", "Real time signal 18", "Real time signal 19",
    "Real time signal 20", "Real time signal 21", "Real time signal 22", "Real time signal 23",
    "Real time signal 24", "Real time signal 25", "Real time signal 26", "Real time signal 27",
    "Real time signal 28", "Real time signal 29", "Real time signal 30",
};

// Lower-case names without the SIG prefix, again by signal number; index 0 is the exception and
// holds "Signal 0".
const char *const sys_signame[64] = {
    "Signal 0", "hup",  "int",  "quit", "ill",  "trap", "abrt", "emt",  "fpe",    "kill", "bus",
    "segv",     "sys",  "pipe", "alrm", "term", "urg",  "stop", "tstp", "cont",   "chld", "ttin",
    "ttou",     "io",   "xcpu", "xfsz", "vtalrm", "prof", "winch", "info", "usr1", "usr2", "break",
    "rt0",  "rt1",  "rt2",  "rt3",  "rt4",  "rt5",  "rt6",  "rt7",  "rt8",  "rt9",  "rt10",
    "rt11", "rt12", "rt13", "rt14", "rt15", "rt16", "rt17", "rt18", "rt19", "rt20", "rt21",
    "rt22", "rt23", "rt24", "rt25", "rt26", "rt27", "rt28", "rt29", "rt30",
};

// One more than the highest signal number, 63. It must match the bounds of the tables above, since
// a loop up to it indexes them.
const int sys_nsig = 64;

}  // extern "C"

// These checks pin the structure layouts, so a changed field, type or packing stops the build
// instead of silently moving data for code that relies on the offsets.
static_assert(sizeof(siginfo_t) == 80);
static_assert(__builtin_offsetof(siginfo_t, si_timestamp) == 12);
static_assert(__builtin_offsetof(siginfo_t, si_flags) == 16);
static_assert(__builtin_offsetof(siginfo_t, si_pid) == 20);
static_assert(__builtin_offsetof(siginfo_t, si_tid) == 28);
static_assert(__builtin_offsetof(siginfo_t, si_status) == 36);
// The next field starts 4 bytes later, which leaves room for a 32-bit pointer only.
static_assert(__builtin_offsetof(siginfo_t, si_addr) == 40);
static_assert(__builtin_offsetof(siginfo_t, si_value) == 44);
static_assert(__builtin_offsetof(siginfo_t, si_fd) == 52);
// The reserved words start at 56 and the structure ends at 80, so at most 24 bytes remain for new
// fields before the size changes.
static_assert(__builtin_offsetof(siginfo_t, __auReserved) == 56);
static_assert(sizeof(struct sigaction) == 16);
// Two 32-bit words, the same two that the inheritance bundle carries after its size word: 4 + 8 =
// 12 bytes.
static_assert(sizeof(sigset_t) == 8);
