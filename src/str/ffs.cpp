// ffs: the position of the lowest set bit, counting from 1; 0 for 0.
#include "str.h"

extern "C" int _std_ffs(int i)
{
    return __builtin_ffs(i);
}
