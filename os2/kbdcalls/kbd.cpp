// The keyboard services over the console terminal.
//
// KbdCharIn reads one key.  For the call the terminal is raw and does not
// echo; in binary mode Ctrl-C is a character, in ASCII mode it is the
// console's break (the terminal's interrupt).  The escape sequences of the
// terminal's keys become the PC keyboard's extended codes: chChar 0xE0 for
// the gray keys or 0 for function keys and Alt combinations, chScan the
// key's scan code.  A lone ESC is told from the start of a sequence by
// waiting 50 ms for more.  Bytes read beyond one key wait for the next
// call; none is lost.  The terminal's Backspace (DEL) is the PC's
// Backspace (8).
#include "../common/far16.h"
#include "../common/services.h"

#include <errno.h>
#include <stdint.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kEscWaitMs = 50;
constexpr unsigned char kbEsc = 0x1b;

pthread_mutex_t g_mtx = PTHREAD_MUTEX_INITIALIZER;
unsigned char g_abPending[64];
size_t g_cbPending;
KBDINFO g_info = {sizeof(KBDINFO), KEYBOARD_ECHO_ON | KEYBOARD_ASCII_MODE, 0x0d, 0, 0};

// The keys a terminal sends as sequences: ESC, then the text here.  The
// scan codes are the PC's for the key alone, with Shift, with Ctrl, with Alt.
struct SeqKey {
    const char   *pszSeq;
    unsigned char chChar;
    unsigned char abScan[4];
};

constexpr SeqKey g_aKeys[] = {
    {"[A", 0xe0, {0x48, 0x48, 0x8d, 0x98}},  {"OA", 0xe0, {0x48, 0x48, 0x8d, 0x98}},   // up
    {"[B", 0xe0, {0x50, 0x50, 0x91, 0xa0}},  {"OB", 0xe0, {0x50, 0x50, 0x91, 0xa0}},   // down
    {"[C", 0xe0, {0x4d, 0x4d, 0x74, 0x9d}},  {"OC", 0xe0, {0x4d, 0x4d, 0x74, 0x9d}},   // right
    {"[D", 0xe0, {0x4b, 0x4b, 0x73, 0x9b}},  {"OD", 0xe0, {0x4b, 0x4b, 0x73, 0x9b}},   // left
    {"[H", 0xe0, {0x47, 0x47, 0x77, 0x97}},  {"OH", 0xe0, {0x47, 0x47, 0x77, 0x97}},   // home
    {"[1~", 0xe0, {0x47, 0x47, 0x77, 0x97}}, {"[7~", 0xe0, {0x47, 0x47, 0x77, 0x97}},
    {"[F", 0xe0, {0x4f, 0x4f, 0x75, 0x9f}},  {"OF", 0xe0, {0x4f, 0x4f, 0x75, 0x9f}},   // end
    {"[4~", 0xe0, {0x4f, 0x4f, 0x75, 0x9f}}, {"[8~", 0xe0, {0x4f, 0x4f, 0x75, 0x9f}},
    {"[2~", 0xe0, {0x52, 0x52, 0x92, 0xa2}},                                           // insert
    {"[3~", 0xe0, {0x53, 0x53, 0x93, 0xa3}},                                           // delete
    {"[5~", 0xe0, {0x49, 0x49, 0x84, 0x99}},                                           // page up
    {"[6~", 0xe0, {0x51, 0x51, 0x76, 0xa1}},                                           // page down
    {"OP", 0, {0x3b, 0x54, 0x5e, 0x68}},     {"[11~", 0, {0x3b, 0x54, 0x5e, 0x68}},    // F1
    {"[[A", 0, {0x3b, 0x54, 0x5e, 0x68}},
    {"OQ", 0, {0x3c, 0x55, 0x5f, 0x69}},     {"[12~", 0, {0x3c, 0x55, 0x5f, 0x69}},    // F2
    {"[[B", 0, {0x3c, 0x55, 0x5f, 0x69}},
    {"OR", 0, {0x3d, 0x56, 0x60, 0x6a}},     {"[13~", 0, {0x3d, 0x56, 0x60, 0x6a}},    // F3
    {"[[C", 0, {0x3d, 0x56, 0x60, 0x6a}},
    {"OS", 0, {0x3e, 0x57, 0x61, 0x6b}},     {"[14~", 0, {0x3e, 0x57, 0x61, 0x6b}},    // F4
    {"[[D", 0, {0x3e, 0x57, 0x61, 0x6b}},
    {"[15~", 0, {0x3f, 0x58, 0x62, 0x6c}},   {"[[E", 0, {0x3f, 0x58, 0x62, 0x6c}},     // F5
    {"[17~", 0, {0x40, 0x59, 0x63, 0x6d}},   {"[18~", 0, {0x41, 0x5a, 0x64, 0x6e}},    // F6, F7
    {"[19~", 0, {0x42, 0x5b, 0x65, 0x6f}},   {"[20~", 0, {0x43, 0x5c, 0x66, 0x70}},    // F8, F9
    {"[21~", 0, {0x44, 0x5d, 0x67, 0x71}},   {"[23~", 0, {0x85, 0x87, 0x89, 0x8b}},    // F10, F11
    {"[24~", 0, {0x86, 0x88, 0x8a, 0x8c}},                                             // F12
    {"[Z", 0, {0x0f, 0x0f, 0x0f, 0x0f}},                                               // Shift-Tab
};

