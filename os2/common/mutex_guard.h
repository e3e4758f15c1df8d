// Holds a host mutex of the layer for its scope.
#pragma once

#include <pthread.h>

namespace layer {

class MutexGuard {
public:
    explicit MutexGuard(pthread_mutex_t *pMtx) : m_pMtx(pMtx) { pthread_mutex_lock(m_pMtx); }
    ~MutexGuard() { pthread_mutex_unlock(m_pMtx); }
    MutexGuard(const MutexGuard &) = delete;
    MutexGuard &operator=(const MutexGuard &) = delete;

private:
    pthread_mutex_t *m_pMtx;
};

}  // namespace layer
