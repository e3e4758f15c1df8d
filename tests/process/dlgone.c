/* A module that the module needing it cannot find. */
int dlgone_here(void)
{
    return 1;
}
