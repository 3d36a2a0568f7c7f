// Child processes: run one with its input fed from memory and its output captured, start one
// whose output streams back while it runs, or start a detached one; the Windows command-line
// quoting of one argument; the process exit.
#pragma once

#include "core/base/result.h"
#include "core/text/substring.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <sys/types.h>
#include <utility>

// A started child; waited for (and so reaped) at the latest when the handle goes away.
class process_handle {
public:
    process_handle() = default;
    explicit process_handle(pid_t process) : process_(process) {}
    process_handle(process_handle&& other) noexcept;
    process_handle& operator=(process_handle&& other) noexcept;
    process_handle(const process_handle&) = delete;
    process_handle& operator=(const process_handle&) = delete;
    ~process_handle();

    // Waits without a time limit. The exit code is 1 when there is none (the child was killed by
    // a signal) or it cannot be read. True only when the wait succeeded and the code is 0. The
    // handle is invalid afterwards.
    bool wait(int32_t* exit_code = nullptr);

    bool valid() const { return process_ > 0; }
    pid_t id() const { return process_; }

private:
    pid_t process_ = -1;
};

struct process_output {
    std::string standard_output;
    std::string standard_error;
    int32_t exit_code = 0;
    // The wait succeeded and the exit code is 0.
    bool succeeded = false;
};

using environment_override = std::pair<substring, substring>;

enum : uint32_t {
    // The child's environment starts from a copy of this process's environment.
    spawn_inherit_environment = 1,
    // Streaming children only: standard error goes to /dev/null, so the pipe carries standard
    // output alone (for programs whose answer is their output and whose warnings are not).
    spawn_discard_error = 2,
};

// Runs program (looked up on PATH when it holds no '/') with arguments[1..] (a null-terminated
// list whose first entry is not used: program stands in its place) in its own process group,
// writes standard_input to it and closes it, captures its standard output and standard error
// until both end, and waits for it. environment: name=value entries of the child, added to a copy
// of this process's environment (without the entries of the same names, compared exactly) when
// flags has spawn_inherit_environment. working_directory: empty for the current one.
// Blocks the calling thread until the child has exited and its output has closed.
result<process_output> spawn_process(substring program, const char* const* arguments,
                                     substring standard_input,
                                     std::span<const environment_override> environment,
                                     substring working_directory, uint32_t flags);

// Starts the program at path with arguments[0 .. count - 1] (argument 0 included) in a session of
// its own, its standard streams on /dev/null and no other descriptor of ours, and returns at once.
// The child is reaped when it ends; on_failure, when given, then runs on the reaping thread unless
// it exited with 0. Returns its process id, 0 when count is 0 or less or the start failed.
pid_t start_process(substring path, int32_t count, const char* const* arguments, substring working_directory,
                    std::function<void()> on_failure = {});

// A child whose standard output and standard error share one pipe that the caller reads while
// it runs. It starts in a session and process group of its own (no controlling terminal, so it
// can never prompt on ours), with standard input on /dev/null, and is asked to stop (SIGTERM,
// which git answers by removing its lock files) when the thread that started it ends. Its group is killed as
// a whole; it is reaped only by reap(), so its process id (and so its group id) cannot be reused before then.
class streaming_process {
public:
    streaming_process() = default;
    streaming_process(streaming_process&& other) noexcept;
    streaming_process& operator=(streaming_process&& other) noexcept;
    streaming_process(const streaming_process&) = delete;
    streaming_process& operator=(const streaming_process&) = delete;
    // Kills the group and reaps the child when nobody did.
    ~streaming_process();

    // Reads the next piece of output, blocking: the byte count, 0 once every writer closed the
    // pipe, -1 on a read error.
    int64_t read_output(char* buffer, size_t size);
    // Waits at most timeout_ms for the child to end (it stays unreaped); true once it has.
    bool wait_for_exit(int32_t timeout_ms);
    // Ends the child and every process of its group that has not left it.
    void kill_group();
    // Asks the child and its group to end (SIGTERM): git removes its lock files on the way out.
    void terminate_group();
    // Waits for the child and reaps it; the exit code is 1 when there is none (killed by a
    // signal) or it cannot be read. True when the wait succeeded.
    bool reap(int32_t& exit_code);

    pid_t id() const { return process_; }

private:
    friend result<streaming_process> start_streaming_process(substring, std::span<const std::string>,
                                                             std::span<const environment_override>, uint32_t,
                                                             substring);
    void close_all();

    pid_t process_ = -1;
    int process_fd_ = -1; // pidfd: readable once the child has ended
    int output_ = -1;
};

// Starts program (an absolute path, or a name looked up on PATH) with arguments[1..] (arguments[0]
// stands for the program and is not used). environment and flags as for spawn_process. Failures
// carry the system's message alone (kind not_found when the program does not exist).
result<streaming_process> start_streaming_process(substring program, std::span<const std::string> arguments,
                                                  std::span<const environment_override> environment,
                                                  uint32_t flags, substring working_directory);

// The thread body that watches a streaming child: waits for it in 100 ms steps and, once it has
// ended, kills its group, so that helpers it left behind end too and the pipe reaches its end.
// While it runs, a set `cancelled` predicate is asked after every step; when it holds, "Cancelled"
// is logged, the group is asked to end (SIGTERM) and killed once the child has ended or after a
// grace of two seconds. The starter reads the output to its end, joins this thread and then reaps
// the child.
void process_exit_watcher(streaming_process& child, const std::function<bool()>& cancelled);

// Waits up to wait_ms for every streaming child not yet reaped to end by itself, then asks those
// still running to end (SIGTERM to their groups) and waits up to grace_ms more. The children stay
// unreaped. exit_process runs it.
void end_streaming_children(int32_t wait_ms, int32_t grace_ms);

// The first executable file named `name` in a directory of PATH; empty when there is none.
std::string find_program_on_path(substring name);

// The text that the Windows command-line rules turn back into the same single argument.
std::string quote_command_line_argument(substring text);

// The message of the calling thread's last system error (errno); empty when there is none.
std::string format_last_error();
// The message of a system error code, without a trailing line break; empty for 0.
std::string system_error_text(int code);

// Ends the process with the code, after the streaming children still running have ended (bounded:
// end_streaming_children, five seconds, then two after asking them to end) and the C streams have
// been flushed.
[[noreturn]] void exit_process(int32_t exit_code);

// What the program's start-up calls: writing to a pipe whose reader has gone fails with EPIPE
// instead of ending the program. spawn_process does not depend on it.
void ignore_broken_pipe_signal();
// The same for a write past the file size limit (ulimit -f): it fails with EFBIG, a short write
// the writer reports, instead of ending the program with SIGXFSZ. spawn_process gives the child
// the default action back.
void ignore_file_size_signal();
