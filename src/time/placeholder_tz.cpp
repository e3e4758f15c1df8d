// Stands in until time zones land: the flag that tzset has run.
#include "libc.h"

extern "C" constinit int _tzset_flag = 0;
