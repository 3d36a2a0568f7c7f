// Child processes: run one with its input fed from memory and its output captured, or start a
// detached one; the Windows command-line quoting of one argument; the process exit.
#pragma once

#include "core/base/result.h"
#include "core/text/substring.h"

#include <cstdint>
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
// its own, its standard streams on /dev/null, and returns at once. The child is reaped when it
// ends. Returns its process id, 0 when count is 0 or less or the start failed.
pid_t start_process(substring path, int32_t count, const char* const* arguments, substring working_directory);

// The text that the Windows command-line rules turn back into the same single argument.
std::string quote_command_line_argument(substring text);

// The message of the calling thread's last system error (errno); empty when there is none.
std::string format_last_error();

// Ends the process at once with the code, after flushing the C streams.
[[noreturn]] void exit_process(int32_t exit_code);

// What the program's start-up calls: writing to a pipe whose reader has gone fails with EPIPE
// instead of ending the program. spawn_process does not depend on it.
void ignore_broken_pipe_signal();
