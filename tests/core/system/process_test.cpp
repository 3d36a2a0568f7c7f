// Child processes: output capture with large streams in both directions, environments, failures,
// process groups, detached starts, and the Windows argument quoting.
#include "core/concurrency/thread.h"
#include "core/system/pipe.h"
#include "core/system/process.h"

#include "support/delivery_pump.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using test_support::temp_dir;

// Appends the null that ends an argv array, since spawn_process gets a bare pointer with no count:
// args({"x"}) yields two entries. The vector holds pointers only, so the strings must outlive the
// call that uses them.
std::vector<const char*> args(std::initializer_list<const char*> list) {
    std::vector<const char*> v(list);
    v.push_back(nullptr);
    return v;
}

// A failed start is recorded as a test failure and an empty process_output comes back, so the
// caller's own checks still run. A non-zero exit of the child is not a failed start and passes
// through here for the test to judge.
process_output run_ok(substring program, std::vector<const char*> arguments, substring input = {},
                      std::span<const environment_override> environment = {}, substring directory = {},
                      uint32_t flags = spawn_inherit_environment) {
    auto r = spawn_process(program, arguments.data(), input, environment, directory, flags);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    return r.ok() ? r.release_value() : process_output{};
}

// The bytes depend on the seed alone, so a reported seed reproduces the same input. The cast keeps
// the low eight bits of each generated number.
std::string random_bytes(size_t size, uint32_t seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

// Goes through the raw system call, so no C library wrapper is needed. On failure it returns -1
// and leaves the reason in errno, which ends_within reads.
int pidfd_open(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// True when the process has ended within the time (a bound that a correct run never reaches).
bool ends_within(pid_t pid, int milliseconds) {
    const int fd = pidfd_open(pid);
    // ESRCH means the process is already gone and reaped, which counts as ended. Other failures
    // count as not ended, so a broken check fails the test instead of passing it.
    if (fd < 0)
        return errno == ESRCH;
    pollfd p{fd, POLLIN, 0};
    // A process descriptor turns readable when the process terminates, even while it is still an
    // unreaped zombie. A timeout (0) and a poll error (-1) both give false.
    const bool ended = poll(&p, 1, milliseconds) == 1;
    close(fd);
    return ended;
}

TEST(spawn_process, megabyte_on_every_stream_arrives_whole_without_deadlock) {
    // tee reads its input while writing every byte to both outputs: a runner that wrote all of
    // the input before reading would block on full pipes.
    const uint32_t seed = std::random_device{}();
    // Puts the random seed into every failure message of this test, so a failing input can be
    // built again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string input = random_bytes(1 << 20, seed);
    // 1 << 20 is 1048576 bytes, many times what a pipe holds by default. The exit code of 3 shows
    // that a failing child still delivers all of its output.
    const auto out = run_ok("/bin/sh", args({"sh", "-c", "tee /dev/stderr; exit 3"}), input);
    EXPECT_EQ(out.exit_code, 3);
    EXPECT_FALSE(out.succeeded);
    // Compared inside EXPECT_TRUE so that a mismatch prints the received size, not two megabytes
    // of binary data.
    EXPECT_TRUE(out.standard_output == input) << out.standard_output.size();
    EXPECT_TRUE(out.standard_error == input) << out.standard_error.size();
}

TEST(spawn_process, both_outputs_are_drained_to_their_end) {
    // The end of one output must not cut the other short, whichever ends first.
    struct case_ {
        const char* script;
        size_t out_size;
        size_t err_size;
    };
    // The large sizes exceed the default pipe capacity of 65536 bytes, so the child can finish
    // only while the caller keeps reading. "exec >&-" and "exec 2>&-" close one of the shell's
    // outputs early: in the last case standard output ends after 100 bytes while 400000 are still
    // to come on the other.
    const case_ cases[] = {
        {"head -c 300000 /dev/zero; head -c 200001 /dev/zero >&2", 300000, 200001},
        {"exec >&-; head -c 500000 /dev/zero >&2", 0, 500000},
        {"exec 2>&-; head -c 500000 /dev/zero", 500000, 0},
        {"head -c 100 /dev/zero; exec >&-; head -c 400000 /dev/zero >&2", 100, 400000},
    };
    for (const case_& c : cases) {
        const auto out = run_ok("/bin/sh", args({"sh", "-c", c.script}));
        EXPECT_EQ(out.standard_output.size(), c.out_size) << c.script;
        EXPECT_EQ(out.standard_error.size(), c.err_size) << c.script;
        EXPECT_TRUE(out.succeeded) << c.script;
    }
}

TEST(spawn_process, child_that_ignores_its_input_does_not_break_the_caller) {
    // The child exits without reading: writing the rest fails with EPIPE, never a signal.
    const auto out = run_ok("/bin/sh", args({"sh", "-c", "echo gone"}), std::string(4 << 20, 'x'));
    // The 4 MiB of input cannot fit into a default pipe, so the write is surely cut short. What
    // the child printed must still come back, and success follows its exit status, not the failed
    // write.
    EXPECT_EQ(out.standard_output, "gone\n");
    EXPECT_TRUE(out.succeeded);
}

TEST(spawn_process, empty_input_is_end_of_file_at_once) {
    // "-" makes cat read its standard input. If the write end stayed open when there is nothing to
    // send, cat would wait for more and this call would not return.
    const auto out = run_ok("cat", args({"ignored", "-"}));
    EXPECT_EQ(out.standard_output, "");
    EXPECT_TRUE(out.succeeded);
}

TEST(spawn_process, first_argument_is_replaced_by_the_program) {
    // After -c and the script, sh takes the next words as $0 and $1. Getting "zero" and "one two"
    // back shows that the entries after the first keep their places and that a blank does not
    // split an argument.
    const auto out = run_ok("/bin/sh", args({"not-used", "-c", "echo \"$0|$1\"", "zero", "one two"}));
    EXPECT_EQ(out.standard_output, "zero|one two\n");
}

TEST(spawn_process, exit_codes_and_signals) {
    struct case_ {
        const char* script;
        int32_t exit_code;
        bool succeeded;
    };
    // 255 is the largest code an exit status can carry. In the last case $$ is the shell's own id,
    // so it signals itself and ends without a code of its own.
    const case_ cases[] = {
        {"exit 0", 0, true},
        {"exit 3", 3, false},
        {"exit 255", 255, false},
        {"kill -TERM $$", 1, false}, // no exit code: 1
    };
    for (const case_& c : cases) {
        const auto out = run_ok("/bin/sh", args({"sh", "-c", c.script}));
        EXPECT_EQ(out.exit_code, c.exit_code) << c.script;
        EXPECT_EQ(out.succeeded, c.succeeded) << c.script;
    }
}

TEST(spawn_process, environment_overrides_replace_exact_names_only) {
    // Two names that differ only in case: an override matched without regard to case would replace
    // both, or the wrong one.
    setenv("CORVANE_SPAWN_TEST", "inherited", 1);
    setenv("Corvane_Spawn_Test", "other case", 1);
    const environment_override overrides[] = {{"CORVANE_SPAWN_TEST", "override"}, {"ADDED", "a=b"}};
    const auto out = run_ok("/usr/bin/env", args({"env"}), {}, overrides);
    // The leading newline ties the name to the start of a line, so a longer name that merely ends
    // in this one does not match.
    EXPECT_NE(out.standard_output.find("\nCORVANE_SPAWN_TEST=override\n"), std::string::npos);
    EXPECT_EQ(out.standard_output.find("CORVANE_SPAWN_TEST=inherited"), std::string::npos);
    EXPECT_NE(out.standard_output.find("Corvane_Spawn_Test=other case\n"), std::string::npos);
    // The value itself contains an equals sign, which must survive: the name ends at the first
    // one.
    EXPECT_NE(out.standard_output.find("ADDED=a=b\n"), std::string::npos);

    // Without inheriting, the overrides are the whole environment.
    const auto only = run_ok("/usr/bin/env", args({"env"}), {}, overrides, {}, 0);
    // An exact comparison: nothing is added to the two overrides, and they keep the order in which
    // they were given.
    EXPECT_EQ(only.standard_output, "CORVANE_SPAWN_TEST=override\nADDED=a=b\n");
    // setenv changed the environment of the whole test process, so both names are removed before
    // later tests start children that inherit it.
    unsetenv("CORVANE_SPAWN_TEST");
    unsetenv("Corvane_Spawn_Test");
}

TEST(spawn_process, runs_in_the_working_directory) {
    temp_dir dir;
    const auto out = run_ok("/bin/pwd", args({"pwd", "-P"}), {}, {}, dir.path());
    char resolved[PATH_MAX];
    // pwd -P prints the path with symbolic links resolved, so the expected text must be resolved
    // too, in case the temporary directory lies behind a link.
    ASSERT_NE(realpath(dir.path().c_str(), resolved), nullptr);
    EXPECT_EQ(out.standard_output, std::string(resolved) + "\n");
}

TEST(spawn_process, start_failures_are_errors) {
    struct case_ {
        const char* program;
        const char* directory;
        const char* message;
    };
    // The cases cover a missing path, a name not found on PATH, a missing working directory under
    // a valid program, and a directory given as the program, which the system refuses with a
    // permission error. All must reach the caller as errors, not as the exit code of a child.
    const case_ cases[] = {
        {"/nonexistent/program", "", "Process creation failed: No such file or directory"},
        {"corvane-no-such-program-on-path", "", "Process creation failed: No such file or directory"},
        {"/bin/true", "/nonexistent/directory", "Process creation failed: No such file or directory"},
        {"/tmp", "", "Process creation failed: Permission denied"},
    };
    for (const case_& c : cases) {
        const auto a = args({"x"});
        auto r = spawn_process(c.program, a.data(), {}, {}, c.directory, spawn_inherit_environment);
        // Stops the test here on an unexpected success, because the next lines read the error.
        ASSERT_FALSE(r.ok()) << c.program;
        EXPECT_EQ(r.error().message, c.message) << c.program;
        EXPECT_STREQ(r.error().location.function, "spawn_process");
    }
}

// "fd target" lines of this process's descriptors above 2 that a child inherits.
std::string inheritable_descriptors() {
    std::string lines;
    for (int fd = 3; fd < 1024; ++fd) {
        const int flags = fcntl(fd, F_GETFD);
        // -1 means the number is not open. A descriptor with FD_CLOEXEC is closed when the child
        // executes its program, so it is not expected there.
        if (flags == -1 || (flags & FD_CLOEXEC))
            continue;
        // readlink writes no terminating null. The zeroed buffer and the size reduced by one
        // guarantee one, even for a target that fills the space.
        char target[PATH_MAX] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        if (readlink(link.c_str(), target, sizeof target - 1) < 0)
            continue;
        lines += std::to_string(fd) + " " + target + "\n";
    }
    return lines;
}

// A set makes the comparison independent of order: ls sorts names as text and may put 10 before 3,
// while the scan above counts upwards.
std::set<std::string> line_set_of(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.insert(line);
    return lines;
}

TEST(spawn_process, child_gets_default_signals_and_none_of_our_pipes) {
    // This process ignores SIGPIPE; its children must not inherit that.
    ignore_broken_pipe_signal();
    // Ignored signals stay ignored across exec, so sed's own status shows what the shell was
    // started with. The mask is the first line of output; the listing of the shell's descriptors
    // follows.
    const char* script = "sed -n 's/^SigIgn:\t//p' /proc/self/status; "
                         "ls -l /proc/$$/fd";
    const auto out = run_ok("/bin/sh", args({"sh", "-c", script}));
    const size_t line_end = out.standard_output.find('\n');
    const unsigned long long ignored = std::stoull(out.standard_output.substr(0, line_end), nullptr, 16);
    // The mask has the bit for signal n at position n - 1. SIGPIPE is 13 on Linux, so the bit
    // tested is 12, or 0x1000.
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << out.standard_output;
    // Beyond 0, 1 and 2 the child holds only what this process lets every child inherit: none of
    // the pipes of this or any other spawn.
    // ls -l lines end in "FD -> TARGET".
    std::string child_descriptors;
    for (const std::string& line : line_set_of(out.standard_output.substr(line_end + 1))) {
        // Lines without an arrow, such as the "total 0" heading, describe no descriptor.
        const size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos)
            continue;
        // For a line ending in "00:00 5 -> /dev/null" the search starts just before the blank of
        // the arrow and finds the blank in front of 5, so number points at the 5. Adding 4 to
        // arrow later skips " -> ", which gives "5 /dev/null", the form inheritable_descriptors
        // uses.
        const size_t number = line.rfind(' ', arrow - 1) + 1;
        if (std::stoi(line.substr(number, arrow - number)) > 2)
            child_descriptors += line.substr(number, arrow - number) + " " + line.substr(arrow + 4) + "\n";
    }
    EXPECT_EQ(line_set_of(child_descriptors), line_set_of(inheritable_descriptors()));
}

TEST(spawn_process, killing_the_child_group_leaves_no_orphan) {
    temp_dir dir;
    // A FIFO carries the ids because opening it blocks until the other side opens too. The test
    // thus waits for the shell without polling and without touching the output under test.
    const std::string fifo = dir / "pids";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The child starts a grandchild that holds the output pipes open, reports both ids, and waits.
    const std::string script = "sleep 1000 & echo $$ $! > '" + fifo + "'; wait";
    // Starts as an error, so a run that stored nothing cannot pass. The runner thread writes it,
    // and it may be read only after the join.
    result<process_output> outcome = error("not run");
    std::thread runner([&] {
        const auto a = args({"sh", "-c", script.c_str()});
        outcome = spawn_process("/bin/sh", a.data(), {}, {}, {}, spawn_inherit_environment);
    });
    FILE* ids = fopen(fifo.c_str(), "r");
    ASSERT_NE(ids, nullptr);
    int child = 0, grandchild = 0;
    ASSERT_EQ(fscanf(ids, "%d %d", &child, &grandchild), 2);
    fclose(ids);
    // The child leads a group of its own, the grandchild belongs to it, and the group is not the
    // test's. The signal to the group below therefore reaches both of them and leaves this process
    // alone.
    EXPECT_EQ(getpgid(child), child);
    EXPECT_EQ(getpgid(grandchild), child);
    EXPECT_NE(getpgid(child), getpgrp());

    // A negative id addresses the whole group. Killing only the shell would leave the sleep
    // holding the output pipes, and spawn_process would keep waiting for their end.
    ASSERT_EQ(kill(-child, SIGKILL), 0);
    runner.join();
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.value().exit_code, 1);
    EXPECT_TRUE(ends_within(grandchild, 10000)) << "grandchild " << grandchild << " survived";
}

