// Mutexes and semaphores over POSIX threads.
#include "core/concurrency/locks.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <pthread.h>
#include <semaphore.h>

// Wraps a pthread mutex and a POSIX semaphore, keeping the system types inside structs defined
// here. Each object allocates its struct on construction and frees it on destruction, so no thread
// may hold or wait on it by then. Waits resume after a signal, and timed ones measure against the
// monotonic clock.
struct mutex::native {
    pthread_mutex_t handle;
};

mutex::mutex() : native_(new native) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Lets the owning thread lock again without blocking itself; it must unlock as many times as
    // it locked.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&native_->handle, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

mutex::~mutex() {
    pthread_mutex_destroy(&native_->handle);
    delete native_;
}

void mutex::lock() {
    pthread_mutex_lock(&native_->handle);
}

void mutex::unlock() {
    pthread_mutex_unlock(&native_->handle);
}

struct semaphore::native {
    sem_t handle;
};

semaphore::semaphore(int32_t initial_count) : native_(new native) {
    sem_init(&native_->handle, 0, static_cast<unsigned>(initial_count));
}

semaphore::~semaphore() {
    sem_destroy(&native_->handle);
    delete native_;
}

void semaphore::wait() {
    // A signal can end the wait without a post, so only EINTR repeats it.
    while (sem_wait(&native_->handle) != 0 && errno == EINTR) {
    }
}

bool semaphore::wait_for(int32_t milliseconds) {
    if (milliseconds <= 0)
        return sem_trywait(&native_->handle) == 0;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += long(milliseconds % 1000) * 1000000L;
    // The nanoseconds must stay below one second: 1500 ms added to 10.9 s gives 11 s and 1.4e9 ns,
    // which becomes 12.4 s.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    // The deadline is absolute, so a retry after a signal does not lengthen the wait.
    for (;;) {
        if (sem_clockwait(&native_->handle, CLOCK_MONOTONIC, &deadline) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

void semaphore::post() {
    int value = 0;
    // Beyond the maximum the post fails, as a bounded semaphore's release does.
    if (sem_getvalue(&native_->handle, &value) == 0 && value >= maximum_count)
        return;
    sem_post(&native_->handle);
}
