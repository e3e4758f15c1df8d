// The signal descriptions; stand in until the signal area lands.
#include "libc.h"

extern "C" {

// The index is the signal number, so the order of the strings is what gives them meaning: entry 10
// is "Bus error". A string added or dropped in the middle shifts the description of each later
// signal. Entry 0 is a filler that lets the numbers index directly, with nothing subtracted. Real
// time signal n sits at 33 + n, so number 30 ends the table at index 63.
const char *const sys_siglist[] = {
    "Signal 0",  // 0
    "Hangup",
    "Interrupt",
    "Quit",
    "Illegal instruction",
    "Trace/BPT trap",
    "Abort trap",
    "EMT trap",
    "Floating point exception",
    "Killed",
    "Bus error",  // 10
    "Segmentation fault",
    "Bad system call",
    "Broken pipe",
    "Alarm clock",
    "Terminated",
    "Urgent I/O condition",
    "Suspended (signal)",
    "Suspended",
    "Continued",
    "Child exited",  // 20
    "Stopped (tty input)",
    "Stopped (tty output)",
    "I/O possible",
    "Cputime limit exceeded",
    "Filesize limit exceeded",
    "Virtual timer expired",
    "Profiling timer expired",
    "Window size changes",
    "Information request",
    "User defined signal 1",  // 30
    "User defined signal 2",
    "Ctrl-Break",
    "Real time signal 0",
    "Real time signal 1",
    "Real time signal 2",
    "Real time signal 3",
    "Real time signal 4",
    "Real time signal 5",
    "Real time signal 6",
    "Real time signal 7",  // 40
    "Real time signal 8",
    "Real time signal 9",
    "Real time signal 10",
    "Real time signal 11",
    "Real time signal 12",
    "Real time signal 13",
    "Real time signal 14",
    "Real time signal 15",
    "Real time signal 16",
    "Real time signal 17",  // 50
    "Real time signal 18",
    "Real time signal 19",
    "Real time signal 20",
    "Real time signal 21",
    "Real time signal 22",
    "Real time signal 23",
    "Real time signal 24",
    "Real time signal 25",
    "Real time signal 26",
    "Real time signal 27",  // 60
    "Real time signal 28",
    "Real time signal 29",
    "Real time signal 30",
};

// The number of entries with the filler included, 64, which is one more than the highest index. A
// signal number has a description when it is at least 0 and below this value. It follows the table
// by itself when strings are added at the end.
const int sys_nsig = sizeof(sys_siglist) / sizeof(sys_siglist[0]);

}  // extern "C"
