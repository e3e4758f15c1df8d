/* A test module without an ordinal table, at the base zcc gives it. */
int modplain_twice(int x)
{
    return 2 * x;
}
