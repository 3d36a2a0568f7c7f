// Threads over pthreads.
#include "core/concurrency/thread.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Starts pthreads that come with their own signal stack and are joined through the handle that
// holds them. create_thread passes a heap-allocated start_record to thread_entry, which copies and
// frees it, installs the stack, then calls the start function. The handle's destructor and move
// assignment both wait through join_thread, and joinable_ keeps one thread from being joined
// twice. The flag below is per thread and starts false, so the static initialiser marks only the
// thread it runs on.
thread_local bool main_thread_flag = false;

// Static initialisation runs on the main thread, before any other thread exists.
struct mark_main_thread {
    mark_main_thread() { main_thread_flag = true; }
} mark_main_thread_at_start;

struct start_record {
    uint32_t (*start)(void*);
    void* parameter;
};

void* thread_entry(void* record_pointer) {
    const start_record record = *static_cast<start_record*>(record_pointer);
    delete static_cast<start_record*>(record_pointer);
    alternate_signal_stack signal_stack;
    // A thread whose work runs out of memory ends that work: an exception leaving the thread
    // would end the program with every tab in it.
    try {
        record.start(record.parameter);
    } catch (const std::bad_alloc&) {
        // Written straight to the descriptor from static storage, so that reporting the failure
        // needs no memory of its own.
        static const char text[] = "A thread ran out of memory and ended its work\n";
        (void)!write(STDERR_FILENO, text, sizeof text - 1);
    }
    return nullptr;
}

} // namespace

alternate_signal_stack::alternate_signal_stack() {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_ = page + thread_signal_stack_size;
    void* memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    // The guard page is at the low end because stacks grow downwards: with 4096-byte pages, 135168
    // bytes are mapped and the handler stack starts at offset 4096.
    mprotect(memory, page, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(memory) + page;
    stack.ss_size = thread_signal_stack_size;
    if (sigaltstack(&stack, &previous_) != 0) {
        munmap(memory, size_);
        return;
    }
    memory_ = memory;
}

alternate_signal_stack::~alternate_signal_stack() {
    if (!memory_)
        return;
    // Has to come before the unmap, or the kernel would keep a signal stack whose memory is gone.
    sigaltstack(&previous_, nullptr);
    munmap(memory_, size_);
}

thread_handle& thread_handle::operator=(thread_handle&& other) noexcept {
    if (this != &other) {
        join_thread(*this);
        thread_ = other.thread_;
        joinable_ = other.joinable_;
        other.joinable_ = false;
    }
    return *this;
}

thread_handle::~thread_handle() {
    join_thread(*this);
}

result<thread_handle> create_thread(uint32_t (*start)(void*), void* parameter) {
    start_record* record = new start_record{start, parameter};
    thread_handle handle;
    const int failed = pthread_create(&handle.thread_, nullptr, thread_entry, record);
    if (failed) {
        // No thread took the record over, so it still belongs here. pthread_create returns its
        // error number and does not set errno.
        delete record;
        return error(std::string("cannot start a thread: ") + std::strerror(failed));
    }
    handle.joinable_ = true;
    return handle;
}

bool join_thread(thread_handle& thread) {
    if (!thread.joinable_)
        return false;
    // Cleared before the wait, so that a failed join is not tried again by the destructor.
    thread.joinable_ = false;
    return pthread_join(thread.thread_, nullptr) == 0;
}

void system_thread_name(const char* name, char (&out)[16]) {
    size_t n = std::strlen(name);
    if (n > 15) {
        // name[n] is the first byte dropped. For 14 ASCII letters and a two-byte character, byte
        // 15 is a continuation byte, so n goes back to 14 and the lead byte is dropped too.
        n = 15;
        // Step back over continuation bytes so that a multi-byte character is dropped whole.
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(out, name, n);
    out[n] = 0;
}

uint32_t usable_core_count() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<uint32_t>(CPU_COUNT(&set));
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<uint32_t>(online) : 1;
}

void set_thread_name(const char* name) {
    if (!name)
        return;
    char cut[16];
    system_thread_name(name, cut);
    pthread_setname_np(pthread_self(), cut);
}

bool is_main_thread() {
    return main_thread_flag;
}

#ifndef NDEBUG
void assert_main_thread(std::source_location caller) {
    if (main_thread_flag)
        return;
    std::fprintf(stderr, "%s:%u: %s must run on the main thread\n", caller.file_name(),
                 static_cast<unsigned>(caller.line()), caller.function_name());
    std::abort();
}
#endif
