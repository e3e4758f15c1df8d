/* A test module at zcc's default base that MODBB needs. */
int modbn_data = 100;

int modbn_value(void)
{
    return modbn_data;
}