TEST(start_process, starts_detached_and_leaves_no_zombie) {
    temp_dir dir;
    const std::string marker = dir / "marker";
    // The marker has a relative name, so finding it in the temporary directory already shows where
    // the script ran; pwd confirms it.
    const std::string script = "pwd -P > marker; echo \"$0 $1\" >> marker; echo to-null";
    const char* arguments[] = {"sh", "-c", script.c_str(), "zero", "a b", nullptr};
    const pid_t pid = start_process("/bin/sh", 5, arguments, dir.path());
    ASSERT_GT(pid, 0);
    // The marker is complete only once the script has ended. A zombie also counts as ended here,
    // so reaping gets its own check below.
    ASSERT_TRUE(ends_within(pid, 10000));
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(dir.path().c_str(), resolved), nullptr);
    EXPECT_EQ(test_support::read_file(marker), std::string(resolved) + "\nzero a b\n");

    // Reaped by the starter once it has ended: the id disappears from the process table.
    bool reaped = false;
    for (int i = 0; i < 10000 && !reaped; ++i) {
        // Signal 0 only tests whether the id exists. It still succeeds on a zombie, so ESRCH
        // appears only after the starter has collected the exit status.
        reaped = kill(pid, 0) == -1 && errno == ESRCH;
        if (!reaped)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(reaped);
}

