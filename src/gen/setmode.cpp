// bsd_setmode and getmode: a symbolic or octal mode ("u+x,go-w", "a=rX",
// "755") compiled into commands, and the commands applied to a mode.
#include "libc.h"
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

namespace {

enum : unsigned char {
    kClear = 0x01,      // a copy command clears the target bits
    kSet   = 0x02,      // ... and sets them
    kGroup = 0x04,      // targets of a copy command
    kOther = 0x08,
    kUser  = 0x10,
};

struct BitCmd {
    char          cmd;  // '+', '-', 'X', 'u', 'g', 'o'; 0 ends the list
    unsigned char cmd2;
    mode_t        bits;
};

constexpr mode_t kStandardBits = 06777;     // set-id bits and the nine permissions
constexpr mode_t kSticky = 01000;

// The command array: two entries always spare, since '=' adds two at once.
class Commands {
public:
    bool init()
    {
        m_c = 8;
        m_p = static_cast<BitCmd *>(malloc(sizeof(BitCmd) * m_c));
        return m_p != nullptr;
    }
    BitCmd *release() { return m_p; }
    BitCmd *data() { return m_p; }

    // One command for op ('+', '-', '=', 'X', or a copy letter with its
    // operation in oparg); false when the array cannot grow.
    bool add(char op, mode_t who, mode_t oparg, mode_t mask)
    {
        if (m_n >= m_c - 2) {
            BitCmd *p = static_cast<BitCmd *>(reallocf(m_p, sizeof(BitCmd) * (m_c + 4)));
            if (!p) {
                m_p = nullptr;
                return false;
            }
            m_p = p;
            m_c += 4;
        }
        switch (op) {
        case '=':
            put('-', 0, who ? who : kStandardBits);
            put('+', 0, (who ? who : mask) & oparg);
            break;
        case '+':
        case '-':
        case 'X':
            put(op, 0, (who ? who : mask) & oparg);
            break;
        default: {                          // 'u', 'g', 'o'
            unsigned char cmd2 = who ? (((who & S_IRUSR) ? kUser : 0) | ((who & S_IRGRP) ? kGroup : 0)
                                        | ((who & S_IROTH) ? kOther : 0))
                                     : kUser | kGroup | kOther;
            cmd2 |= oparg == '+' ? kSet : oparg == '-' ? kClear : kSet | kClear;
            put(op, cmd2, who ? ~mode_t(0) : mask);
            break;
        }
        }
        return true;
    }

    void end() { m_p[m_n].cmd = 0; }

    // Every run of '+', '-' and 'X' commands becomes at most one of each,
    // with the same effect.
    void compress()
    {
        BitCmd *pOut = m_p;
        for (BitCmd *p = m_p;;) {
            while (p->cmd != '+' && p->cmd != '-' && p->cmd != 'X') {
                *pOut++ = *p;
                if (!p++->cmd)
                    return;
            }
            mode_t setbits = 0, clrbits = 0, Xbits = 0;
            for (;; p++) {
                if (p->cmd == '-') {
                    clrbits |= p->bits;
                    setbits &= ~p->bits;
                    Xbits &= ~p->bits;
                } else if (p->cmd == '+') {
                    setbits |= p->bits;
                    clrbits &= ~p->bits;
                    Xbits &= ~p->bits;
                } else if (p->cmd == 'X')
                    Xbits |= p->bits & ~setbits;
                else
                    break;
            }
            if (clrbits)
                *pOut++ = {'-', 0, clrbits};
            if (setbits)
                *pOut++ = {'+', 0, setbits};
            if (Xbits)
                *pOut++ = {'X', 0, Xbits};
        }
    }

private:
    void put(char cmd, unsigned char cmd2, mode_t bits) { m_p[m_n++] = {cmd, cmd2, bits}; }

    BitCmd *m_p = nullptr;
    int     m_c = 0;
    int     m_n = 0;
};

// The umask, read and put back with every signal held off so that no
// handler sees it changed.
mode_t readUmask()
{
    sigset_t set, old;
    sigfillset(&set);
    sigprocmask(SIG_BLOCK, &set, &old);
    mode_t m = umask(0);
    umask(m);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return m;
}

BitCmd *fail(Commands &cmds)
{
    free(cmds.release());
    return nullptr;
}

}  // namespace

