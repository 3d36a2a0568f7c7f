#include "corvane/app/crash/crash_handler.h"

#include "core/concurrency/thread.h"
#include "core/fs/path.h"
#include "core/system/build_number.h"
#include "corvane/app/build_info.h"
#include "corvane/app/crash/crash_assertion.h"
#include "corvane/app/crash/crash_generation.h"
#include "corvane/app/crash/crash_id.h"
#include "corvane/app/crash/crash_report.h"
#include "corvane/app_core/command_line/command_line.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

extern char** environ;

namespace {

// Every signal whose default action ends the process with a core: an illegal instruction, a trap
// and a refused system call are crashes as much as a fault is.
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGTRAP, SIGSYS};
constexpr int signal_count = sizeof crash_signals / sizeof crash_signals[0];
constexpr int max_frames = 64;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's instrumentation needs more room than the plain build.
constexpr size_t writer_stack_size = 512 * 1024;
#else
constexpr size_t writer_stack_size = 64 * 1024;
#endif
constexpr size_t alternate_stack_size = 128 * 1024;
// A report takes milliseconds; a writer still busy after this is stuck.
constexpr int64_t writer_time_limit_ms = 3000;

// Where reports go, fixed once the data folders are settled.
struct report_destination {
    int folder = -1;
    std::string file_name;
    std::string path;
    bool development_build = false;
    const char* reporter_arguments[5] = {};
};

// What the crashing thread hands to the writer: the facts, with room for the backtrace they point to.
struct crash_request {
    crash_facts facts;
    void* frames[max_frames] = {};
    // Set when a crash-generation server was asked for the dump: the writer then only starts the
    // reporter.
    bool served_by_server = false;
    bool server_result = false;
};

struct crash_handler_state {
    std::string product;
    std::string program;
    std::string reporter;
    crash_id_text id;
    // Present only when registration with a crash-generation server succeeded.
    crash_generation_client* client = nullptr;
    int start_pipe[2] = {-1, -1};
    int done_pipe[2] = {-1, -1};
    bool writer_running = false;
    std::atomic<pid_t> writer_thread{0};
    struct sigaction previous[signal_count] = {};
    std::atomic<report_destination*> destination{nullptr};
    // The thread reporting a crash; later crashes on other threads wait for the process to end.
    std::atomic<pid_t> reporting_thread{0};
    crash_request request;
};

// Made once and never freed: a crash may come at any time until the process ends.
std::atomic<crash_handler_state*> installed{nullptr};

uintptr_t instruction_of(void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (!uc)
        return 0;
#if defined(__x86_64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
    return 0;
#endif
}

