// Reading a secret without echo, from the keyboard or standard input, with
// the line-editing keys of the console.
#include "libc.h"

extern "C" {
extern void *__stdinp;
extern void *__stderrp;
int _std_fputs(const char *psz, void *pStream);
int _std_fflush(void *pStream);
int _std_fgetc(void *pStream);
int _std_ioctl(int fh, unsigned long ulRequest, ...);
int _read_kbd(int fEcho, int fWait, int fSignals);
}

namespace {

constexpr unsigned kcchSecretMax = 128;

// The secret of the last call, the process's.
constinit char g_szSecret[kcchSecretMax + 1];

}  // namespace

extern "C" {

// Backspace and DEL take back a character, Ctrl-U and ESC all of them; CR
// or LF ends the secret, and so does the end of the input or an error.
// Keys of two-byte codes are not characters of a secret.
char *_getpass2(const char *pszPrompt, int fKeyboard)
{
    _std_fputs(pszPrompt, __stderrp);
    _std_fflush(__stderrp);
    unsigned cch = 0;
    for (;;) {
        int ch = fKeyboard ? _read_kbd(0, 1, 0) : _std_fgetc(__stdinp);
        if (ch < 0 || ch == '\r' || ch == '\n')
            break;
        if (fKeyboard && ch == 0) {
            _read_kbd(0, 1, 0);
            continue;
        }
        if (ch == 8 || ch == 127) {
            if (cch)
                cch--;
        } else if (ch == 21 || ch == 27)
            cch = 0;
        else if (cch < kcchSecretMax)
            g_szSecret[cch++] = char(ch);
    }
    g_szSecret[cch] = '\0';
    _std_fputs("\r\n", __stderrp);
    _std_fflush(__stderrp);
    return g_szSecret;
}

// From the keyboard when standard input is the console, else from stdin.
char *_getpass1(const char *pszPrompt)
{
    int iType = -1;
    bool fConsole = _std_ioctl(0, 32, &iType) == 0 && iType == 5;
    return _getpass2(pszPrompt, fConsole);
}

char *_std_getpass(const char *pszPrompt)
{
    return _getpass2(pszPrompt, 1);
}

}  // extern "C"