extern "C" void *bsd_setmode(const char *pszMode)
{
    if (!pszMode || !*pszMode)
        return nullptr;
    const mode_t mask = ~readUmask();
    Commands cmds;
    if (!cmds.init())
        return nullptr;
    const char *p = pszMode;

    if (*p >= '0' && *p <= '9') {
        char *pszEnd;
        long l = strtol(p, &pszEnd, 8);
        if (*pszEnd || l < 0 || l > long(kStandardBits | kSticky))
            return fail(cmds);
        if (!cmds.add('=', kStandardBits | kSticky, mode_t(l), mask))
            return nullptr;
        cmds.end();
        return cmds.release();
    }

    bool fEqualDone = false;
    for (;;) {
        mode_t who = 0;
        for (;; p++) {
            if (*p == 'a')
                who |= kStandardBits;
            else if (*p == 'u')
                who |= S_ISUID | S_IRWXU;
            else if (*p == 'g')
                who |= S_ISGID | S_IRWXG;
            else if (*p == 'o')
                who |= S_IRWXO;
            else
                break;
        }
        // One or more operations of this clause.
        for (;;) {
            const char op = *p++;
            if (op != '+' && op != '-' && op != '=')
                return fail(cmds);
            if (op == '=')
                fEqualDone = false;
            who &= ~kSticky;
            // Set-id and sticky bits make no sense for "other" alone.
            const bool fOnlyOther = who && !(who & ~mode_t(S_IRWXO));
            mode_t perm = 0, permX = 0;
            for (;; p++) {
                const char ch = *p;
                if (ch == 'r')
                    perm |= S_IRUSR | S_IRGRP | S_IROTH;
                else if (ch == 'w')
                    perm |= S_IWUSR | S_IWGRP | S_IWOTH;
                else if (ch == 'x')
                    perm |= S_IXUSR | S_IXGRP | S_IXOTH;
                else if (ch == 'X')
                    permX = S_IXUSR | S_IXGRP | S_IXOTH;
                else if (ch == 's') {
                    if (!fOnlyOther)
                        perm |= S_ISUID | S_ISGID;
                } else if (ch == 't') {
                    if (!fOnlyOther) {
                        who |= kSticky;
                        perm |= kSticky;
                    }
                } else if (ch == 'u' || ch == 'g' || ch == 'o') {
                    // A copy: what was given so far goes first.
                    if (perm && !cmds.add(op, who, perm, mask))
                        return nullptr;
                    perm = 0;
                    if (op == '=')
                        fEqualDone = true;
                    if (op == '+' && permX) {
                        if (!cmds.add('X', who, permX, mask))
                            return nullptr;
                        permX = 0;
                    }
                    if (!cmds.add(ch, who, mode_t(op), mask))
                        return nullptr;
                } else
                    break;
            }
            if (perm || (op == '=' && !fEqualDone)) {
                if (op == '=')
                    fEqualDone = true;
                if (!cmds.add(op, who, perm, mask))
                    return nullptr;
            }
            if (permX) {
                // Taking "X" away takes the execute bits away, as "x"
                // does; giving it gives them only where it applies.
                if (!cmds.add(op == '-' ? '-' : 'X', who, permX, mask))
                    return nullptr;
            }
            if (*p != '+' && *p != '-' && *p != '=')
                break;
        }
        if (!*p)
            break;
        if (*p != ',')
            return fail(cmds);
        p++;
    }
    cmds.end();
    cmds.compress();
    return cmds.release();
}

extern "C" mode_t getmode(const void *pvSet, mode_t omode)
{
    mode_t newmode = omode;
    for (const BitCmd *p = static_cast<const BitCmd *>(pvSet); p; p++) {
        mode_t value;
        switch (p->cmd) {
        case 'u': value = (newmode & S_IRWXU) >> 6; break;
        case 'g': value = (newmode & S_IRWXG) >> 3; break;
        case 'o': value = newmode & S_IRWXO; break;
        case '+': newmode |= p->bits; continue;
        case '-': newmode &= ~p->bits; continue;
        case 'X':
            if (S_ISDIR(omode) || (omode & (S_IXUSR | S_IXGRP | S_IXOTH)))
                newmode |= p->bits;
            continue;
        default:
            return newmode;
        }
        if (p->cmd2 & kClear) {
            mode_t clrval = (p->cmd2 & kSet) ? S_IRWXO : value;
            if (p->cmd2 & kUser)
                newmode &= ~((clrval << 6) & p->bits);
            if (p->cmd2 & kGroup)
                newmode &= ~((clrval << 3) & p->bits);
            if (p->cmd2 & kOther)
                newmode &= ~(clrval & p->bits);
        }
        if (p->cmd2 & kSet) {
            if (p->cmd2 & kUser)
                newmode |= (value << 6) & p->bits;
            if (p->cmd2 & kGroup)
                newmode |= (value << 3) & p->bits;
            if (p->cmd2 & kOther)
                newmode |= value & p->bits;
        }
    }
    return newmode;
}
