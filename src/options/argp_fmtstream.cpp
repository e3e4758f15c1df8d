// The line-wrapping stream of argp's help: text is collected in a buffer
// and laid out (left margin, breaks at the right margin) before it is
// written to the underlying stream.  The text before point_offs is laid out
// already and never looked at again.
#include <argp-fmtstream.h>
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

constexpr size_t INIT_BUF_SIZE = 200;
constexpr size_t PRINTF_SIZE_GUESS = 150;

bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

void writeBlanks(FILE *pStream, size_t cBlanks)
{
    static const char s_szBlanks[] = "                                ";
    while (cBlanks) {
        const size_t cb = cBlanks < sizeof(s_szBlanks) - 1 ? cBlanks : sizeof(s_szBlanks) - 1;
        fwrite_unlocked(s_szBlanks, 1, cb, pStream);
        cBlanks -= cb;
    }
}

// Replaces cbOld bytes at offset off with a newline (when fNewline) and
// cBlanks blanks; returns the offset just after the replacement.  Where the
// buffer has no room, the laid-out text before off is written out first,
// and the replacement itself when even that is not enough, so that the
// output keeps its order without the buffer growing.
size_t replace(argp_fmtstream *fs, size_t off, size_t cbOld, bool fNewline, size_t cBlanks)
{
    const size_t cbNew = (fNewline ? 1 : 0) + cBlanks;
    size_t cbText = (size_t)(fs->p - fs->buf);
    if (cbNew > cbOld && (size_t)(fs->end - fs->p) < cbNew - cbOld) {
        fwrite_unlocked(fs->buf, 1, off, fs->stream);
        memmove(fs->buf, fs->buf + off, cbText - off);
        cbText -= off;
        off = 0;
        if ((size_t)(fs->end - fs->buf) - cbText < cbNew - cbOld) {
            if (fNewline)
                putc_unlocked('\n', fs->stream);
            writeBlanks(fs->stream, cBlanks);
            memmove(fs->buf, fs->buf + cbOld, cbText - cbOld);
            fs->p = fs->buf + cbText - cbOld;
            return 0;
        }
    }
    memmove(fs->buf + off + cbNew, fs->buf + off + cbOld, cbText - off - cbOld);
    char *pch = fs->buf + off;
    if (fNewline)
        *pch++ = '\n';
    memset(pch, ' ', cBlanks);
    fs->p = fs->buf + cbText - cbOld + cbNew;
    return off + cbNew;
}

}  // namespace

