/* crypt_r: DES hashes (two-character salts, the salt changing every call or
   never) and "$1$" hashes, on a batch of keys; prints the best of three
   runs of each case. */
#include <crypt.h>
#include <stdio.h>
#include "../bench.h"

#define NDES 20000
#define NMD5 2000

static struct crypt_data g_data;

static double run(int fMd5, int fNewSalt, int cHashes)
{
    static const char achSalt[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    char szKey[16], szSalt[16];
    unsigned uSum = 0;
    double dBest = 1e30;
    for (int iRun = 0; iRun < 3; iRun++) {
        double d = bench_now_ns();
        for (int i = 0; i < cHashes; i++) {
            snprintf(szKey, sizeof(szKey), "key%07d", i);
            int iSalt = fNewSalt ? i : 0;
            if (fMd5)
                snprintf(szSalt, sizeof(szSalt), "$1$s%c%c", achSalt[iSalt % 64], achSalt[iSalt / 64 % 64]);
            else
                snprintf(szSalt, sizeof(szSalt), "%c%c", achSalt[iSalt % 64], achSalt[iSalt / 64 % 64]);
            const char *psz = crypt_r(szKey, szSalt, &g_data);
            uSum += (unsigned char)psz[5];
        }
        d = bench_now_ns() - d;
        if (d < dBest)
            dBest = d;
    }
    if (uSum == 1)
        out_str("");
    return dBest;
}

int main(void)
{
    bench_report("des-same-salt", run(0, 0, NDES));
    bench_report("des-new-salt", run(0, 1, NDES));
    bench_report("md5", run(1, 1, NMD5));
    return 0;
}
