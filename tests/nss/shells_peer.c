/* The login-shell list, built against this library and against the
   host's, on the same shells file (etc_peer.sh): the shells in file order,
   the rewind, and a new reading after the end. */
#include <unistd.h>
#include "compare.h"

static void list(const char *pszLabel)
{
    char *psz;
    out_str(pszLabel);
    while ((psz = getusershell()) != NULL) {
        out_str(" ");
        out_str(psz);
    }
    out_nl();
}

int main(void)
{
    list("first");
    out_str("at the end ");
    out_str(getusershell());
    out_nl();
    setusershell();
    out_str("rewound ");
    out_str(getusershell());
    out_nl();
    endusershell();
    list("again");
    endusershell();
    return 0;
}
