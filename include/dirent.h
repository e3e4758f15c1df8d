/*
 * Reading directories: directory streams (opendir), which read the whole
 * directory at once, and getdents on directory descriptors.
 */
#ifndef _DIRENT_H_
#define _DIRENT_H_

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MAXNAMLEN       256

/* 280 bytes. */
struct dirent {
    unsigned int       d_fileno;    /* low 32 bits of the inode number */
    unsigned short     d_reclen;    /* getdents: 280; readdir: the name's length */
    unsigned char      d_type;      /* DT_DIR, DT_REG or DT_LNK (readdir only) */
    unsigned char      d_namlen;
    char               d_name[MAXNAMLEN + 1];
    /* Filled by readdir only: */
    unsigned char      d_attr;      /* OS/2 attributes */
    unsigned short     d_time;      /* last write, OS/2 packed time and date */
    unsigned short     d_date;
    __extension__ unsigned long long d_size;
};
#define d_ino           d_fileno

#define DT_UNKNOWN      0
#define DT_FIFO         1
#define DT_CHR          2
#define DT_DIR          4
#define DT_BLK          6
#define DT_REG          8
#define DT_LNK          10
#define DT_SOCK         12

/* One entry of a directory stream's list (the name follows the node). */
struct _dircontents {
    struct _dircontents *_d_next;
    char               *_d_entry;
    __extension__ unsigned long long _d_size;
    unsigned short      _d_time;
    unsigned short      _d_date;
    unsigned char       _d_attr;
    __extension__ unsigned long long _d_ino;    /* 0 when unknown */
};

/* A directory stream: the entries as they were at opendir. */
typedef struct _dirdesc {
    int                  dd_id;
    long                 dd_loc;    /* index of the next entry */
    struct _dircontents *dd_contents;
    struct _dircontents *dd_cp;     /* the next entry */
    struct dirent        dd_dirent;
} DIR;

DIR *opendir(const char *__name) __asm__("_std_opendir");
struct dirent *readdir(DIR *__dir) __asm__("_std_readdir");
/* 0; *__result NULL at the end. */
int readdir_r(DIR *__dir, struct dirent *__entry, struct dirent **__result) __asm__("_std_readdir_r");
void rewinddir(DIR *__dir) __asm__("_std_rewinddir");
void seekdir(DIR *__dir, long __loc) __asm__("_std_seekdir");
long telldir(DIR *__dir) __asm__("_std_telldir");
int closedir(DIR *__dir) __asm__("_std_closedir");
/* The count of entries selected, in a malloc'd array of malloc'd entries. */
int scandir(const char *__dir, struct dirent ***__namelist, int (*__select)(const struct dirent *),
            int (*__compar)(const struct dirent **, const struct dirent **)) __asm__("_std_scandir");
int alphasort(const struct dirent **__a, const struct dirent **__b) __asm__("_std_alphasort");

/* Whole records of 280 bytes from a directory descriptor (open of a
   directory): the bytes written, 0 at the end, -1 with errno.  The size must
   be at least 280.  The position stays 0. */
int getdents(int __fd, char *__buf, int __nbytes) __asm__("_std_getdents");
int getdirentries(int __fd, char *__buf, int __nbytes, long *__basep) __asm__("_std_getdirentries");

#ifdef __cplusplus
}
#endif

#endif /* _DIRENT_H_ */
