// Child processes over posix_spawn, with a poll loop that feeds the child's input and drains both
// of its outputs at once, so that neither side can block the other; streaming children over fork,
// which alone lets the child ask to die with the thread that started it.
#include "core/system/process.h"

#include "core/base/log.h"
#include "core/concurrency/thread.h"
#include "core/system/handle.h"
#include "core/system/pipe.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr size_t transfer_chunk = 65536;

// How long a streaming child asked to stop (SIGTERM) has to end before its group is killed.
constexpr int32_t termination_grace_ms = 2000;
// How long the program's exit waits for streaming children to end by themselves.
constexpr int32_t exit_wait_ms = 5000;

// Streaming children started and not yet reaped. An id stays its child's until the child is
// reaped, so a signal to one listed here cannot reach a process that took over the number.
std::mutex running_children_mutex;
std::vector<pid_t> running_children;

void add_running_child(pid_t process) {
    std::lock_guard<std::mutex> lock(running_children_mutex);
    running_children.push_back(process);
}

void remove_running_child(pid_t process) {
    std::lock_guard<std::mutex> lock(running_children_mutex);
    std::erase(running_children, process);
}

// Whether the (unreaped) child has ended; it stays unreaped.
bool child_has_ended(pid_t process) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(process), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return true;
    return info.si_pid == process;
}

bool all_running_children_ended() {
    std::lock_guard<std::mutex> lock(running_children_mutex);
    return std::all_of(running_children.begin(), running_children.end(), child_has_ended);
}

// Polls in 10 ms steps; false when some child still runs after limit_ms.
bool wait_for_running_children(int32_t limit_ms) {
    for (int32_t waited = 0; !all_running_children_ended(); waited += 10) {
        if (waited >= limit_ms)
            return false;
        usleep(10000);
    }
    return true;
}

error spawn_error(std::string message, source_location where = source_location::here()) {
    return error(error_kind::unspecified, std::move(message), where);
}

bool set_non_blocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags != -1 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Keeps the child's ends clear of 0, 1 and 2, so that no dup2 onto a standard descriptor can
// overwrite another end (possible when this process runs with a standard stream closed).
bool move_above_standard(int& fd) {
    if (fd > 2)
        return true;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved == -1)
        return false;
    close(fd);
    fd = moved;
    return true;
}

// Spawn attributes and file actions, released on every path.
struct spawn_setup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;

    explicit spawn_setup(short extra_flags) {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
        // The child starts with every signal at its default (this process ignores SIGPIPE, and an
        // ignored signal would stay ignored across exec) and nothing blocked.
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&attributes, &all);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(
            &attributes, static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | extra_flags));
    }
    ~spawn_setup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    spawn_setup(const spawn_setup&) = delete;
    spawn_setup& operator=(const spawn_setup&) = delete;
};

