/* A test module that needs a module without a base of its own. */
extern int modplain_twice(int x);

int modneedz_value(void)
{
    return modplain_twice(2);
}
