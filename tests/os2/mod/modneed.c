/* A test module that needs a module which is not there. */
extern int modgone_value(void);

int modneed_value(void)
{
    return modgone_value();
}
