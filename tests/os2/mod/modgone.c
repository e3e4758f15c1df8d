/* Only linked against by MODNEED; not installed, so MODNEED cannot load. */
int modgone_value(void)
{
    return 5;
}