std::vector<std::string> child_environment(std::span<const environment_override> overrides, uint32_t flags) {
    std::vector<std::string> entries;
    if (flags & spawn_inherit_environment) {
        for (char** entry = environ; entry && *entry; ++entry) {
            const substring text(*entry);
            const char* equals = text.find_char('=');
            if (!equals)
                continue;
            const substring name(text.begin, equals);
            bool overridden = false;
            for (const environment_override& item : overrides)
                overridden = overridden || item.first == name;
            if (!overridden)
                entries.emplace_back(text.view());
        }
    }
    for (const environment_override& item : overrides)
        entries.push_back(item.first.to_string() + "=" + item.second.to_string());
    return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Writes to a pipe whose reader has gone must fail with EPIPE on this thread, whatever the
// program did with SIGPIPE: the signal is blocked while the transfer runs, and one it raised is
// taken back before the mask is restored.
class sigpipe_blocker {
public:
    sigpipe_blocker() {
        sigset_t pipe_only;
        sigemptyset(&pipe_only);
        sigaddset(&pipe_only, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_only, &previous_mask_);
        was_pending_ = pending();
    }
    ~sigpipe_blocker() {
        if (!was_pending_ && pending()) {
            sigset_t pipe_only;
            sigemptyset(&pipe_only);
            sigaddset(&pipe_only, SIGPIPE);
            const timespec no_wait{0, 0};
            while (sigtimedwait(&pipe_only, nullptr, &no_wait) == -1 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    }
    sigpipe_blocker(const sigpipe_blocker&) = delete;
    sigpipe_blocker& operator=(const sigpipe_blocker&) = delete;

private:
    static bool pending() {
        sigset_t set;
        sigpending(&set);
        return sigismember(&set, SIGPIPE) == 1;
    }

    sigset_t previous_mask_;
    bool was_pending_ = false;
};

// Feeds input into `to_child` and collects both outputs until each has reached its end.
void transfer(substring input, int& to_child, int& from_stdout, int& from_stderr, process_output& output) {
    sigpipe_blocker blocker;
    bool input_done = input.empty();
    if (input_done)
        close_handle_if_valid(to_child);
    bool stdout_done = false;
    bool stderr_done = false;
    const char* next = input.begin;
    std::vector<char> buffer(transfer_chunk);

    // A read of one output: false once it has ended (end of file or an error).
    auto drain = [&](int fd, std::string& text) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            text.append(buffer.data(), static_cast<size_t>(n));
            return true;
        }
        return n < 0 && (errno == EAGAIN || errno == EINTR);
    };

    while (!input_done || !stdout_done || !stderr_done) {
        pollfd fds[3];
        nfds_t count = 0;
        int input_slot = -1, stdout_slot = -1, stderr_slot = -1;
        if (!input_done) {
            input_slot = static_cast<int>(count);
            fds[count++] = {to_child, POLLOUT, 0};
        }
        if (!stdout_done) {
            stdout_slot = static_cast<int>(count);
            fds[count++] = {from_stdout, POLLIN, 0};
        }
        if (!stderr_done) {
            stderr_slot = static_cast<int>(count);
            fds[count++] = {from_stderr, POLLIN, 0};
        }
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (input_slot >= 0 && fds[input_slot].revents) {
            const size_t left = static_cast<size_t>(input.end - next);
            const ssize_t n = write(to_child, next, std::min(left, transfer_chunk));
            if (n > 0)
                next += n;
            const bool failed = n < 0 && errno != EAGAIN && errno != EINTR;
            if (failed || next == input.end) {
                close_handle_if_valid(to_child);
                input_done = true;
            }
        }
        if (stdout_slot >= 0 && fds[stdout_slot].revents)
            stdout_done = !drain(from_stdout, output.standard_output);
        if (stderr_slot >= 0 && fds[stderr_slot].revents)
            stderr_done = !drain(from_stderr, output.standard_error);
    }
}

// Waits for the child and reaps it. False when the wait failed; the code stays 1 unless the child
// exited with a status (it was not killed by a signal).
bool reap_child(pid_t process, int32_t& exit_code) {
    int status = 0;
    pid_t waited;
    do
        waited = waitpid(process, &status, 0);
    while (waited == -1 && errno == EINTR);
    if (waited == -1)
        return false;
    exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    return true;
}

// Points a standard descriptor of a forked child at /dev/null; false when /dev/null cannot be
// opened. Only async-signal-safe calls; the opened descriptor closes at exec, so the program gets
// no spare one.
bool redirect_to_null(int target, int mode) {
    const int null_fd = open("/dev/null", mode | O_CLOEXEC);
    if (null_fd < 0)
        return false;
    if (null_fd == target)
        fcntl(target, F_SETFD, 0); // it landed on the free slot itself and must survive the exec
    else
        dup2(null_fd, target);
    return true;
}

} // namespace

process_handle::process_handle(process_handle&& other) noexcept
    : process_(std::exchange(other.process_, -1)) {}

process_handle& process_handle::operator=(process_handle&& other) noexcept {
    if (this != &other) {
        if (valid())
            wait();
        process_ = std::exchange(other.process_, -1);
    }
    return *this;
}

