#include <os2.h>
static unsigned long len(const char *p) { unsigned long n = 0; while (p[n]) n++; return n; }
int main(int argc, char **argv)
{
    ULONG cb;
    const char *psz = "hello from zarvo6\n";
    DosWrite(1, (PVOID)psz, len(psz), &cb);
    return 3;
}
