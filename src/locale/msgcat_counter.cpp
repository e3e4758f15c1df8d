// The number of locale changes that may change the language of message
// translations; setlocale counts each commit, and the message catalogues
// look a cached translation up again when it moved.
#include "locale_impl.h"

extern "C" {
constinit int _nl_msg_cat_cntr = 0;
}