// The reaping thread runs the caller's on_failure: a fault there must still find a stack for the
// crash handler, one of its own rather than the main thread's.
TEST(start_process, the_reaping_thread_has_an_alternate_signal_stack_of_its_own) {
    struct seen_stack {
        std::mutex mutex;
        std::condition_variable changed;
        bool seen = false;
        stack_t stack{};
    };
    // The callback holds its own reference, so the state outlives this test body if an assertion
    // returns early while the reaping thread is still running.
    auto seen = std::make_shared<seen_stack>();
    const char* arguments[] = {"false", nullptr};
    ASSERT_GT(start_process("/bin/false", 1, arguments, {},
                            [seen] {
                                std::lock_guard lock(seen->mutex);
                                // With a null first argument the call changes nothing and reports
                                // the alternate stack of the calling thread, so it must run inside
                                // the callback.
                                sigaltstack(nullptr, &seen->stack);
                                seen->seen = true;
                                seen->changed.notify_all();
                            }),
              0);
    std::unique_lock lock(seen->mutex);
    // The predicate covers a callback that ran before this wait began, as well as spurious
    // wakeups. The lock stays held while the stack data is read afterwards.
    ASSERT_TRUE(seen->changed.wait_for(lock, std::chrono::seconds(10), [&] { return seen->seen; }));
    stack_t main_stack{};
    sigaltstack(nullptr, &main_stack);
    EXPECT_EQ(seen->stack.ss_flags & SS_DISABLE, 0);
    EXPECT_GE(seen->stack.ss_size, thread_signal_stack_size);
    EXPECT_NE(seen->stack.ss_sp, main_stack.ss_sp);
}

