/* Many processes registering, queuing signals, using the pool and ending at once while another walks the lists: no record lost or doubled. */
#include <os2.h>
#include "harness.h"
#include "spawn_self.h"
#include "spm_test.h"

#define CHILDREN 12
#define ROUNDS   3
#define SIGUSR1  30

static int child(int iIndex)
{
    PTIB ptib;
    PPIB ppib;
    void *apv[8], *pEmbryo;
    int i, cFailed = 0;
    DosGetInfoBlocks(&ptib, &ppib);
    if (__libc_spmSigQueue(SIGUSR1, 0, (int)ppib->pib_ulppid, 1))
        cFailed++;
    for (i = 0; i < 8; i++)
        apv[i] = __libc_spmAlloc(24 + 40 * i);
    /* An embryo that never gets a child: dropped when this process ends. */
    pEmbryo = __libc_spmCreateEmbryo(my_pid());
    if (!pEmbryo)
        cFailed++;
    for (i = 0; i < 8; i++)
        if (!apv[i] || __libc_spmFree(apv[i]))
            cFailed++;
    /* The first child outlives the others' start and end, so that the
       walks see processes alive beside the parent even on a busy system. */
    if (iIndex == 0)
        DosSleep(200);
    return cFailed ? 100 : iIndex;
}

/* One walk under the lock: the decoder finds no fault and no pid twice. */
static int walk_once(unsigned *pcAlive)
{
    SPMREGREC RegRec;
    void *pv;
    BLOCKSTATS st;
    int aiPids[64], c = 0, i, fOk = 1, iState;
    char *p;
    if (__libc_spmLock(&RegRec, &pv))
        return 0;
    blk_decode((char *)pv, &st);
    if (st.cFaults)
        fOk = 0;
    for (iState = ST_EMBRYO; iState <= ST_ALIVE; iState++)
        for (p = RDP(pv, H_HEADS + 4 * iState); p && c < 64; p = RDP(p, P_NEXT)) {
            int pid = RDI(p, P_PID);
            for (i = 0; i < c && pid != -1; i++)
                if (aiPids[i] == pid)
                    fOk = 0;
            aiPids[c++] = pid;
        }
    *pcAlive = st.acState[ST_ALIVE];
    __libc_spmUnlock(&RegRec);
    return fOk;
}

int main(void)
{
    const char *pszArg = self_arg();
    int iRound, i, cWalks = 0, fWalksOk = 1;
    unsigned cMaxAlive = 0, cAlive;
    BLOCKSTATS st;
    if (*pszArg)
        return child(pszArg[0] - 'a');

    for (iRound = 0; iRound < ROUNDS; iRound++) {
        PID apid[CHILDREN];
        int afDone[CHILDREN], cDone = 0;
        unsigned au[2];
        char achSeen[CHILDREN];
        struct {
            int si_signo, si_errno, si_code;
            unsigned si_timestamp, si_flags;
            int si_pid, si_pgrp, si_tid, si_uid, si_status;
            unsigned auRest[10];
        } aInfo[CHILDREN + 4];

        for (i = 0; i < CHILDREN; i++) {
            char szArg[2] = {(char)('a' + i), 0};
            RESULTCODES res;
            afDone[i] = 0;
            achSeen[i] = 0;
            apid[i] = 0;
            CHECK_EQ(spawn_self(szArg, 0, 1, &res, &apid[i]), 0);
        }
        /* Walk while they start and end; reap as they go. */
        while (cDone < CHILDREN) {
            if (!walk_once(&cAlive))
                fWalksOk = 0;
            cWalks++;
            if (cAlive > cMaxAlive)
                cMaxAlive = cAlive;
            for (i = 0; i < CHILDREN; i++) {
                RESULTCODES res;
                PID pidEnded;
                if (afDone[i] || DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &res, &pidEnded, apid[i]))
                    continue;
                afDone[i] = 1;
                cDone++;
                CHECK_EQ(res.codeResult, i);
            }
        }
        /* Every child's exit record, exactly once. */
        for (i = 0; i < CHILDREN; i++) {
            NOTIFY n;
            CHECK_EQ(__libc_spmQueryChildNotification((int)apid[i], &n), 0);
            CHECK_EQ(n.pid, (int)apid[i]);
            CHECK_EQ(n.enmReason, WHY_EXIT);
            CHECK_EQ(n.iExitCode, i);
            CHECK_EQ(__libc_spmQueryChildNotification((int)apid[i], &n), -ESRCH);
        }
        /* One queued signal from each child, each sender once. */
        CHECK_EQ(__libc_spmSigPending(au), CHILDREN);
        CHECK_EQ(au[0], 1u << (SIGUSR1 - 1));
        CHECK_EQ(__libc_spmSigDequeue(SIGUSR1, aInfo, CHILDREN + 4, sizeof(aInfo[0])), CHILDREN);
        for (i = 0; i < CHILDREN; i++) {
            int j;
            CHECK_EQ(aInfo[i].si_signo, SIGUSR1);
            CHECK_EQ(aInfo[i].si_flags & 1, 1);
            for (j = 0; j < CHILDREN; j++)
                if (aInfo[i].si_pid == (int)apid[j])
                    achSeen[j]++;
        }
        for (i = 0; i < CHILDREN; i++)
            CHECK_EQ(achSeen[i], 1);
        blk_decode(blk_header(), &st);
        CHECK_EQ(st.cFaults, 0);
        CHECK_EQ(st.acState[ST_ALIVE], 1);
        CHECK_EQ(st.acState[ST_EMBRYO] + st.acState[ST_ZOMBIE], 0);
        CHECK_EQ(RD(blk_header(), H_CSIGACTIVE), 0);
    }
    CHECK(fWalksOk);
    CHECK(cWalks > 0);
    CHECK(cMaxAlive >= 2);
    CHECK_EQ(__libc_SpmCheck(0, 0), 0);
    return test_done();
}