process_handle::~process_handle() {
    if (valid())
        wait();
}

bool process_handle::wait(int32_t* exit_code) {
    if (!valid())
        return false;
    int32_t code = 1;
    const bool waited = reap_child(std::exchange(process_, -1), code);
    if (exit_code)
        *exit_code = code;
    return waited && code == 0;
}

result<process_output> spawn_process(substring program, const char* const* arguments,
                                     substring standard_input,
                                     std::span<const environment_override> environment,
                                     substring working_directory, uint32_t flags) {
    auto input_pipe = TRY(create_pipe(0));
    auto output_pipe = TRY(create_pipe(0));
    auto error_pipe = TRY(create_pipe(0));

    // This process's ends poll without blocking; the child's ends stay blocking.
    if (!set_non_blocking(input_pipe.write_end) || !set_non_blocking(output_pipe.read_end) ||
        !set_non_blocking(error_pipe.read_end) || !move_above_standard(input_pipe.read_end) ||
        !move_above_standard(output_pipe.write_end) || !move_above_standard(error_pipe.write_end))
        return spawn_error("Failed to set pipe flags: " + format_last_error());

    const std::string program_text = program.to_string();
    std::vector<std::string> argument_texts{program_text};
    if (arguments && arguments[0])
        for (const char* const* argument = arguments + 1; *argument; ++argument)
            argument_texts.emplace_back(*argument);
    std::vector<char*> argv = pointers_to(argument_texts);
    std::vector<std::string> environment_texts = child_environment(environment, flags);
    std::vector<char*> envp = pointers_to(environment_texts);

    // A process group of its own, so that the child can be killed together with its children.
    spawn_setup setup(POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, input_pipe.read_end, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, output_pipe.write_end, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, error_pipe.write_end, STDERR_FILENO);
    std::string directory;
    if (!working_directory.empty()) {
        directory = working_directory.to_string();
        posix_spawn_file_actions_addchdir_np(&setup.actions, directory.c_str());
    }

    pid_t child = -1;
    const bool search_path = !program.find_char('/');
    const int rc = search_path ? posix_spawnp(&child, program_text.c_str(), &setup.actions, &setup.attributes,
                                              argv.data(), envp.data())
                               : posix_spawn(&child, program_text.c_str(), &setup.actions, &setup.attributes,
                                             argv.data(), envp.data());
    if (rc != 0) {
        errno = rc;
        return spawn_error("Process creation failed: " + format_last_error());
    }
    process_handle process(child);
    input_pipe.close_read_end();
    output_pipe.close_write_end();
    error_pipe.close_write_end();

    process_output output;
    transfer(standard_input, input_pipe.write_end, output_pipe.read_end, error_pipe.read_end, output);
    input_pipe.close_write_end();
    output_pipe.close_read_end();
    error_pipe.close_read_end();
    output.succeeded = process.wait(&output.exit_code);
    return output;
}

pid_t start_process(substring path, int32_t count, const char* const* arguments, substring working_directory,
                    std::function<void()> on_failure) {
    if (count <= 0)
        return 0;
    std::vector<std::string> argument_texts;
    for (int32_t i = 0; i < count; ++i)
        argument_texts.emplace_back(arguments[i] ? arguments[i] : "");
    std::vector<char*> argv = pointers_to(argument_texts);

    spawn_setup setup(POSIX_SPAWN_SETSID);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // A descriptor opened without close-on-exec must not leak into a program that outlives us.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    std::string directory;
    if (!working_directory.empty()) {
        directory = working_directory.to_string();
        posix_spawn_file_actions_addchdir_np(&setup.actions, directory.c_str());
    }
    const std::string program = path.to_string();
    pid_t child = -1;
    if (posix_spawn(&child, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ) != 0)
        return 0;
    // Nobody waits for a detached program; reap it when it ends so that it leaves no zombie.
    std::thread([child, on_failure = std::move(on_failure)] {
        alternate_signal_stack signal_stack;
        process_handle handle(child);
        if (!handle.wait() && on_failure)
            on_failure();
    }).detach();
    return child;
}

