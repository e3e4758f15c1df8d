// The out-of-line copies of the record readers that ctype.h and wctype.h
// compile inline, for callers that take their address or are not inlined.
#define __ZARVO_CTYPE_INLINE
#include <ctype.h>
#include <wctype.h>