TEST(start_process, failures_return_zero) {
    const char* arguments[] = {"x", nullptr};
    // An argument count of zero is refused even though the program exists.
    EXPECT_EQ(start_process("/bin/true", 0, arguments, {}), 0);
    EXPECT_EQ(start_process("/nonexistent/program", 1, arguments, {}), 0);
    // No search on PATH: the path is the program.
    EXPECT_EQ(start_process("true", 1, arguments, {}), 0);
}

TEST(quote_command_line_argument, follows_the_windows_parsing_rules) {
    struct case_ {
        const char* text;
        const char* quoted;
    };
    const case_ cases[] = {
        {"abc", "abc"},
        {"", ""},
        {"a b", "\"a b\""},
        {"a\tb", "\"a\tb\""},
        {"C:\\dir\\", "C:\\dir\\"},             // no blank: unchanged
        {"C:\\my dir\\", "\"C:\\my dir\\\\\""}, // final backslash doubled inside quotes
        {"say \"hi\"", "\"say \\\"hi\\\"\""},   // quote escaped with one backslash
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},     // two backslashes before a quote: five
        {"a\\b c", "\"a\\b c\""},               // backslashes elsewhere stay single
    };
    for (const case_& c : cases)
        EXPECT_EQ(quote_command_line_argument(c.text), c.quoted) << c.text;
}

