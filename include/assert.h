/*
 * assert: a failed assertion writes
 * "Assertion failed: EXPR, file FILE, line N" to stderr and aborts.
 * Included again, it follows the current NDEBUG.
 */
#undef assert

#ifdef __cplusplus
extern "C" {
#endif
void _assert(const char *__expr, const char *__file, unsigned __line) __asm__("_assert")
    __attribute__((__noreturn__));
#ifdef __cplusplus
}
#endif

#ifdef NDEBUG
#define assert(e) ((void)0)
#else
#define assert(e) ((e) ? (void)0 : _assert(#e, __FILE__, __LINE__))
#endif

#if !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L \
    && __STDC_VERSION__ < 202311L && !defined(static_assert)
#define static_assert _Static_assert
#endif
