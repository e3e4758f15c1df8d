/* A test module linked at zcc's default base. */
int modba_data = 3;

int modba_value(void)
{
    return modba_data;
}