TEST(format_last_error, gives_the_system_text) {
    errno = ENOENT;
    EXPECT_EQ(format_last_error(), "No such file or directory");
    // With no error set the result is empty, not the system's text for code 0.
    errno = 0;
    EXPECT_EQ(format_last_error(), "");
}

TEST(create_pipe, ends_are_close_on_exec_and_flags_apply) {
    for (uint32_t flags : {0u, uint32_t{pipe_non_blocking}}) {
        auto made = create_pipe(flags);
        ASSERT_TRUE(made.ok());
        pipe_handles ends = made.release_value();
        for (int fd : {ends.read_end, ends.write_end}) {
            EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
            // Checks both directions: the flag makes both ends non-blocking, and without it both
            // stay blocking.
            EXPECT_EQ((fcntl(fd, F_GETFL) & O_NONBLOCK) != 0, flags == pipe_non_blocking);
        }
        ASSERT_EQ(write(ends.write_end, "x", 1), 1);
        char c = 0;
        ASSERT_EQ(read(ends.read_end, &c, 1), 1);
        EXPECT_EQ(c, 'x');
        // The number is kept as a plain int because the next assignment empties ends and closes
        // what it owned.
        const int read_fd = ends.read_end;
        ends = pipe_handles();
        EXPECT_EQ(fcntl(read_fd, F_GETFD), -1) << "closed with its owner";
    }
}

} // namespace

