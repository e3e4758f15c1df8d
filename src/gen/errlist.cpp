// The error messages, indexed by errno value; strerror, strerror_r and
// perror read them.
#include "libc.h"

extern "C" {

// Maps an errno value to its text by position alone, so the order of the strings is the data:
// value 2 picks the third one, "No such file or directory". A string put in or taken out in the
// middle would give each later value the wrong text; new ones belong at the end. The table does no
// range check, so a reader has to compare its index with _std_sys_nerr first, as perror does
// before it falls back to "Unknown error" and the number.
const char *const _std_sys_errlist[] = {
    "Error 0",  // 0
    "Operation not permitted",
    "No such file or directory",
    "No such process",
    "Interrupted system call",
    "I/O error",
    "No such device or address",
    "Arguments or environment too big",
    "Invalid executable file format",
    "Bad file number",
    "No children",  // 10
    "Resource deadlock avoided",
    "Not enough memory",
    "Permission denied",
    "Bad address",
    "Block device required",
    "Resource busy",
    "File exists",
    "Cross-device link",
    "No such device",
    "Not a directory",  // 20
    "Is a directory",
    "Invalid argument",
    "Too many open files in system",
    "Too many open files",
    "Inappropriate ioctl",
    "Text file busy",
    "File too large",
    "Disk full",
    "Invalid seek",
    "Read-only file system",  // 30
    "Too many links",
    "Broken pipe",
    "Domain error",
    "Result too large",
    "Resource temporarily unavailable",
    "Operation now in progress",
    "Operation already in progress",
    "Socket operation on non-socket",
    "Destination address required",
    "Message too long",  // 40
    "Protocol wrong type for socket",
    "Option not supported by protocol",
    "Protocol not supported",
    "Socket type not supported",
    "Operation not supported on socket",
    "Protocol family not supported",
    "Address family not supported by protocol family",
    "Address already in use",
    "Can't assign requested address",
    "Network is down",  // 50
    "Network is unreachable",
    "Network dropped connection on reset",
    "Software caused connection abort",
    "Connection reset by peer",
    "No buffer space available",
    "Socket is already connected",
    "Socket is not connected",
    "Can't send after socket shutdown",
    "Too many references: can't splice",
    "Connection timed out",  // 60
    "Connection refused",
    "Too many levels of symbolic links",
    "File name too long",
    "Host is down",
    "No route to host",
    "Directory not empty",
    "Too many processes",
    "Too many users",
    "Disc quota exceeded",
    "Stale NFS file handle",  // 70
    "Too many levels of remote in path",
    "RPC struct is bad",
    "RPC version wrong",
    "RPC prog. not avail",
    "Program version wrong",
    "Bad procedure for program",
    "No locks available",
    "Function not implemented",
    "Inappropriate file type or format",
    "Authentication error",  // 80
    "Need authenticator",
    "Identifier removed",
    "No message of desired type",
    "Value too large to be stored in data type",
    "Operation canceled",
    "Illegal byte sequence",
    "Attribute not found",
    "Programming error",
};

// One more than the highest valid index: 89 strings cover the values 0 to 88. It is a signed int,
// so a reader also has to rule out negative values.
const int _std_sys_nerr = sizeof(_std_sys_errlist) / sizeof(_std_sys_errlist[0]);
// Stops the build when the count changes. That also catches a forgotten comma, which would join
// two neighbouring strings and leave 88, but not two strings that have changed places.
static_assert(sizeof(_std_sys_errlist) / sizeof(_std_sys_errlist[0]) == 89);

}  // extern "C"
