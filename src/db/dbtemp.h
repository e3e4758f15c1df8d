// The temporary file of a nameless database.
#pragma once

namespace dbtemp {

// Creates a file from the template ("btXXXXXX", "hsXXXXXX") in the current directory,
// binary and close-on-exec, with signals held off so that none can leave
// it behind unnamed; *ppszName gets its absolute path (null when that
// cannot be had).  Returns the descriptor, or -1 with errno.
int create(char *pszTemplate, char **ppszName);

}  // namespace dbtemp