void write_all(int fd, const char* text) {
    size_t size = 0;
    while (text[size])
        ++size;
    while (size > 0) {
        const ssize_t n = ::write(fd, text, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        size -= static_cast<size_t>(n);
    }
}

// Started, never waited for: this process is about to end. The writer thread blocks every signal
// and the program ignores SIGPIPE and SIGXFSZ; the reporter starts with none of that.
void start_reporter(const crash_handler_state& state, const report_destination& destination) {
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    posix_spawn(&child, state.reporter.c_str(), nullptr, &attributes,
                const_cast<char* const*>(destination.reporter_arguments), environ);
    posix_spawnattr_destroy(&attributes);
}

// On the writer thread: the report, then the reporter. True when the report was written.
bool serve_request(crash_handler_state& state) {
    crash_facts& facts = state.request.facts;
    facts.writing_thread = gettid();
    const report_destination* destination = state.destination.load(std::memory_order_acquire);
    if (state.request.served_by_server) {
        if (destination && !destination->development_build)
            start_reporter(state, *destination);
        return state.request.server_result;
    }
    if (!destination) {
        write_crash_report(STDERR_FILENO, facts);
        return false;
    }
    bool written = false;
    const int fd = openat(destination->folder, destination->file_name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        written = write_crash_report(fd, facts);
        ::close(fd);
    }
    if (!written)
        write_crash_report(STDERR_FILENO, facts);
    if (!destination->development_build)
        start_reporter(state, *destination);
    return written;
}

void* writer_main(void* argument) {
    auto& state = *static_cast<crash_handler_state*>(argument);
    alternate_signal_stack signal_stack;
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    state.writer_thread.store(gettid());
    for (;;) {
        char wake = 0;
        const ssize_t n = ::read(state.start_pipe[0], &wake, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return nullptr;
        const char answer = serve_request(state) ? 1 : 0;
        while (::write(state.done_pipe[1], &answer, 1) < 0 && errno == EINTR) {
        }
    }
}

// The writer's answer, or 0 when it gives none in time. The writer can block for good on a lock
// that the crashed thread holds (the dynamic loader's, when the crash comes from a library's
// constructor during loading); the process must still end.
char wait_for_writer(const crash_handler_state& state) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t deadline = now.tv_sec * 1000 + now.tv_nsec / 1'000'000 + writer_time_limit_ms;
    for (;;) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        const int64_t left = deadline - (now.tv_sec * 1000 + now.tv_nsec / 1'000'000);
        if (left <= 0)
            return 0;
        pollfd done{state.done_pipe[0], POLLIN, 0};
        const int ready = ::poll(&done, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return 0;
        char answer = 0;
        const ssize_t n = ::read(state.done_pipe[0], &answer, 1);
        if (n < 0 && errno == EINTR)
            continue;
        return n == 1 ? answer : 0;
    }
}

void restore_previous_actions(const crash_handler_state& state) {
    for (int i = 0; i < signal_count; ++i)
        sigaction(crash_signals[i], &state.previous[i], nullptr);
}

// On the crashing thread. True when a report file was written. A crash while reporting finds the
// previous actions back in place, so it reaches them instead of coming here again.
bool report_crash(crash_handler_state& state, int signal, int code, uintptr_t address, uintptr_t instruction,
                  const crash_assertion_record* assertion) {
    const pid_t self = gettid();
    pid_t expected = 0;
    if (!state.reporting_thread.compare_exchange_strong(expected, self)) {
        if (expected == self)
            return false;
        for (;;)
            pause();
    }
    restore_previous_actions(state);
    crash_request& request = state.request;
    crash_facts& facts = request.facts;
    facts.signal = signal;
    facts.code = code;
    facts.address = address;
    facts.instruction = instruction;
    facts.requesting_thread = self;
    facts.assertion = assertion;
    facts.frames = request.frames;
    facts.frame_count = backtrace(request.frames, max_frames);
    facts.product = state.product.c_str();
    facts.program = state.program.c_str();
    if (state.client) {
        // The server dumps this process from outside; what it reads through the exception
        // pointers are these facts.
        const bool written = state.client->request_dump(&facts, assertion);
        request.served_by_server = true;
        request.server_result = written;
        if (state.writer_running) {
            const char wake = 1;
            while (::write(state.start_pipe[1], &wake, 1) < 0 && errno == EINTR) {
            }
            wait_for_writer(state);
        }
        return written;
    }
    if (!state.writer_running) {
        facts.writing_thread = self;
        write_crash_report(STDERR_FILENO, facts);
        return false;
    }
    const char wake = 1;
    while (::write(state.start_pipe[1], &wake, 1) < 0 && errno == EINTR) {
    }
    return wait_for_writer(state) == 1;
}

// The default action of the signal, now.
[[noreturn]] void end_by_signal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal);
}

void on_crash_signal(int signal, siginfo_t* info, void* context) {
    crash_handler_state* state = installed.load(std::memory_order_acquire);
    const int saved_errno = errno;
    const bool written =
        state && report_crash(*state, signal, info->si_code, reinterpret_cast<uintptr_t>(info->si_addr),
                              instruction_of(context), nullptr);
    errno = saved_errno;
    if (written) {
        // Reported: the process ends by the signal's default action.
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    // A fault comes back when the instruction is retried; a sent signal is sent again. Either way
    // it meets the action now in place once this handler returns.
    if (info->si_code <= 0)
        raise(signal);
}

// An exception that leaves a thread or a function that cannot throw (memory running out where
// nothing catches it) ends the process here: reported as the abort it is, without allocating and
// without the library's own handler, which allocates to name the exception and, reached from a
// second thread meanwhile, ends the process before anything is written. A thread that comes here
// while another reports waits for the process to end.
[[noreturn]] void on_terminate() {
    if (crash_handler_state* state = installed.load(std::memory_order_acquire)) {
        if (report_crash(*state, SIGABRT, SI_TKILL, 0, 0, nullptr))
            end_by_signal(SIGABRT);
    }
    write_all(STDERR_FILENO, "terminate called: an exception was not caught\n");
    std::abort();
}

bool start_writer(crash_handler_state& state) {
    if (pipe2(state.start_pipe, O_CLOEXEC) != 0)
        return false;
    if (pipe2(state.done_pipe, O_CLOEXEC) != 0)
        return false;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, writer_stack_size);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, writer_main, &state) == 0;
    pthread_attr_destroy(&attributes);
    if (started)
        pthread_setname_np(thread, "crash_writer");
    return started;
}

