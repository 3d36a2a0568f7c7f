// The program's locks: a recursive mutex with its scoped lock, a counting semaphore, spin locks.
#pragma once

#include "core/memory/spin_lock.h"

#include <cstdint>

// Recursive: the thread that holds it may lock it again (code called under a queue's lock may
// take the same lock). It must not be held when destroyed.
class mutex {
public:
    mutex();
    mutex(const mutex&) = delete;
    mutex& operator=(const mutex&) = delete;
    ~mutex();

    void lock();
    void unlock();

private:
    struct native;
    native* native_;
};

class mutex_lock {
public:
    explicit mutex_lock(mutex& m) : mutex_(&m) { mutex_->lock(); }
    mutex_lock(const mutex_lock&) = delete;
    mutex_lock& operator=(const mutex_lock&) = delete;
    ~mutex_lock() { mutex_->unlock(); }

private:
    mutex* mutex_;
};

// A counting semaphore with a maximum count of 0x40000000.
class semaphore {
public:
    static constexpr int32_t maximum_count = 0x40000000;

    explicit semaphore(int32_t initial_count = 0);
    semaphore(const semaphore&) = delete;
    semaphore& operator=(const semaphore&) = delete;
    ~semaphore();

    void wait();
    // True when acquired within the time; 0 only tries.
    bool wait_for(int32_t milliseconds);
    void post();

private:
    struct native;
    native* native_;
};
