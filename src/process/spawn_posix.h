// posix_spawn: the file actions' records, shared by the action lists and
// __spawni.
#pragma once

#include "spawn_impl.h"

extern "C" {

enum { spawn_do_close = 0, spawn_do_dup2 = 1, spawn_do_open = 2 };

struct __spawn_action {
    int tag;
    union {
        struct {
            int fd;
        } close_action;
        struct {
            int fd;
            int newfd;
        } dup2_action;
        struct {
            int    fd;
            char  *path;        // a copy the list owns
            int    oflag;
            mode_t mode;
        } open_action;
    } action;
};
static_assert(sizeof(struct __spawn_action) == 20);

int __posix_spawn_file_actions_realloc(posix_spawn_file_actions_t *pActs);

}  // extern "C"

namespace spawnposix {

constexpr short kfKnownFlags = POSIX_SPAWN_RESETIDS | POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF
                               | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSCHEDPARAM | POSIX_SPAWN_SETSCHEDULER;

}  // namespace spawnposix
