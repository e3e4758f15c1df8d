/* A test module without an ordinal table, placed wherever the host loader puts it. */
int modplain_twice(int x)
{
    return 2 * x;
}