namespace {

// Reads until read_output returns zero or less, so an error ends the text just as the end of the
// pipe does. The end comes only when every process holding the write side has closed it, including
// helpers the child left behind.
std::string read_all(streaming_process& child) {
    std::string text;
    char buffer[256];
    for (int64_t n; (n = child.read_output(buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

TEST(streaming_process, both_outputs_share_one_pipe_without_a_terminal) {
    // "not a tty" shows that standard input is no terminal, and cat returning at once shows that
    // it is already at its end. The exact order of out and err can be relied on because both go
    // through the same pipe.
    const std::string arguments[] = {"sh", "-c", "echo out; echo err >&2; tty; cat; echo \"$EXTRA\"; exit 4"};
    const environment_override extra[] = {{"EXTRA", "added"}};
    auto started = start_streaming_process("sh", arguments, extra, spawn_inherit_environment, "/");
    ASSERT_TRUE(started.ok()) << started.error().message;
    streaming_process child = started.release_value();
    EXPECT_EQ(read_all(child), "out\nerr\nnot a tty\nadded\n");
    int32_t code = 0;
    EXPECT_TRUE(child.reap(code));
    EXPECT_EQ(code, 4);
}

TEST(streaming_process, missing_program_is_not_found) {
    const std::string arguments[] = {"x"};
    for (const char* program : {"/nonexistent/program", "no-such-program-anywhere"}) {
        auto started = start_streaming_process(program, arguments, {}, spawn_inherit_environment, "");
        ASSERT_FALSE(started.ok()) << program;
        // Unlike spawn_process, this start reports a kind that callers can test, and its message
        // has no "Process creation failed" prefix.
        EXPECT_TRUE(started.error().is(error_kind::not_found)) << program;
        EXPECT_EQ(started.error().message, "No such file or directory");
    }
}

TEST(streaming_process, watcher_kills_the_group_on_cancel_and_after_exit) {
    // A helper left behind in the group keeps the pipe open until the watcher ends the group.
    const std::string leaves_helper[] = {"sh", "-c", "sleep 30 & echo $!"};
    auto started = start_streaming_process("sh", leaves_helper, {}, spawn_inherit_environment, "");
    ASSERT_TRUE(started.ok());
    streaming_process child = started.release_value();
    // A null cancel function leaves the child's own exit as the trigger. The watcher must run
    // beside read_all, which would otherwise wait for the helper to release the pipe.
    std::thread watcher([&] { process_exit_watcher(child, nullptr); });
    const std::string helper = read_all(child);
    watcher.join();
    int32_t code = 1;
    EXPECT_TRUE(child.reap(code));
    // The shell had already exited with 0 when its group was ended, and that status must still be
    // there to reap.
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(test_support::process_ends(std::stol(helper))) << "the helper went with its group";

    const std::string waits[] = {"sh", "-c", "sleep 30"};
    started = start_streaming_process("sh", waits, {}, spawn_inherit_environment, "");
    ASSERT_TRUE(started.ok());
    child = started.release_value();
    std::atomic<bool> cancelled{false};
    // The watcher calls this function from its own thread while the test sets the flag, hence the
    // atomic.
    std::thread cancelling([&] { process_exit_watcher(child, [&] { return cancelled.load(); }); });
    cancelled.store(true);
    EXPECT_EQ(read_all(child), "");
    cancelling.join();
    EXPECT_TRUE(child.reap(code));
    EXPECT_EQ(code, 1) << "killed by a signal";
}

// Children that hold a lock file while they work, as git holds its index.lock. The first removes
// it when asked to end (SIGTERM), as git does; the second ignores the request.
constexpr const char* removes_its_lock_when_asked =
    "trap 'rm -f lock; exit 143' TERM; : > lock; echo held; sleep 30 & wait";
// An empty trap ignores the signal, and sleep inherits that, so a request to end stops neither of
// them. Both scripts put the sleep in the background and use wait, because a shell runs a trap at
// once during wait but only after a foreground command has finished.
constexpr const char* ignores_the_request = "trap '' TERM; : > lock; echo held; sleep 30 & wait";

// Started in the folder; the lock exists once this returns.
streaming_process start_lock_holder(const temp_dir& folder, const char* script) {
    const std::string arguments[] = {"sh", "-c", script};
    auto started = start_streaming_process("sh", arguments, {}, spawn_inherit_environment, folder.path());
    EXPECT_TRUE(started.ok());
    if (!started.ok())
        return {};
    streaming_process child = started.release_value();
    char buffer[16];
    // "held" is printed after the trap is set and the lock is created, so this blocking read makes
    // sure of both. Without it a request to end could arrive before the trap exists.
    EXPECT_GT(child.read_output(buffer, sizeof buffer), 0) << "the child never said it holds the lock";
    return child;
}

TEST(streaming_process, a_cancelled_child_is_asked_to_end_and_killed_only_when_it_does_not) {
    const struct {
        const char* script;
        bool lock_left;
    } cases[] = {{removes_its_lock_when_asked, false}, {ignores_the_request, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        temp_dir folder;
        streaming_process child = start_lock_holder(folder, c.script);
        // The cancel function is true from the first call, so the child is cancelled at once.
        std::thread watcher([&] { process_exit_watcher(child, [] { return true; }); });
        watcher.join();
        int32_t code = 0;
        EXPECT_TRUE(child.reap(code));
        EXPECT_NE(code, 0);
        // The lock shows how the child ended: the trap removes it, while a kill gives the script
        // no chance to.
        EXPECT_EQ(access((folder / "lock").c_str(), F_OK) == 0, c.lock_left);
    }
}

// The thread that started a child dies as all of them do when the program is killed: the child
// is asked to end, so git can remove its lock; a killed one would leave the lock behind.
TEST(streaming_process, the_death_of_the_starting_thread_asks_the_child_to_end) {
    temp_dir folder;
    streaming_process child;
    // The thread ends right after the start, which is the event under test. The join must come
    // before child is read, since the thread assigns it.
    std::thread starter([&] { child = start_lock_holder(folder, removes_its_lock_when_asked); });
    starter.join();
    ASSERT_GT(child.id(), 0);
    // The limit of 20 seconds is below the script's sleep of 30, so a child that merely runs to
    // its natural end cannot pass.
    EXPECT_TRUE(child.wait_for_exit(20000)) << "the child runs on without the thread that started it";
    int32_t code = 0;
    EXPECT_TRUE(child.reap(code));
    // The trap exits with 143, which is 128 plus 15, the number of SIGTERM. A child ended by a
    // signal without its trap would be reported as 1.
    EXPECT_EQ(code, 143) << "ended by the request, not killed";
    EXPECT_NE(access((folder / "lock").c_str(), F_OK), 0) << "the lock was left behind";
}

TEST(end_streaming_children, waits_for_children_to_finish_and_asks_the_rest_to_end) {
    temp_dir folder;
    // Finishes by itself, well within the wait.
    streaming_process finishing =
        start_lock_holder(folder, ": > lock; echo held; sleep 0.3; rm -f lock; : > finished");
    // The first time is how long children may take to finish by themselves, here far more than the
    // 0.3 seconds needed; the second applies once they have been asked to end.
    end_streaming_children(20000, 2000);
    // The script creates this file as its last step, so its presence shows that the child was not
    // cut short.
    EXPECT_EQ(access((folder / "finished").c_str(), F_OK), 0) << "the exit did not wait for the child";
    EXPECT_NE(access((folder / "lock").c_str(), F_OK), 0);
    int32_t code = 1;
    EXPECT_TRUE(finishing.reap(code));
    EXPECT_EQ(code, 0);

    // Runs on past the wait: asked to end, it removes its lock.
    streaming_process running = start_lock_holder(folder, removes_its_lock_when_asked);
    // 100 milliseconds is far below the sleep of 30 seconds, so this child has to be asked.
    end_streaming_children(100, 20000);
    // A wait of zero gives no extra time: the child must have ended before end_streaming_children
    // returned. Its status is still left for the owner to reap.
    EXPECT_TRUE(running.wait_for_exit(0));
    EXPECT_NE(access((folder / "lock").c_str(), F_OK), 0) << "the child was not asked to end";
    EXPECT_TRUE(running.reap(code));
    EXPECT_EQ(code, 143);
}

} // namespace
