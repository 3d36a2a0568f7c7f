// Crashes in forked children: the report file, its folder and permissions, the reporter's
// arguments, the end by the signal, pure virtual calls, development builds, the time before the
// folders are settled, and a crash-generation server in the test that the child registers with.
#include "corvane/app/crash/crash_handler.h"

#include "core/concurrency/thread.h"
#include "core/system/ipc.h"
#include "core/text/inline_buffer.h"
#include "corvane/app/crash/crash_generation.h"
#include "corvane/app/crash/crash_report.h"
#include "corvane/app/support/child_process_waits.h"
#include "corvane/app/support/crash_id_form.h"
#include "corvane/app/support/fake_crash_server.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <new>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using test_support::temp_dir;

constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGTRAP, SIGSYS};

// The sanitizers install handlers of their own; a child starts from the system's actions, as the
// program does, and writes no core file.
void prepare_child() {
    for (int signal : crash_signals)
        std::signal(signal, SIG_DFL);
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

// A store to a page that exists but may not be touched: a real fault, past every sanitizer check.
[[noreturn]] void fault() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
    _exit(90);
}

// What a failed allocation does; called from a function that cannot throw, it ends in terminate.
[[noreturn]] __attribute__((noinline)) void run_out_of_memory() {
    throw std::bad_alloc();
}

// Calls itself until the thread's stack runs out; the buffer keeps every frame on the stack.
__attribute__((noinline)) int overflow(int depth) {
    volatile char frame[512];
    frame[depth % sizeof frame] = static_cast<char>(depth);
    return overflow(depth + 1) + frame[0];
}

struct pure_base {
    pure_base();
    virtual ~pure_base() = default;
    virtual void act() = 0;
};
__attribute__((noinline)) void call_act(pure_base* base) {
    base->act();
}
// While the base is being built its own table is in place, whose entry for act is the pure call.
pure_base::pure_base() {
    call_act(this);
}
struct pure_derived final : pure_base {
    void act() override {}
};

using test_support::files_in;
using test_support::wait_bounded;

