/* A test module linked at the same base as MODTEST. */
int modover_three(void)
{
    return 3;
}