void install_alternate_stack() {
    void* memory =
        mmap(nullptr, alternate_stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = alternate_stack_size;
    sigaltstack(&stack, nullptr);
}

} // namespace

void install_crash_handler(substring product, substring program, substring crash_server_pipe) {
    if (installed.load())
        return;
    auto* state = new crash_handler_state;
    state->product =
        product.to_string() + "/" + build_platform + "/" + build_architecture + "/" + program_build;
    state->program = program.empty() ? executable_path() : program.to_string();
    state->reporter = path_join(path_directory(state->program), "faultpost");
    state->id = make_crash_id();
    if (!crash_server_pipe.empty()) {
        auto* client = new crash_generation_client(crash_server_pipe.to_string(), 0);
        if (client->register_client())
            state->client = client;
        else
            delete client;
    }
    // Kept with a server too: starting the reporter is no work for a signal handler, so the
    // crashing thread hands that to the writer.
    state->writer_running = start_writer(*state);
    // The first backtrace loads the unwinder; a crash must not be the first.
    void* frame[1];
    backtrace(frame, 1);
    install_alternate_stack();
    struct sigaction action {};
    action.sa_sigaction = on_crash_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    installed.store(state, std::memory_order_release);
    for (int i = 0; i < signal_count; ++i)
        sigaction(crash_signals[i], &action, &state->previous[i]);
    std::set_terminate(on_terminate);
}

result<void> set_crash_report_folder(substring folder, bool development_build) {
    crash_handler_state* state = installed.load(std::memory_order_acquire);
    if (!state)
        return error(error_kind::unsupported, "The crash handler is not installed");
    if (folder.empty() || folder[0] != '/')
        return error(error_kind::malformed, "The crash folder must be an absolute path");
    const std::string path = folder.to_string();
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return error(error_kind::io, "Unable to create the crash folder " + path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return error(error_kind::io, "The crash folder is not a folder: " + path);
    struct stat status {};
    if (fstat(fd, &status) != 0 || status.st_uid != geteuid() ||
        ((status.st_mode & 077) != 0 && fchmod(fd, 0700) != 0)) {
        ::close(fd);
        return error(error_kind::io, "The crash folder is not private to this user: " + path);
    }
    auto* destination = new report_destination;
    destination->folder = fd;
    destination->file_name = std::string(state->id.text) + ".dmp";
    destination->path = path_join(path, destination->file_name);
    destination->development_build = development_build;
    destination->reporter_arguments[0] = "";
    destination->reporter_arguments[1] = state->product.c_str();
    destination->reporter_arguments[2] = destination->path.c_str();
    destination->reporter_arguments[3] = state->program.c_str();
    // A destination already set stays valid: a crash on another thread may be reading it.
    state->destination.store(destination, std::memory_order_release);
    return {};
}

const char* crash_report_path() {
    crash_handler_state* state = installed.load(std::memory_order_acquire);
    const report_destination* destination =
        state ? state->destination.load(std::memory_order_acquire) : nullptr;
    return destination ? destination->path.c_str() : "";
}

// Our own pure-call handler: a report with an assertion of kind 2, then the end by SIGABRT. Without
// an installed handler, or when no report could be written, the usual message and abort.
extern "C" void __cxa_pure_virtual() {
    if (crash_handler_state* state = installed.load(std::memory_order_acquire)) {
        crash_assertion_record record;
        record.kind = crash_assertion_kind::pure_virtual_call;
        if (report_crash(*state, 0, 0, 0, 0, &record))
            end_by_signal(SIGABRT);
    }
    write_all(STDERR_FILENO, "pure virtual method called\n");
    std::abort();
}
