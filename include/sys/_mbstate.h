/*
 * mbstate_t, the state of a multibyte conversion, for the headers that
 * need it.
 */
#ifndef _SYS__MBSTATE_H_
#define _SYS__MBSTATE_H_

/* Conversion state; all zero is the initial state. */
typedef union {
    char      __mbstate8[128];
    __extension__ long long _mbstateL;
} mbstate_t;

#endif /* _SYS__MBSTATE_H_ */
