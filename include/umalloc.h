/*
 * User heaps: see <vaq/umalloc.h>.
 */
#ifndef _UMALLOC_H_
#define _UMALLOC_H_
#include <vaq/umalloc.h>
#endif /* _UMALLOC_H_ */
