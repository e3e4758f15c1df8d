/*
 * Extended attributes of files, one at a time: a file is named by its path,
 * or by its OS/2 handle when the path is NULL.  Names are at most 255
 * characters, values at most 65,535 bytes.  0 (or the value stated), or -1
 * with errno.
 */
#ifndef _SYS_EA_H_
#define _SYS_EA_H_

#ifdef __cplusplus
extern "C" {
#endif

struct _FEA2LIST;

/* One EA in memory: its flag byte, its size and its value (malloc; NULL
   when the size is 0). */
struct _ea {
    int   flags;
    int   size;
    void *value;
};

/* Reads the EA called name; a file without it gives 0 with size 0. */
int _ea_get(struct _ea *__dst, const char *__path, int __handle, const char *__name);
/* Writes the EA (flags' low byte and the value); size 0 deletes it. */
int _ea_put(struct _ea *__src, const char *__path, int __handle, const char *__name);
/* Deletes the EA called name. */
int _ea_remove(const char *__path, int __handle, const char *__name);
/* Frees the value and sets it to NULL. */
void _ea_free(struct _ea *__ptr);
/* Sets the EAs of an FEA2 list on the file. */
int _ea_write(const char *__path, int __handle, struct _FEA2LIST *__src);
/* errno from an OS/2 error code of an EA call. */
void _ea_set_errno(unsigned long __rc);

#ifdef __cplusplus
}
#endif

#endif /* _SYS_EA_H_ */