extern "C" {

// The margins apply to text written after they are set, and the point is
// that of the text written so far.
static void layOutPending(argp_fmtstream_t fs)
{
    if ((size_t)(fs->p - fs->buf) > fs->point_offs)
        __argp_fmtstream_update(fs);
}

argp_fmtstream_t __argp_make_fmtstream(FILE *pStream, size_t lmargin, size_t rmargin, ssize_t wmargin)
{
    argp_fmtstream *fs = (argp_fmtstream *)malloc(sizeof(*fs));
    if (!fs)
        return nullptr;
    fs->buf = (char *)malloc(INIT_BUF_SIZE);
    if (!fs->buf) {
        free(fs);
        return nullptr;
    }
    fs->stream = pStream;
    fs->lmargin = lmargin;
    fs->rmargin = rmargin;
    fs->wmargin = wmargin;
    fs->point_offs = 0;
    fs->point_col = 0;
    fs->p = fs->buf;
    fs->end = fs->buf + INIT_BUF_SIZE;
    return fs;
}

// Every wrap moves past at least one character of the text, and a word
// that cannot be broken before the margin is left whole: the layout ends
// whatever the margins are.
void __argp_fmtstream_update(argp_fmtstream_t fs)
{
    size_t off = fs->point_offs;
    long long col = fs->point_col;
    const long long rmargin = (long long)fs->rmargin;
    while (off < (size_t)(fs->p - fs->buf)) {
        if (col == 0 && fs->lmargin) {
            off = replace(fs, off, 0, false, fs->lmargin);
            col = (long long)fs->lmargin;
        }
        if (col < 0)
            col = 0;
        const size_t cbText = (size_t)(fs->p - fs->buf);
        const char *pchNl = (const char *)memchr(fs->buf + off, '\n', cbText - off);
        const size_t nl = pchNl ? (size_t)(pchNl - fs->buf) : cbText;
        // Room left on the line: the character at this offset would stand
        // at the margin.
        const long long cRoom = rmargin - col;
        if (cRoom <= (long long)(nl - off) && fs->wmargin < 0) {
            // Drop the rest of the line.
            const size_t cKeep = cRoom > 0 ? (size_t)cRoom : 0;
            replace(fs, off + cKeep, nl - off - cKeep, false, 0);
            if (!pchNl) {
                col = col + (long long)cKeep > rmargin ? col + (long long)cKeep : rmargin;
                off += cKeep;
                break;
            }
            col = 0;
            off += cKeep + 1;
            continue;
        }
        // Break at the last blank at or before the margin, dropping the
        // blanks before it; else after the word, at the next blank.
        size_t brk = nl, endLine = nl;
        if (cRoom <= (long long)(nl - off)) {
            if (cRoom >= 0 && nl > off) {
                size_t k = off + (size_t)cRoom;
                if (k >= nl)
                    k = nl - 1;
                for (;; k--) {
                    if (isBlank(fs->buf[k])) {
                        brk = k;
                        break;
                    }
                    if (k == off)
                        break;
                }
            }
            if (brk != nl) {
                endLine = brk;
                while (endLine > off && isBlank(fs->buf[endLine - 1]))
                    endLine--;
            } else {
                size_t k = off + (cRoom > 0 ? (size_t)cRoom : 0);
                while (k < nl && !isBlank(fs->buf[k]))
                    k++;
                brk = endLine = k;
            }
        }
        if (brk == nl) {
            // The line ends before the margin, or has nothing to break at.
            if (!pchNl) {
                col += (long long)(nl - off);
                off = nl;
                break;
            }
            col = 0;
            off = nl + 1;
            continue;
        }
        off = replace(fs, endLine, brk + 1 - endLine, true, (size_t)fs->wmargin);
        col = fs->wmargin ? fs->wmargin : -1;
    }
    fs->point_offs = off;
    fs->point_col = (ssize_t)col;
}

int __argp_fmtstream_ensure(argp_fmtstream_t fs, size_t cbAmount)
{
    if ((size_t)(fs->end - fs->p) >= cbAmount)
        return 1;
    __argp_fmtstream_update(fs);
    const size_t cbText = (size_t)(fs->p - fs->buf);
    const size_t cbWrote = fwrite_unlocked(fs->buf, 1, cbText, fs->stream);
    if (cbWrote < cbText) {
        // Keep what the stream did not take.
        memmove(fs->buf, fs->buf + cbWrote, cbText - cbWrote);
        fs->p = fs->buf + (cbText - cbWrote);
        fs->point_offs = cbText - cbWrote;
        return 0;
    }
    fs->p = fs->buf;
    fs->point_offs = 0;
    const size_t cbSize = (size_t)(fs->end - fs->buf);
    if (cbSize < cbAmount) {
        const size_t cbNew = cbSize + cbAmount;
        char *pchNew = cbNew > cbSize ? (char *)realloc(fs->buf, cbNew) : nullptr;
        if (!pchNew) {
            errno = ENOMEM;
            return 0;
        }
        fs->buf = fs->p = pchNew;
        fs->end = pchNew + cbNew;
    }
    return 1;
}

void __argp_fmtstream_free(argp_fmtstream_t fs)
{
    __argp_fmtstream_update(fs);
    if (fs->p > fs->buf)
        fwrite_unlocked(fs->buf, 1, (size_t)(fs->p - fs->buf), fs->stream);
    free(fs->buf);
    free(fs);
}

size_t __argp_fmtstream_write(argp_fmtstream_t fs, const char *pch, size_t cb)
{
    if ((size_t)(fs->end - fs->p) < cb && !__argp_fmtstream_ensure(fs, cb))
        return 0;
    memcpy(fs->p, pch, cb);
    fs->p += cb;
    return cb;
}

int __argp_fmtstream_puts(argp_fmtstream_t fs, const char *psz)
{
    const size_t cb = strlen(psz);
    if (!cb)
        return 0;
    return __argp_fmtstream_write(fs, psz, cb) == cb ? 0 : -1;
}

int __argp_fmtstream_putc(argp_fmtstream_t fs, int ch)
{
    if (fs->p == fs->end && !__argp_fmtstream_ensure(fs, 1))
        return EOF;
    *fs->p++ = (char)ch;
    return (unsigned char)ch;
}

ssize_t __argp_fmtstream_printf(argp_fmtstream_t fs, const char *pszFormat, ...)
{
    size_t cbGuess = PRINTF_SIZE_GUESS;
    for (;;) {
        if (!__argp_fmtstream_ensure(fs, cbGuess))
            return -1;
        const size_t cbAvail = (size_t)(fs->end - fs->p);
        __builtin_va_list va;
        __builtin_va_start(va, pszFormat);
        const int cch = vsnprintf(fs->p, cbAvail, pszFormat, va);
        __builtin_va_end(va);
        if (cch < 0)
            return -1;
        if ((size_t)cch < cbAvail) {
            fs->p += cch;
            return cch;
        }
        cbGuess = (size_t)cch + 1;
    }
}

size_t __argp_fmtstream_set_lmargin(argp_fmtstream_t fs, size_t lmargin)
{
    layOutPending(fs);
    const size_t old = fs->lmargin;
    fs->lmargin = lmargin;
    return old;
}

size_t __argp_fmtstream_set_rmargin(argp_fmtstream_t fs, size_t rmargin)
{
    layOutPending(fs);
    const size_t old = fs->rmargin;
    fs->rmargin = rmargin;
    return old;
}

size_t __argp_fmtstream_set_wmargin(argp_fmtstream_t fs, size_t wmargin)
{
    layOutPending(fs);
    const size_t old = (size_t)fs->wmargin;
    fs->wmargin = (ssize_t)wmargin;
    return old;
}

size_t __argp_fmtstream_point(argp_fmtstream_t fs)
{
    layOutPending(fs);
    return fs->point_col >= 0 ? (size_t)fs->point_col : 0;
}

}  // extern "C"
