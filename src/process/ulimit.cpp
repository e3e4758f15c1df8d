// ulimit: the file-size limit (constant), and the room of the process
// break's topmost heap object.
#include "libc.h"
#include <errno.h>
#include <stdarg.h>

extern "C" {

long __ulimit(int cmd)
{
    const struct heap_obj *obj = _sys_top_heap_obj;
    switch (cmd) {
    case 1:
        return 0x200000;
    case 3:
        return obj ? (long)obj->end : 0;
    case 4:
        return 40;
    case 81:
        return obj ? (long)(obj->end - obj->brk) : 0;
    default:
        errno = EINVAL;
        return -1;
    }
}

long _std_ulimit(int cmd, ...)
{
    if (cmd == 2) {
        va_list args;
        va_start(args, cmd);
        long lLimit = va_arg(args, long);
        va_end(args);
        return lLimit;
    }
    return __ulimit(cmd);
}

}  // extern "C"
