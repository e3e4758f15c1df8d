// OS/2 return codes to errno values, and the few values back.
#include <errno.h>
#include "thread.h"

namespace {

constexpr unsigned kCodes = 645;            // codes 0..644; above: EINVAL

// Both ends are inclusive, so a single code is written with the same number twice. The errno must
// fit a byte, since brace initialisation refuses a constant that would be narrowed.
struct Range {
    unsigned short usFirst, usLast;
    unsigned char  bErrNo;
};

// Every code not listed maps to EINVAL.
constexpr Range g_aRanges[] = {
    {2, 3, ENOENT}, {15, 15, ENOENT}, {18, 18, ENOENT}, {82, 82, ENOENT}, {110, 110, ENOENT},
    {123, 123, ENOENT}, {125, 127, ENOENT}, {187, 187, ENOENT}, {203, 203, ENOENT}, {253, 253, ENOENT},
    {317, 317, ENOENT}, {329, 329, ENOENT}, {333, 333, ENOENT},
    {303, 303, ESRCH}, {305, 305, ESRCH}, {309, 309, ESRCH},
    {95, 95, EINTR},
    {7, 7, EIO}, {9, 9, EIO}, {20, 27, EIO}, {29, 31, EIO}, {34, 38, EIO}, {40, 53, EIO}, {55, 60, EIO},
    {63, 64, EIO}, {66, 72, EIO}, {74, 79, EIO}, {81, 81, EIO}, {83, 86, EIO}, {88, 88, EIO}, {90, 94, EIO},
    {96, 98, EIO}, {107, 107, EIO}, {318, 319, EIO}, {328, 328, EIO},
    {111, 111, E2BIG}, {316, 316, E2BIG},
    {11, 11, ENOEXEC}, {190, 202, ENOEXEC}, {213, 214, ENOEXEC},
    {6, 6, EBADF}, {114, 114, EBADF},
    {128, 129, ECHILD}, {184, 184, ECHILD}, {228, 228, ECHILD},
    {8, 8, ENOMEM}, {100, 100, ENOMEM}, {103, 103, ENOMEM}, {106, 106, ENOMEM}, {113, 113, ENOMEM},
    {152, 152, ENOMEM}, {290, 290, ENOMEM}, {311, 311, ENOMEM}, {334, 334, ENOMEM},
    {5, 5, EACCES}, {32, 33, EACCES}, {65, 65, EACCES}, {99, 99, EACCES}, {108, 108, EACCES},
    {130, 130, EACCES}, {167, 167, EACCES}, {212, 212, EACCES}, {250, 251, EACCES}, {330, 332, EACCES},
    {16, 16, EBUSY}, {54, 54, EBUSY}, {142, 142, EBUSY}, {148, 148, EBUSY}, {170, 170, EBUSY},
    {231, 231, EBUSY}, {287, 287, EBUSY}, {301, 301, EBUSY},
    {80, 80, EEXIST}, {284, 285, EEXIST},
    {17, 17, EXDEV},
    {4, 4, EMFILE}, {291, 291, EMFILE},
    {28, 28, ENOSPC}, {39, 39, ENOSPC}, {61, 62, ENOSPC}, {112, 112, ENOSPC},
    {132, 132, ESPIPE},
    {19, 19, EROFS}, {73, 73, EROFS},
    {109, 109, EPIPE},
    {89, 89, EAGAIN}, {164, 164, EAGAIN}, {232, 232, EAGAIN}, {324, 324, EAGAIN},
    {282, 282, EOPNOTSUPP},
    {233, 233, ENOTCONN},
    {640, 640, ETIMEDOUT},
    {206, 206, ENAMETOOLONG},
};

// The struct wraps the array so that buildTable can return it by value, which a bare array does
// not allow.
struct Table {
    unsigned char ab[kCodes];
};

constexpr Table buildTable()
{
    Table t{};
    // This fill must come before the ranges, or it would wipe them out. Where ranges overlap, the
    // later one wins.
    for (unsigned i = 0; i < kCodes; i++)
        t.ab[i] = EINVAL;
    // For {20, 27, EIO} this sets slots 20 to 27. A range reaching past 644 would index outside
    // the array and stop the compile-time evaluation.
    for (const Range &r : g_aRanges)
        for (unsigned i = r.usFirst; i <= r.usLast; i++)
            t.ab[i] = r.bErrNo;
    return t;
}

// Built at compile time, so lookups work before any constructor has run.
constexpr Table g_table = buildTable();

static_assert(g_table.ab[0] == EINVAL && g_table.ab[1] == EINVAL && g_table.ab[87] == EINVAL);
// Checks the first range, the highest listed code and the last slot.
static_assert(g_table.ab[2] == ENOENT && g_table.ab[640] == ETIMEDOUT && g_table.ab[644] == EINVAL);

}  // namespace

extern "C" {

unsigned __libc_native2errno(unsigned long rc)
{
    // Code 0 gives EINVAL too, so callers must test for success themselves. The bound check keeps
    // 645 and above out of the table.
    return rc < kCodes ? g_table.ab[rc] : EINVAL;
}

// Not an inverse of the table: 3 becomes ENOENT and comes back as 2, and 5 becomes EACCES and
// comes back as ERROR_GEN_FAILURE. Only 0 survives as success here.
int __libc_back_errno2native(int iErrNo)
{
    switch (iErrNo) {
    case 0:
        return NO_ERROR;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    default:
        return ERROR_GEN_FAILURE;
    }
}

}  // extern "C"
