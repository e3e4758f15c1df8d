// Private header of the file system: the per-process state, path
// resolution, the Unix attributes and the volume records that its files
// share.
#pragma once

#include "libc.h"

#include <stdint.h>
#include <HalvornLIBC/pathrewrite.h>
