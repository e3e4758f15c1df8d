// Named pipes of the system: one entry per pipe instance, so that a client
// finds a waiting instance of a name whichever process made it.
#pragma once
#include "layer.h"

namespace layer {

enum PipeState : uint32_t {
    kPipeFree = 0,
    kPipeDisconnected,          // made, or its conversation ended: no client may open it
    kPipeListening,             // the server waits for a client
    kPipeClaimed,               // a client is connecting (pidClient)
    kPipeConnected,             // a client has it (perhaps already gone again)
};

constexpr unsigned kPipeNameMax = 260;      // bytes with the terminator
constexpr unsigned kMaxPipes = 256;

struct PipeInstance {
    uint32_t enmState;          // PipeState
    uint32_t uId;               // its socket is "p<uId>" in the pipes directory
    uint32_t pidServer;
    int32_t  linuxPidServer;
    uint32_t pidClient;         // while claimed
    uint32_t fsOpenMode;        // the server's NP_ACCESS_ bits
    uint32_t fsPipeMode;        // instance count, type, read mode
    uint32_t msDefaultWait;     // DosWaitNPipe's NP_DEFAULT_WAIT
    char     szName[kPipeNameMax];          // "\PIPE\NAME" in upper case with backslashes
};

struct PipeTable {
    pthread_mutex_t   mtx;      // robust and process-shared, made by the first user
    volatile uint32_t fInit;
    volatile uint32_t uSeq;     // futex word: bumped whenever an instance changes
    uint32_t          uIdNext;
    PipeInstance      a[kMaxPipes];
};

}  // namespace layer