// The PC keys a terminal sends as one control byte.
unsigned char scanOfByte(unsigned char b)
{
    switch (b) {
    case 0x08: return 0x0e;
    case 0x09: return 0x0f;
    case 0x0d: return 0x1c;
    case kbEsc: return 0x01;
    case ' ':  return 0x39;
    default:   return 0;
    }
}

uint32_t nowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

// Reads what the terminal has into the pending bytes, waiting up to msWait
// (-1: without end).  NO_ERROR also when nothing came in time.
APIRET fill(int fd, int msWait)
{
    if (g_cbPending == sizeof(g_abPending))
        return NO_ERROR;
    uint32_t msEnd = nowMs() + uint32_t(msWait);
    for (;;) {
        int msLeft = msWait < 0 ? -1 : int(msEnd - nowMs());
        if (msWait >= 0 && msLeft < 0)
            msLeft = 0;
        struct pollfd pfd = {fd, POLLIN, 0};
        int c = poll(&pfd, 1, msLeft);
        if (c < 0 && errno == EINTR) {
            if (__os2_poked())
                return ERROR_INTERRUPT;
            continue;
        }
        if (c <= 0)
            return c == 0 ? NO_ERROR : ERROR_GEN_FAILURE;
        ssize_t cb = read(fd, g_abPending + g_cbPending, sizeof(g_abPending) - g_cbPending);
        if (cb < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (cb <= 0)
            return ERROR_NOT_READY;         // the terminal is gone
        g_cbPending += size_t(cb);
        return NO_ERROR;
    }
}

void consume(size_t cb)
{
    memmove(g_abPending, g_abPending + cb, g_cbPending - cb);
    g_cbPending -= cb;
}

// The length of the escape sequence at the start of the pending bytes (ESC
// included), or 0 when they hold no complete one; *pfMore: it may still
// be coming.
size_t sequenceLength(bool *pfMore)
{
    *pfMore = false;
    if (g_cbPending < 2) {
        *pfMore = true;
        return 0;
    }
    if (g_abPending[1] != '[' && g_abPending[1] != 'O')
        return 0;
    size_t i = 2;
    if (g_abPending[1] == '[' && g_cbPending > 2 && g_abPending[2] == '[')
        i = 3;                              // the Linux console's F1 to F5: one letter
    for (; i < g_cbPending; i++) {
        unsigned char b = g_abPending[i];
        if (b >= 0x40 && b <= 0x7e)
            return i + 1;
        if ((b < '0' || b > '9') && b != ';')
            return 0;
    }
    *pfMore = true;
    return 0;
}

// The key of a complete sequence; false for one the table does not know.
bool decodeSequence(size_t cbSeq, KBDKEYINFO &key)
{
    // Modifiers come as a second parameter: ESC [ 1 ; 5 A, ESC [ 5 ; 3 ~.
    char szKey[16];
    size_t cch = 0;
    unsigned uMod = 1;
    for (size_t i = 1; i < cbSeq && cch < sizeof(szKey) - 1; i++) {
        unsigned char b = g_abPending[i];
        if (b == ';') {
            uMod = 0;
            for (i++; i < cbSeq && g_abPending[i] >= '0' && g_abPending[i] <= '9'; i++)
                uMod = uMod * 10 + unsigned(g_abPending[i] - '0');
            i--;
            continue;
        }
        szKey[cch++] = char(b);
    }
    szKey[cch] = '\0';
    // "[1A" with a modifier names the plain key "[A".
    if (uMod != 1 && cch == 3 && szKey[0] == '[' && szKey[1] == '1' && szKey[2] >= 'A')
        memmove(szKey + 1, szKey + 2, 2);
    unsigned uBits = uMod ? uMod - 1 : 0;   // 1 Shift, 2 Alt, 4 Ctrl
    unsigned iCol = (uBits & 4) ? 2 : (uBits & 2) ? 3 : (uBits & 1) ? 1 : 0;
    for (const SeqKey &k : g_aKeys)
        if (!strcmp(k.pszSeq, szKey)) {
            key.chChar = iCol == 3 ? 0 : k.chChar;
            key.chScan = k.abScan[iCol];
            key.fbStatus = KBDTRF_FINAL_CHAR_IN | KBDTRF_EXTENDED_CODE;
            return true;
        }
    return false;
}

// One key from the terminal: *pfGot false when there was none (without waiting).
APIRET readKey(int fd, bool fWait, KBDKEYINFO &key, bool *pfGot)
{
    *pfGot = false;
    if (!g_cbPending)
        if (APIRET rc = fill(fd, fWait ? -1 : 0))
            return rc;
    if (!g_cbPending)
        return NO_ERROR;
    if (g_abPending[0] == kbEsc) {
        bool fMore;
        size_t cbSeq;
        while (!(cbSeq = sequenceLength(&fMore)) && fMore) {
            size_t cbBefore = g_cbPending;
            if (APIRET rc = fill(fd, kEscWaitMs))
                return rc;
            if (g_cbPending == cbBefore)
                break;                      // nothing more came: a key of its own
        }
        if (cbSeq && decodeSequence(cbSeq, key)) {
            consume(cbSeq);
            *pfGot = true;
            return NO_ERROR;
        }
    }
    unsigned char b = g_abPending[0] == 0x7f ? 0x08 : g_abPending[0];
    consume(1);
    key.chChar = b;
    key.chScan = scanOfByte(b);
    key.fbStatus = KBDTRF_FINAL_CHAR_IN;
    *pfGot = true;
    return NO_ERROR;
}

// The terminal raw for one call.
class RawTerminal {
public:
    RawTerminal(int fd, bool fSignals) : m_fd(fd), m_fSaved(tcgetattr(fd, &m_tOld) == 0)
    {
        if (!m_fSaved)
            return;
        struct termios t = m_tOld;
        t.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | IEXTEN | ISIG);
        if (fSignals)
            t.c_lflag |= ISIG;
        t.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &t);
    }
    ~RawTerminal()
    {
        if (m_fSaved)
            tcsetattr(m_fd, TCSANOW, &m_tOld);
    }
    RawTerminal(const RawTerminal &) = delete;
    RawTerminal &operator=(const RawTerminal &) = delete;

