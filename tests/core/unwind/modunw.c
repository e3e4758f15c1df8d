/* A test module whose frame the unwinder passes: it calls back into the
   program with a cleanup of its own in scope, which reports 20. */
static void modunw_cleanup(void (**ppfnNote)(int))
{
    if (*ppfnNote)
        (*ppfnNote)(20);
}

int modunw_through(int (*pfn)(int), int x, void (*pfnNote)(int))
{
    void (*pfnGuard)(int) __attribute__((cleanup(modunw_cleanup))) = pfnNote;
    return pfn(x) + 1;
}
