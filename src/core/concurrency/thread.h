// Starting, joining and naming threads, and telling the main thread apart.
#pragma once

#include "core/base/result.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <source_location>

// An owned, joinable thread. Joined by its destructor when nobody joined it, so that a thread
// never outlives what it was started with.
class thread_handle {
public:
    thread_handle() = default;
    thread_handle(const thread_handle&) = delete;
    thread_handle& operator=(const thread_handle&) = delete;
    thread_handle(thread_handle&& other) noexcept : thread_(other.thread_), joinable_(other.joinable_) {
        other.joinable_ = false;
    }
    thread_handle& operator=(thread_handle&& other) noexcept;
    ~thread_handle();

    bool joinable() const { return joinable_; }

private:
    friend result<thread_handle> create_thread(uint32_t (*start)(void*), void* parameter);
    friend bool join_thread(thread_handle& thread);

    pthread_t thread_{};
    bool joinable_ = false;
};

// Every thread create_thread starts has a stack of its own this large for signal handlers, so that
// a crash handler still runs after the thread overflowed its stack (a sanitizer's handler needs
// that much room).
inline constexpr size_t thread_signal_stack_size = 128 * 1024;

// Signal handlers run on the stack of the thread the signal hit; after a stack overflow there is
// none left. Held at the top of a thread's function, this gives the thread a stack of its own for
// them (thread_signal_stack_size, behind a guard page) and puts back what was installed before (a
// sanitizer's) when it goes. create_thread holds one for every thread it starts; a thread started
// another way holds one itself.
class alternate_signal_stack {
public:
    alternate_signal_stack();
    ~alternate_signal_stack();
    alternate_signal_stack(const alternate_signal_stack&) = delete;
    alternate_signal_stack& operator=(const alternate_signal_stack&) = delete;

private:
    void* memory_ = nullptr;
    size_t size_ = 0;
    stack_t previous_{};
};

// Starts the thread at once. A failure to start is an error, never an empty handle.
result<thread_handle> create_thread(uint32_t (*start)(void*), void* parameter);
// Waits for the thread to end; false for a handle that holds no thread or a failed wait.
bool join_thread(thread_handle& thread);

// Names the calling thread for debuggers and tools; the system keeps at most 15 bytes of it.
void set_thread_name(const char* name);
// The name as the system keeps it: cut to 15 bytes, never inside a UTF-8 sequence.
void system_thread_name(const char* name, char (&out)[16]);

// The cores this process may run on (its affinity mask), at least 1: fewer than the machine has
// when it was started pinned to some, where more busy threads than cores only take turns.
uint32_t usable_core_count();

// True only on the thread that ran the program's static initialisation.
bool is_main_thread();

// For the entry of a function that must run on the main thread: off it, prints the caller and aborts.
// Checked in debug builds, where a wrong thread would otherwise show up as a rare race.
#ifdef NDEBUG
inline void assert_main_thread(std::source_location = std::source_location::current()) {}
#else
void assert_main_thread(std::source_location caller = std::source_location::current());
#endif
