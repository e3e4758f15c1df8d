/*
 * Sharing modes of sopen: what other opens of the file, in any process,
 * may do while this one lasts.
 */
#ifndef _SHARE_H_
#define _SHARE_H_

#define SH_DENYRW       0x10    /* deny reading and writing */
#define SH_DENYWR       0x20    /* deny writing */
#define SH_DENYRD       0x30    /* deny reading */
#define SH_DENYNO       0x40    /* deny nothing (also 0) */

#endif /* _SHARE_H_ */