streaming_process::streaming_process(streaming_process&& other) noexcept
    : process_(std::exchange(other.process_, -1)), process_fd_(std::exchange(other.process_fd_, -1)),
      output_(std::exchange(other.output_, -1)) {}

streaming_process& streaming_process::operator=(streaming_process&& other) noexcept {
    if (this != &other) {
        close_all();
        process_ = std::exchange(other.process_, -1);
        process_fd_ = std::exchange(other.process_fd_, -1);
        output_ = std::exchange(other.output_, -1);
    }
    return *this;
}

streaming_process::~streaming_process() {
    close_all();
}

void streaming_process::close_all() {
    if (process_ > 0) {
        kill_group();
        int32_t ignored = 0;
        reap(ignored);
    }
    close_handle_if_valid(process_fd_);
    close_handle_if_valid(output_);
}

int64_t streaming_process::read_output(char* buffer, size_t size) {
    if (output_ < 0)
        return 0;
    for (;;) {
        const ssize_t n = read(output_, buffer, size);
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return -1;
    }
}

bool streaming_process::wait_for_exit(int32_t timeout_ms) {
    if (process_ <= 0)
        return true;
    if (process_fd_ >= 0) {
        pollfd fd{process_fd_, POLLIN, 0};
        const int ready = poll(&fd, 1, timeout_ms);
        return ready > 0 || (ready < 0 && errno != EINTR);
    }
    // Without a pidfd: look without reaping, in short steps.
    for (int32_t waited = 0;; waited += 10) {
        if (child_has_ended(process_))
            return true;
        if (waited >= timeout_ms)
            return false;
        usleep(10000);
    }
}

void streaming_process::kill_group() {
    if (process_ > 0)
        kill(-process_, SIGKILL);
}

void streaming_process::terminate_group() {
    if (process_ > 0)
        kill(-process_, SIGTERM);
}

bool streaming_process::reap(int32_t& exit_code) {
    exit_code = 1;
    if (process_ <= 0)
        return false;
    // Off the list before the wait: it has ended (or been killed) whenever its owner reaps it.
    remove_running_child(process_);
    return reap_child(std::exchange(process_, -1), exit_code);
}

