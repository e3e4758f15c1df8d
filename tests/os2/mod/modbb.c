/* A test module at zcc's default base that needs MODBN. */
extern int modbn_value(void);

int modbb_data = 20;

int modbb_value(void)
{
    return modbb_data + modbn_value();
}
