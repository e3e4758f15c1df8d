/*
 * Starting programs: the spawn and exec forms.
 *
 * A program of this toolchain gets its arguments as they are; any other
 * program gets one command line with double quotes and backslash escapes
 * (P_QUOTEWILD also quotes arguments with wildcards or a leading '@').
 * P_WAIT returns the child's exit code, or 128 plus the signal for a child
 * ended by one; P_NOWAIT returns its process id; P_OVERLAY (exec) ends the
 * caller with the child's status once the child has ended.  Scripts that
 * start with "#!" run under their interpreter, and files ending in ".cmd",
 * ".bat" or ".btm" under the command interpreter (COMSPEC).
 */
#ifndef _PROCESS_H_
#define _PROCESS_H_

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define P_WAIT          0
#define P_NOWAIT        1
#define P_OVERLAY       2
#define P_QUOTEWILD     0x10000     /* quote wildcards and '@' for other programs */
#define P_PLAINARGS     0x100000    /* a command line even for a program of the toolchain */

int spawnl(int __mode, const char *__path, const char *__arg0, ...) __asm__("_std_spawnl");
int spawnle(int __mode, const char *__path, const char *__arg0, ...) __asm__("_std_spawnle");
int spawnlp(int __mode, const char *__name, const char *__arg0, ...) __asm__("_std_spawnlp");
int spawnlpe(int __mode, const char *__name, const char *__arg0, ...) __asm__("_std_spawnlpe");
int spawnv(int __mode, const char *__path, char *const __argv[]) __asm__("_std_spawnv");
int spawnve(int __mode, const char *__path, char *const __argv[], char *const __envp[]) __asm__("_std_spawnve");
int spawnvp(int __mode, const char *__name, char *const __argv[]) __asm__("_std_spawnvp");
int spawnvpe(int __mode, const char *__name, char *const __argv[], char *const __envp[]) __asm__("_std_spawnvpe");

int execl(const char *__path, const char *__arg0, ...) __asm__("_std_execl");
int execle(const char *__path, const char *__arg0, ...) __asm__("_std_execle");
int execlp(const char *__name, const char *__arg0, ...) __asm__("_std_execlp");
int execlpe(const char *__name, const char *__arg0, ...) __asm__("_std_execlpe");
int execv(const char *__path, char *const __argv[]) __asm__("_std_execv");
int execve(const char *__path, char *const __argv[], char *const __envp[]) __asm__("_std_execve");
int execvp(const char *__name, char *const __argv[]) __asm__("_std_execvp");
int execvpe(const char *__name, char *const __argv[], char *const __envp[]) __asm__("_std_execvpe");

#ifdef __cplusplus
}
#endif

#endif
