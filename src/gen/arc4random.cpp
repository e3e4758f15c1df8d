// arc4random: an RC4 keystream, keyed once per process (and again by
// arc4random_stir) from the clock, the process id and "/dev/urandom"
// where it can be read.  One fast mutex guards the stream.
#include "rand_impl.h"
#include <stdlib.h>
#include <string.h>
#include <sys/fmutex.h>
#include <sys/time.h>
#include <unistd.h>

extern "C" {
constinit _fmutex arc4random_mtx = _FMUTEX_INITIALIZER_EX(0, "arc4random_mtx");
}

namespace {

struct arc4_stream {
    uint8_t i;
    uint8_t j;
    uint8_t s[256];
};

constinit arc4_stream rs;
constinit bool rs_initialized, rs_stired;
// The process the stream was keyed in: a fork child starts with a copy of
// its parent's stream and must not repeat the parent's numbers.
constinit int g_pidStirred;

class Arc4Guard {
public:
    Arc4Guard() { _fmutex_checked_request(&arc4random_mtx, _FMR_IGNINT); }
    ~Arc4Guard() { _fmutex_checked_release(&arc4random_mtx); }
    Arc4Guard(const Arc4Guard &) = delete;
    Arc4Guard &operator=(const Arc4Guard &) = delete;
};

void arc4_init()
{
    for (int k = 0; k < 256; k++)
        rs.s[k] = uint8_t(k);
    rs.i = rs.j = 0;
    rs_initialized = true;
}

// The key schedule over the data, repeated as often as 256 bytes need;
// i and j go on from where the stream stands.
void arc4_addrandom(const uint8_t *pbData, int cbData)
{
    rs.i--;
    for (int n = 0; n < 256; n++) {
        rs.i++;
        uint8_t t = rs.s[rs.i];
        rs.j = uint8_t(rs.j + t + pbData[n % cbData]);
        rs.s[rs.i] = rs.s[rs.j];
        rs.s[rs.j] = t;
    }
}

uint8_t arc4_getbyte()
{
    rs.i++;
    uint8_t t = rs.s[rs.i];
    rs.j = uint8_t(rs.j + t);
    rs.s[rs.i] = rs.s[rs.j];
    rs.s[rs.j] = t;
    return rs.s[uint8_t(rs.s[rs.i] + t)];
}

void arc4_stir()
{
    struct {
        struct timeval tv;
        int32_t        pid;
        uint8_t        abRandom[116];
    } key;
    static_assert(sizeof(key) == 128);
    memset(&key, 0, sizeof(key));
    gettimeofday(&key.tv, nullptr);
    key.pid = getpid();
    if (!rnd::readDevice("/dev/urandom", key.abRandom, sizeof(key.abRandom)))
        memset(key.abRandom, 0, sizeof(key.abRandom));
    arc4_addrandom(reinterpret_cast<const uint8_t *>(&key), sizeof(key));
    // The first bytes of the keystream tell of the key: they are dropped.
    for (int n = 0; n < 1024; n++)
        arc4_getbyte();
    rs_stired = true;
    g_pidStirred = key.pid;
}

void arc4_ready()
{
    if (!rs_initialized)
        arc4_init();
    if (!rs_stired || g_pidStirred != getpid())
        arc4_stir();
}

}  // namespace

extern "C" {

void arc4random_stir(void)
{
    Arc4Guard guard;
    if (!rs_initialized)
        arc4_init();
    arc4_stir();
}

void arc4random_addrandom(unsigned char *pbData, int cbData)
{
    // Without data there is nothing to mix in (the schedule takes its
    // bytes modulo the length).
    if (!pbData || cbData <= 0)
        return;
    Arc4Guard guard;
    arc4_ready();
    arc4_addrandom(pbData, cbData);
}

uint32_t arc4random(void)
{
    Arc4Guard guard;
    arc4_ready();
    uint32_t u = 0;
    for (int n = 0; n < 4; n++)
        u = u << 8 | arc4_getbyte();
    return u;
}

}  // extern "C"