mode_t mode_of(const std::string& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// Orphans of the crashed child (the reporter it started) become children of the test, so the test
// can tell whether one was started and wait for it.
class crash_handler : public ::testing::Test {
protected:
    void SetUp() override {
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        symlink(test_support::test_binary("argv_recorder").c_str(), (dir_ / "faultpost").c_str());
    }
    void TearDown() override {
        drain_descendants();
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }

    // Waits (bounded) until every process the crash left behind has ended.
    static void drain_descendants() {
        for (int i = 0; i < 1000; ++i) {
            int status = 0;
            if (waitpid(-1, &status, WNOHANG) < 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "a reporter did not end in time";
    }

    // Runs body in a child that installed the handler as the program at dir/corvane would.
    pid_t crash_child(void (*body)(), bool settle, bool development) {
        const pid_t child = fork();
        if (child == 0) {
            prepare_child();
            setenv("CORVANE_ARGV_RECORD", record().c_str(), 1);
            install_crash_handler("corvane", program());
            if (settle && !set_crash_report_folder(folder(), development))
                _exit(91);
            body();
            _exit(92);
        }
        return child;
    }

    // The reporter's arguments once every process the crash left behind has ended.
    std::vector<std::string> reporter_arguments() {
        drain_descendants();
        std::vector<std::string> arguments;
        if (access(record().c_str(), F_OK) != 0)
            return arguments;
        const std::string text = test_support::read_file(record());
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            arguments.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return arguments;
    }

    std::string folder() const { return dir_ / "Crash"; }
    std::string program() const { return dir_ / "corvane"; }
    std::string record() const { return dir_ / "reporter.record"; }

    temp_dir dir_;
};

bool is_report_name(const std::string& name) {
    return name.size() == 40 && name.substr(36) == ".dmp" && is_random_crash_id(name.substr(0, 36));
}

TEST_F(crash_handler, fault_writes_a_private_report_starts_the_reporter_and_ends_by_the_signal) {
    const pid_t child = crash_child(
        +[] { fault(); }, true, false);
    const int status = wait_bounded(child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    EXPECT_EQ(mode_of(folder()), 0700u);
    const std::vector<std::string> reports = files_in(folder());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(is_report_name(reports[0])) << reports[0];
    const std::string report_path = folder() + "/" + reports[0];
    EXPECT_EQ(mode_of(report_path), 0600u);

    const std::string report = test_support::read_file(report_path);
    EXPECT_NE(report.find("product: corvane/linux/x64/2079\n"), std::string::npos) << report;
    EXPECT_NE(report.find("build: 2079\n"), std::string::npos);
    EXPECT_NE(report.find("signal: 11 SIGSEGV\n"), std::string::npos);
    EXPECT_EQ(report.find("address: 0x0000000000000000\n"), std::string::npos) << "the page's address";
    EXPECT_EQ(report.find("assertion:"), std::string::npos);
    // The main thread asked; the writer is a thread of its own.
    EXPECT_NE(report.find(", requesting " + std::to_string(child) + "\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("threads: writing 0"), std::string::npos);
    EXPECT_EQ(report.find("threads: writing " + std::to_string(child) + ","), std::string::npos);
    const size_t backtrace = report.find("backtrace:\n");
    ASSERT_NE(backtrace, std::string::npos);
    EXPECT_GT(report.size(), backtrace + 12) << "frames follow";

    const std::vector<std::string> expected = {"", "corvane/linux/x64/2079", report_path, program()};
    EXPECT_EQ(reporter_arguments(), expected);
}

TEST_F(crash_handler, reporter_starts_with_no_signal_blocked_or_ignored) {
    // A reporter that writes down its own signal mask and ignored signals.
    const std::string reporter = dir_ / "faultpost";
    unlink(reporter.c_str());
    test_support::write_file(
        reporter, "#!/bin/sh\nexec grep -E '^Sig(Blk|Ign):' /proc/self/status >\"$CORVANE_ARGV_RECORD\"\n");
    chmod(reporter.c_str(), 0700);
    const int status = wait_bounded(crash_child(
        +[] {
            std::signal(SIGPIPE, SIG_IGN);
            fault();
        },
        true, false));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const std::vector<std::string> lines = reporter_arguments();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "SigBlk:\t0000000000000000");
    const unsigned long long ignored = std::stoull(lines[1].substr(lines[1].find('\t') + 1), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << lines[1];
}

TEST_F(crash_handler, pure_virtual_call_reports_kind_2_and_ends_by_abort) {
    const int status = wait_bounded(crash_child(
        +[] { pure_derived object; }, true, false));
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const std::vector<std::string> reports = files_in(folder());
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = test_support::read_file(folder() + "/" + reports[0]);
    EXPECT_NE(report.find("signal: none\n"), std::string::npos) << report;
    EXPECT_NE(report.find("assertion: kind 2 (pure virtual call), expression \"\", function \"\", file \"\", "
                          "line 0\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(reporter_arguments().size(), 4u);
}

TEST_F(crash_handler, abort_is_reported_once_and_ends_by_abort) {
    const int status = wait_bounded(crash_child(
        +[] { std::abort(); }, true, false));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const std::vector<std::string> reports = files_in(folder());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(test_support::read_file(folder() + "/" + reports[0]).find("signal: 6 SIGABRT\n"),
              std::string::npos);
}

TEST_F(crash_handler, illegal_instructions_traps_and_refused_calls_are_reported_and_end_by_their_signal) {
    const struct {
        void (*body)();
        int signal;
        const char* line;
    } cases[] = {
        {+[] { __builtin_trap(); }, SIGILL, "signal: 4 SIGILL\n"},
        {+[] { raise(SIGTRAP); }, SIGTRAP, "signal: 5 SIGTRAP\n"},
        {+[] { raise(SIGSYS); }, SIGSYS, "signal: 31 SIGSYS\n"},
    };
    for (const auto& c : cases) {
        const int status = wait_bounded(crash_child(c.body, true, true));
        ASSERT_TRUE(WIFSIGNALED(status)) << c.line;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        const std::vector<std::string> reports = files_in(folder());
        ASSERT_EQ(reports.size(), 1u) << c.line;
        const std::string path = folder() + "/" + reports[0];
        EXPECT_NE(test_support::read_file(path).find(c.line), std::string::npos) << c.line;
        unlink(path.c_str());
    }
}

TEST_F(crash_handler, fault_on_another_thread_is_reported_once_with_that_thread) {
    const pid_t child = crash_child(
        +[] {
            std::thread worker([] { fault(); });
            worker.join();
        },
        true, false);
    const int status = wait_bounded(child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const std::vector<std::string> reports = files_in(folder());
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = test_support::read_file(folder() + "/" + reports[0]);
    EXPECT_NE(report.find("signal: 11 SIGSEGV\n"), std::string::npos) << report;
    EXPECT_EQ(report.find(", requesting " + std::to_string(child) + "\n"), std::string::npos) << report;
    EXPECT_EQ(reporter_arguments().size(), 4u);
}

// The memory running out where nothing catches it (out of functions that cannot throw) on several
// threads at once: one report, written without allocating, and the end by SIGABRT; the library's
// own handler would say "terminate called recursively" and end the process unreported.
TEST_F(crash_handler, exceptions_reaching_terminate_on_several_threads_are_reported_once) {
    const std::string err = dir_ / "stderr";
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        prepare_child();
        install_crash_handler("corvane", program());
        if (!set_crash_report_folder(folder(), true))
            _exit(91);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&ready]() noexcept {
                ready.fetch_add(1);
                while (ready.load() < 4) {
                }
                run_out_of_memory();
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        _exit(92);
    }
    const int status = wait_bounded(child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const std::vector<std::string> reports = files_in(folder());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(test_support::read_file(folder() + "/" + reports[0]).find("signal: 6 SIGABRT\n"),
              std::string::npos);
    EXPECT_EQ(test_support::read_file(err).find("terminate called"), std::string::npos)
        << test_support::read_file(err);
}

// With no stack left the handler can only run on a stack of the thread's own.
TEST_F(crash_handler, stack_overflow_on_a_worker_thread_writes_a_report) {
    const pid_t child = crash_child(
        +[] {
            auto worker = create_thread(
                +[](void*) -> uint32_t { return static_cast<uint32_t>(overflow(0)); }, nullptr);
            if (!worker.ok())
                _exit(93);
            thread_handle handle = worker.release_value();
            join_thread(handle);
        },
        true, false);
    const int status = wait_bounded(child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const std::vector<std::string> reports = files_in(folder());
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = test_support::read_file(folder() + "/" + reports[0]);
    EXPECT_NE(report.find("signal: 11 SIGSEGV\n"), std::string::npos) << report;
    EXPECT_EQ(reporter_arguments().size(), 4u);
}

TEST_F(crash_handler, crash_while_the_loader_holds_its_lock_still_ends_the_process) {
    // The writer cannot name the frames then; the crashed thread stops waiting for it.
    const int status = wait_bounded(crash_child(
        +[] { dlopen(test_support::test_binary("crash_in_constructor.so").c_str(), RTLD_NOW); }, true,
        false));
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(files_in(folder()).size(), 1u);
}

TEST_F(crash_handler, development_build_writes_the_report_but_starts_no_reporter) {
    const int status = wait_bounded(crash_child(
        +[] { fault(); }, true, true));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(files_in(folder()).size(), 1u);
    // A started reporter would be a child of the test now (or have left its record).
    int other = 0;
    EXPECT_EQ(waitpid(-1, &other, WNOHANG), -1);
    EXPECT_TRUE(reporter_arguments().empty());
}

TEST_F(crash_handler, before_the_folders_are_settled_the_report_goes_to_standard_error_only) {
    int error_pipe[2];
    ASSERT_EQ(pipe(error_pipe), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(error_pipe[1], STDERR_FILENO);
        prepare_child();
        setenv("CORVANE_ARGV_RECORD", record().c_str(), 1);
        install_crash_handler("corvane", program());
        fault();
    }
    close(error_pipe[1]);
    const int status = wait_bounded(child);
    std::string error;
    char buffer[4096];
    for (ssize_t n; (n = read(error_pipe[0], buffer, sizeof buffer)) > 0;)
        error.append(buffer, static_cast<size_t>(n));
    close(error_pipe[0]);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_NE(error.find("signal: 11 SIGSEGV\n"), std::string::npos) << error;
    EXPECT_EQ(access(folder().c_str(), F_OK), -1) << "no folder was made";
    EXPECT_TRUE(reporter_arguments().empty());
}

TEST_F(crash_handler, report_folder_is_refused_when_relative_or_a_link_and_made_private) {
    const pid_t child = fork();
    if (child == 0) {
        prepare_child();
        install_crash_handler("corvane", program());
        const std::string target = dir_ / "elsewhere";
        mkdir(target.c_str(), 0700);
        symlink(target.c_str(), folder().c_str());
        int failures = 0;
        failures += set_crash_report_folder(".", false) ? 1 : 0;
        failures += set_crash_report_folder("Crash", false) ? 1 : 0;
        failures += set_crash_report_folder(folder(), false) ? 1 : 0;
        failures += std::string(crash_report_path()).empty() ? 0 : 1;
        // A folder that is ours but open to others is made private.
        const std::string open_folder = dir_ / "Open";
        mkdir(open_folder.c_str(), 0777);
        chmod(open_folder.c_str(), 0777);
        failures += set_crash_report_folder(open_folder, false) ? 0 : 1;
        failures += mode_of(open_folder) == 0700 ? 0 : 1;
        failures += std::string(crash_report_path()).rfind(open_folder + "/", 0) == 0 ? 0 : 1;
        _exit(failures);
    }
    const int status = wait_bounded(child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The test is the crash-generation server: the child registers with it at installation and asks
// it for the dump when it crashes.
class crash_handler_with_server : public crash_handler {
protected:
    static constexpr const char* server_name = "crash-handler-test-server";

    void SetUp() override {
        crash_handler::SetUp();
        const std::string runtime = dir_ / "run";
        mkdir(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        result<ipc_listener> made = create_named(server_name);
        ASSERT_TRUE(made.ok());
        listener_ = made.release_value();
    }
    void TearDown() override {
        unsetenv("XDG_RUNTIME_DIR");
        crash_handler::TearDown();
    }

    // A child that registers, settles its report folder and faults.
    pid_t registered_crash_child() {
        const pid_t child = fork();
        if (child == 0) {
            prepare_child();
            setenv("CORVANE_ARGV_RECORD", record().c_str(), 1);
            install_crash_handler("corvane", program(), server_name);
            if (!set_crash_report_folder(folder(), false))
                _exit(91);
            fault();
        }
        return child;
    }

    // Bounded: the next whole message from the child.
    static std::optional<std::string> next_message_from(ipc_connection& connection) {
        inline_buffer buffer;
        for (int i = 0; i < 1000 && connection.is_open(); ++i) {
            if (optional<binary_input_stream> message = connection.receive(buffer))
                return std::string(message->cursor, message->end);
            pollfd wait{connection.fd(), POLLIN, 0};
            poll(&wait, 1, 10);
        }
        return std::nullopt;
    }

    // Takes the child's registration and answers it with response and the events' descriptors.
    // The child's request, or nothing when it never came.
    std::optional<crash_generation_message>
    serve_registration(const crash_generation_message& response,
                       const test_support::fake_crash_server_events& events) {
        ipc_connection connection;
        for (int i = 0; i < 1000 && !connection.is_open(); ++i) {
            result<ipc_connection> accepted = listener_.accept();
            if (accepted.ok() && accepted.value().is_open())
                connection = accepted.release_value();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        crash_generation_message request;
        const std::optional<std::string> bytes = next_message_from(connection);
        if (!bytes || !decode_crash_generation_message(*bytes, request))
            return std::nullopt;
        char out[crash_generation_message_size];
        encode_crash_generation_message(response, out);
        test_support::send_frame_with_descriptors(connection.fd(), std::string(out, sizeof out),
                                                  events.passed());
        next_message_from(connection); // the acknowledgement, or the close of a refusal
        return request;
    }

    static crash_generation_message accepting_response() {
        crash_generation_message m;
        m.tag = crash_generation_tag::registration_response;
        m.process_id = static_cast<uint32_t>(getpid());
        m.dump_request_handle = 1;
        m.dump_generated_handle = 2;
        m.server_alive_handle = 3;
        return m;
    }

    // Reads size bytes at address in the child, as a server dumping it would.
    static bool read_from(pid_t child, uint64_t address, void* out, size_t size) {
        iovec local{out, size};
        iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address)), size};
        return process_vm_readv(child, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
    }

    ipc_listener listener_;
};

TEST_F(crash_handler_with_server, a_registered_child_asks_the_server_for_the_dump_and_writes_none_itself) {
    const pid_t child = registered_crash_child();
    test_support::fake_crash_server_events events;
    const std::optional<crash_generation_message> request = serve_registration(accepting_response(), events);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->process_id, static_cast<uint32_t>(child));
    ASSERT_TRUE(events.wait_for_request());

    // What the server reads from the crashed child: the crashing thread and the signal's facts.
    uint32_t thread = 0;
    uint64_t pointers = 0;
    crash_facts facts;
    crash_assertion_record assertion;
    assertion.kind = static_cast<crash_assertion_kind>(99);
    ASSERT_TRUE(read_from(child, request->thread_id_address, &thread, sizeof thread));
    ASSERT_TRUE(read_from(child, request->exception_pointers_address, &pointers, sizeof pointers));
    ASSERT_NE(pointers, 0u);
    ASSERT_TRUE(read_from(child, pointers, &facts, sizeof facts));
    ASSERT_TRUE(read_from(child, request->assertion_address, &assertion, sizeof assertion));
    EXPECT_EQ(thread, static_cast<uint32_t>(child)) << "the main thread crashed";
    EXPECT_EQ(facts.signal, SIGSEGV);
    EXPECT_EQ(facts.requesting_thread, child);
    EXPECT_EQ(assertion.kind, crash_assertion_kind::none) << "no assertion: zeros";
    events.signal_generated();

    const int status = wait_bounded(child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_TRUE(files_in(folder()).empty()) << "the server wrote the dump";
    EXPECT_EQ(reporter_arguments().size(), 4u);
}

TEST_F(crash_handler_with_server, a_server_that_goes_away_still_lets_the_child_end_by_its_signal) {
    const pid_t child = registered_crash_child();
    test_support::fake_crash_server_events events;
    ASSERT_TRUE(serve_registration(accepting_response(), events));
    ASSERT_TRUE(events.wait_for_request());
    const auto asked = std::chrono::steady_clock::now();
    events.go_away();
    const int status = wait_bounded(child);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5)) << "not the time-out";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_TRUE(files_in(folder()).empty());
    // The reporter is told of the crash all the same.
    EXPECT_EQ(reporter_arguments().size(), 4u);
}

TEST_F(crash_handler_with_server, a_refused_registration_leaves_the_child_writing_its_own_report) {
    const pid_t child = registered_crash_child();
    test_support::fake_crash_server_events events;
    crash_generation_message response = accepting_response();
    response.server_alive_handle = 0;
    ASSERT_TRUE(serve_registration(response, events));
    const int status = wait_bounded(child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_FALSE(events.wait_for_request(0)) << "no dump was asked of the server";
    const std::vector<std::string> reports = files_in(folder());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(test_support::read_file(folder() + "/" + reports[0]).find("signal: 11 SIGSEGV\n"),
              std::string::npos);
}

} // namespace
