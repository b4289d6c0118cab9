#pragma once

#include <mutex>

// A process-wide lock. Not recursive: one holder at a time, whatever thread.
class TFixCriticalSection {
public:
    void Acquire() { m_mutex.lock(); }
    void Release() { m_mutex.unlock(); }
    bool TryEnter() { return m_mutex.try_lock(); }

    // For std::unique_lock and friends.
    void lock() { Acquire(); }
    void unlock() { Release(); }
    bool try_lock() { return TryEnter(); }

private:
    std::mutex m_mutex;
};

// Serialises the label jobs that print through a port or device, across every
// label worker of the process. Lives as long as the process.
extern TFixCriticalSection SecaoCriticaEtiqueta;
