/*
 * Sets of extended attributes in memory: an EA descriptor holds an FEA2
 * list and an index of its entries, numbered from 1.  Read all EAs of a
 * file into it, edit it, write it back (replacing the file's EAs, or
 * merging with them).  A file is named by its path, or by its OS/2 handle
 * when the path is NULL.  Functions give 0 (or the value stated), or -1
 * (NULL) with errno.
 */
#ifndef _SYS_EAD_H_
#define _SYS_EAD_H_

#ifdef __cplusplus
extern "C" {
#endif

struct _DENA2;

typedef struct _ead_data *_ead;

/* _ead_write: keep the file's other EAs. */
#define _EAD_MERGE 1

/* A new empty descriptor (NULL with ENOMEM); freeing it; emptying it. */
_ead _ead_create(void);
void _ead_destroy(_ead __ead);
void _ead_clear(_ead __ead);
/* The number of EAs held. */
int _ead_count(_ead __ead);
/* The value size or name length of EA index; index 0: the totals of the
   last _ead_read. */
int _ead_value_size(_ead __ead, int __index);
int _ead_name_len(_ead __ead, int __index);
/* Name, value and flag byte of EA index (inside the descriptor). */
const char *_ead_get_name(_ead __ead, int __index);
const void *_ead_get_value(_ead __ead, int __index);
int _ead_get_flags(_ead __ead, int __index);
/* The number of the EA of that name (compared with case), or -1 (ENOENT). */
int _ead_find(_ead __ead, const char *__name);
/* Replaces the value of the EA of that name, else appends it; its number. */
int _ead_add(_ead __ead, const char *__name, int __flags, const void *__value, int __size);
int _ead_replace(_ead __ead, int __index, int __flags, const void *__value, int __size);
int _ead_delete(_ead __ead, int __index);
/* Adds EA index of src to dst, every EA of src for index 0. */
int _ead_copy(_ead __dst, _ead __src, int __index);
/* Orders the numbering by name until the next change. */
void _ead_sort(_ead __ead);
/* All EAs of a file into the descriptor. */
int _ead_read(_ead __ead, const char *__path, int __handle);
/* The descriptor's EAs onto the file; flags _EAD_MERGE keeps the file's
   other EAs, else they are deleted. */
int _ead_write(_ead __ead, const char *__path, int __handle, int __flags);
/* Calls function for the name and sizes of every EA of the file; a
   negative result stops with -1. */
int _ead_enum(_ead __ead, const char *__path, int __handle,
              int (*__function)(_ead, const struct _DENA2 *, void *), void *__arg);
/* The FEA2 list held (NULL when empty) and its size (0 when empty). */
const void *_ead_get_fea2list(_ead __ead);
int _ead_fea2list_size(_ead __ead);
/* Replaces the contents with a copy of an FEA2 list. */
int _ead_use_fea2list(_ead __ead, const void *__list);
/* Conversions between FEA2 lists and packed FEA lists, into new blocks
   (malloc; NULL with ENOMEM, or EINVAL for a malformed list). */
void *_ead_fea2list_to_fealist(const void *__list);
void *_ead_fealist_to_fea2list(const void *__list);
/* Room for new_count index entries / a buffer of new_size bytes. */
int _ead_make_index(_ead __ead, int __new_count);
int _ead_size_buffer(_ead __ead, int __new_size);

#ifdef __cplusplus
}
#endif

#endif /* _SYS_EAD_H_ */
