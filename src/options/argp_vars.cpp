// The variables a program sets to describe itself to argp.  A program may
// also define them itself, as programs commonly do; the library reaches
// them only through these declarations in other files, and the link leaves
// them open to the program's definitions (src/exports/interposable.list),
// so that a program's own "argp_program_version = ..." is the one argp
// sees.
#include <argp.h>
#include <stdio.h>

extern "C" {

constinit const char *argp_program_version = nullptr;
void (*argp_program_version_hook)(FILE *, argp_state *) = nullptr;
constinit const char *argp_program_bug_address = nullptr;
constinit error_t argp_err_exit_status = 64;

}  // extern "C"