private:
    int            m_fd;
    bool           m_fSaved;
    struct termios m_tOld;
};

class Lock {
public:
    Lock() { pthread_mutex_lock(&g_mtx); }
    ~Lock() { pthread_mutex_unlock(&g_mtx); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
};

// The 16-bit code's descriptor, made as the module starts.
__attribute__((constructor)) void start()
{
    DosFlatToSel(__os2_text16);
}

}  // namespace

// The 32-bit services behind the 16-bit entry points; pbArgs in Pascal order.
extern "C" {

// KbdCharIn(PKBDKEYINFO pkbci, USHORT fWait, HKBD hkbd)
__attribute__((visibility("hidden"))) ULONG kbdCharIn(const unsigned char *pbArgs)
{
    USHORT hkbd = layer::arg16(pbArgs, 0), fWait = layer::arg16(pbArgs, 2);
    auto *pKey = static_cast<KBDKEYINFO *>(layer::farRecord(layer::arg32(pbArgs, 4), sizeof(KBDKEYINFO)));
    if (hkbd != 0)
        return ERROR_INVALID_HANDLE;
    if (!pKey || fWait > IO_NOWAIT)
        return ERROR_INVALID_PARAMETER;
    int fd = __os2_console();
    if (fd < 0)
        return ERROR_INVALID_HANDLE;        // no console: the process runs detached
    Lock lock;
    KBDKEYINFO key;
    memset(&key, 0, sizeof(key));
    bool fGot;
    APIRET rc;
    {
        RawTerminal raw(fd, g_info.fsMask & KEYBOARD_ASCII_MODE);
        rc = readKey(fd, fWait == IO_WAIT, key, &fGot);
    }
    if (rc != NO_ERROR)
        return rc;
    key.time = nowMs();
    memcpy(pKey, &key, sizeof(key));
    return NO_ERROR;
}

// KbdGetStatus(PKBDINFO pkbdinfo, HKBD hkbd)
__attribute__((visibility("hidden"))) ULONG kbdGetStatus(const unsigned char *pbArgs)
{
    USHORT hkbd = layer::arg16(pbArgs, 0);
    auto *pInfo = static_cast<KBDINFO *>(layer::farRecord(layer::arg32(pbArgs, 2), sizeof(KBDINFO)));
    if (hkbd != 0)
        return ERROR_INVALID_HANDLE;
    if (!pInfo || pInfo->cb != sizeof(KBDINFO))
        return ERROR_INVALID_PARAMETER;
    Lock lock;
    *pInfo = g_info;
    return NO_ERROR;
}

// KbdSetStatus(PKBDINFO pkbdinfo, HKBD hkbd): the echo and input modes, the
// turn-around character.
__attribute__((visibility("hidden"))) ULONG kbdSetStatus(const unsigned char *pbArgs)
{
    USHORT hkbd = layer::arg16(pbArgs, 0);
    auto *pInfo = static_cast<const KBDINFO *>(layer::farRecord(layer::arg32(pbArgs, 2), sizeof(KBDINFO)));
    if (hkbd != 0)
        return ERROR_INVALID_HANDLE;
    if (!pInfo || pInfo->cb != sizeof(KBDINFO))
        return ERROR_INVALID_PARAMETER;
    USHORT fMask = pInfo->fsMask;
    constexpr USHORT kfEcho = KEYBOARD_ECHO_ON | KEYBOARD_ECHO_OFF;
    constexpr USHORT kfMode = KEYBOARD_BINARY_MODE | KEYBOARD_ASCII_MODE;
    constexpr USHORT kfTurnAround = 0x0040;
    if ((fMask & kfEcho) == kfEcho || (fMask & kfMode) == kfMode || (fMask & ~(kfEcho | kfMode | kfTurnAround)))
        return ERROR_INVALID_PARAMETER;
    Lock lock;
    if (fMask & kfEcho)
        g_info.fsMask = USHORT((g_info.fsMask & ~kfEcho) | (fMask & kfEcho));
    if (fMask & kfMode)
        g_info.fsMask = USHORT((g_info.fsMask & ~kfMode) | (fMask & kfMode));
    if (fMask & kfTurnAround)
        g_info.chTurnAround = pInfo->chTurnAround;
    return NO_ERROR;
}

}  // extern "C"
