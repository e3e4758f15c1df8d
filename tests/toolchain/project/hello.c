#include <string.h>

int greet(const char *pszName);
const char *greeted(void);

/* Exit status 42 when the module answers as expected. */
int main(int argc, char **argv)
{
    if (argc < 2 || greet(argv[1]) != (int)strlen(argv[1]) || strcmp(greeted(), argv[1]) != 0)
        return 1;
    return 42;
}
