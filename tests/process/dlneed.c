/* A module that needs another one, which is not found. */
int dlgone_here(void);

int dlneed_call(void)
{
    return dlgone_here();
}
