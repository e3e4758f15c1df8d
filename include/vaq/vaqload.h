/*
 * The client of the program-preloading daemon vaqload.exe, which keeps
 * programs loaded in memory for the time a request gives.  The client
 * talks to it over the named pipe VAQLOAD_PIPE and starts it (detached)
 * when it is not running.  Every function returns -1 on failure without
 * setting errno; a broken pipe closes the connection, so that the next
 * call connects afresh.  The client's state is one per process: one
 * thread at a time.
 */
#ifndef _VAQ_VAQLOAD_H_
#define _VAQ_VAQLOAD_H_

#ifdef __cplusplus
extern "C" {
#endif

#define VAQLOAD_PIPE            "/pipe/vaq/vaqload"

/* Requests on the pipe (VAQLOAD_CONNECT and VAQLOAD_DISCONNECT exist only
   on the client's side). */
#define VAQLOAD_LOAD            1   /* keep a program loaded for the seconds given */
#define VAQLOAD_UNLOAD          2
#define VAQLOAD_STOP            3   /* the daemon ends */
#define VAQLOAD_CONNECT         4
#define VAQLOAD_DISCONNECT      5
#define VAQLOAD_UNLOAD_WAIT     6   /* unload, and answer once done */
#define VAQLOAD_STOP_WAIT       7   /* answer, then end */
#define VAQLOAD_LIST            8   /* one answer per program held, then one ending the list */

/* The record of the pipe, both ways (268 bytes).  A request has the code,
   the seconds (VAQLOAD_LOAD; -1 keeps the program until it is unloaded)
   and the program's absolute path (empty for requests without one).  An
   answer of the list has 0 and the program's remaining seconds (-1: no
   end) and path, the record ending it something other than 0. */
typedef struct _vaqload_record {
    unsigned long ulCode;
    long          lSeconds;
    char          szPath[260];
} VAQLOADRECORD;

/* Connects (starting the daemon when it is not running); connections
   nest, _vaqload_disconnect closes them all. */
int _vaqload_connect(void);
int _vaqload_disconnect(void);
/* Keeps the program (found along the program path, ".exe" added) loaded
   for the seconds given, -1 for as long as the daemon runs. */
int _vaqload_prog(const char *__name, long __seconds);
/* The same for the calling executable. */
int _vaqload_this(long __seconds);
/* When the variable holds a positive number of minutes (decimal, octal
   with 0, hexadecimal with 0x, nothing after it), the calling executable
   for that long: 0 whatever the daemon answers; otherwise -1. */
int _vaqload_env(const char *__var);
/* Unloads the program; fWait: once the daemon says it is done. */
int _vaqload_unload(const char *__name, int __wait);
/* Stops the daemon; fWait: once it answered. */
int _vaqload_stop(int __wait);
/* The programs held: _vaqload_list_start, then _vaqload_list_get until it
   returns 1 (the list ended and the connection closed); 0 gives a program
   (its path cut to the buffer, always terminated) and its seconds. */
int _vaqload_list_start(void);
int _vaqload_list_get(char *__buf, unsigned __size, long *__seconds);

/* The lower layer. */
int _vaqload_request(int __code, const char *__path, long __seconds);
int _vaqload_do_connect(int __start);
int _vaqload_do_disconnect(int __force);
int _vaqload_do_request(int __code, const char *__path, long __seconds);
int _vaqload_do_receive(VAQLOADRECORD *__record);
int _vaqload_do_wait(void);

#ifdef __cplusplus
}
#endif

#endif /* _VAQ_VAQLOAD_H_ */
