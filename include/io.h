/*
 * The predecessor runtime's descriptor calls: modes, positions and sizes,
 * sopen with its sharing modes, and the low-level calls beneath the
 * standard ones.
 */
#ifndef _IO_H_
#define _IO_H_

#include <sys/types.h>
#include <fcntl.h>
#include <share.h>
#include <unistd.h>

#ifdef __cplusplus
extern "C" {
#endif

/* O_BINARY or O_TEXT: the mode it had, or -1 with errno. */
int setmode(int __fd, int __mode) __asm__("_std_setmode");
/* 1 at the end of a file (or after its final Ctrl-Z in text mode), 0 before
   it, -1 with errno. */
int eof(int __fd) __asm__("_std_eof");
/* The position as the caller sees it (a held-back byte of text reading not
   counted as read), or -1. */
off_t tell(int __fd) __asm__("_std_tell");
off_t filelength(int __fd) __asm__("_std_filelength");
/* New space reads as zeros. */
int chsize(int __fd, off_t __size) __asm__("_std_chsize");
/* open with a sharing mode (SH_DENYRW, SH_DENYWR, SH_DENYRD, SH_DENYNO). */
int sopen(const char *__path, int __flags, int __share, ...) __asm__("_std_sopen");

/* The descriptor of a handle the program got from OS/2 itself, or -1. */
int _imphandle(int __fd);
/* CR LF to LF in place; 1 when a final CR was left out of *__new_size. */
int _crlf(char *__buf, size_t __size, size_t *__new_size);
/* Positions the descriptor at the program header of an executable: 0 or -1. */
int _seek_hdr(int __fd);
/* 1 when the descriptor is the console. */
int _isterm(int __fd);

/* The raw calls beneath read, write and the rest: no text mode. */
int __read(int __fd, void *__buf, unsigned int __count);
int __write(int __fd, const void *__buf, unsigned int __count);
int __close(int __fd);
int __dup(int __fd);
int __dup2(int __fd, int __fd2);
/* The device information word (request 0 only). */
int __ioctl1(int __fd, int __code);
int __ioctl2(int __fd, unsigned long __request, int __arg);
/* Reads (0) or sets (1) a path's OS/2 attributes. */
int __chmod(const char *__path, int __set, int __attr);

/* One search per thread: __findfirst ends the previous one. */
struct _find {
    __extension__ unsigned long long cbFile;
    unsigned short time;        /* last write, OS/2 packed time and date */
    unsigned short date;
    unsigned char  attr;        /* OS/2 attributes, 0x80 for a symbolic link */
    char           szName[257];
    __extension__ unsigned long long ino;   /* 0 when unknown */
};
int __findfirst(const char *__pattern, int __attr, struct _find *__find);
int __findnext(struct _find *__find);

#ifdef __cplusplus
}
#endif

#endif /* _IO_H_ */