std::string find_program_on_path(substring name) {
    const char* path = getenv("PATH");
    if (!path || name.empty())
        return {};
    std::vector<substring> directories;
    split_nonempty(substring(path), ':', directories);
    for (substring directory : directories) {
        std::string candidate = directory.to_string() + "/" + name.to_string();
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

result<streaming_process> start_streaming_process(substring program, std::span<const std::string> arguments,
                                                  std::span<const environment_override> environment,
                                                  uint32_t flags, substring working_directory) {
    const std::string path = program.find_char('/') ? program.to_string() : find_program_on_path(program);
    if (path.empty()) {
        errno = ENOENT;
        return error(error_kind::not_found, format_last_error());
    }
    auto output_pipe = TRY(create_pipe(0));
    // Closed by a successful exec; otherwise the child writes its errno into it.
    auto exec_status = TRY(create_pipe(0));
    if (!move_above_standard(output_pipe.write_end))
        return error(error_kind::io, format_last_error());

    std::vector<std::string> argument_texts{path};
    for (size_t i = 1; i < arguments.size(); ++i)
        argument_texts.push_back(arguments[i]);
    std::vector<char*> argv = pointers_to(argument_texts);
    std::vector<std::string> environment_texts = child_environment(environment, flags);
    std::vector<char*> envp = pointers_to(environment_texts);
    const std::string directory = working_directory.to_string();
    const pid_t parent = getpid();

    const pid_t child = fork();
    if (child == 0) {
        // Only async-signal-safe calls from here to the exec.
        // The death of the starting thread (with it a crash or kill of the program) asks the child
        // to stop as a terminal's hang-up would: git then removes the lock files it holds and
        // leaves the repository as after any stopped command, where a killed git would leave
        // index.lock behind and the repository would refuse every later command. The thread that
        // starts a child waits for it (its output, its exit), so a child outlives it only when the
        // program itself goes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        setsid();
        struct sigaction defaults {};
        defaults.sa_handler = SIG_DFL;
        for (int signal_number = 1; signal_number < NSIG; ++signal_number)
            sigaction(signal_number, &defaults, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        redirect_to_null(STDIN_FILENO, O_RDONLY);
        dup2(output_pipe.write_end, STDOUT_FILENO);
        if (flags & spawn_discard_error) {
            if (!redirect_to_null(STDERR_FILENO, O_WRONLY))
                close(STDERR_FILENO);
        } else {
            dup2(output_pipe.write_end, STDERR_FILENO);
        }
        if (directory.empty() || chdir(directory.c_str()) == 0)
            execve(path.c_str(), argv.data(), envp.data());
        const int code = errno;
        const ssize_t written = write(exec_status.write_end, &code, sizeof code);
        (void)written;
        _exit(127);
    }
    if (child < 0)
        return error(error_kind::io, format_last_error());

    streaming_process started;
    started.process_ = child;
    add_running_child(child);
    output_pipe.close_write_end();
    exec_status.close_write_end();
    int child_errno = 0;
    ssize_t got;
    do
        got = read(exec_status.read_end, &child_errno, sizeof child_errno);
    while (got == -1 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof child_errno)) {
        int32_t ignored = 0;
        started.reap(ignored);
        errno = child_errno;
        return error(child_errno == ENOENT ? error_kind::not_found : error_kind::io, format_last_error());
    }
    started.process_fd_ = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (started.process_fd_ >= 0)
        fcntl(started.process_fd_, F_SETFD, FD_CLOEXEC);
    started.output_ = std::exchange(output_pipe.read_end, -1);
    return started;
}

void process_exit_watcher(streaming_process& child, const std::function<bool()>& cancelled) {
    while (!child.wait_for_exit(100)) {
        if (cancelled && cancelled()) {
            log_stream() << "Cancelled";
            // Asked to stop first, as an interrupt from the keyboard would ask: git then removes the
            // lock files it holds, where a killed git leaves them and the repository refuses every
            // later command until someone deletes them. Killed when it has not ended in time.
            child.terminate_group();
            child.wait_for_exit(termination_grace_ms);
            break;
        }
    }
    child.kill_group();
}

void end_streaming_children(int32_t wait_ms, int32_t grace_ms) {
    if (wait_for_running_children(wait_ms))
        return;
    {
        std::lock_guard<std::mutex> lock(running_children_mutex);
        for (pid_t process : running_children)
            if (!child_has_ended(process))
                kill(-process, SIGTERM);
    }
    wait_for_running_children(grace_ms);
}

std::string quote_command_line_argument(substring text) {
    if (!text.find_first_of(" \t\""))
        return text.to_string();
    std::string quoted = "\"";
    const char* p = text.begin;
    while (p != text.end) {
        size_t backslashes = 0;
        while (p != text.end && *p == '\\') {
            ++backslashes;
            ++p;
        }
        if (p == text.end) {
            quoted.append(2 * backslashes, '\\');
            break;
        }
        if (*p == '"') {
            quoted.append(2 * backslashes + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        quoted.push_back(*p++);
    }
    quoted.push_back('"');
    return quoted;
}

std::string format_last_error() {
    return system_error_text(errno);
}

std::string system_error_text(int code) {
    if (code == 0)
        return {};
    char buffer[256];
    std::string text = strerror_r(code, buffer, sizeof buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

void exit_process(int32_t exit_code) {
    // A streaming child is asked to stop when the thread that started it dies, and so with this
    // process: the children get their time to end by themselves first.
    end_streaming_children(exit_wait_ms, termination_grace_ms);
    std::fflush(nullptr);
    _exit(exit_code);
}

void ignore_broken_pipe_signal() {
    std::signal(SIGPIPE, SIG_IGN);
}

void ignore_file_size_signal() {
    std::signal(SIGXFSZ, SIG_IGN);
}
