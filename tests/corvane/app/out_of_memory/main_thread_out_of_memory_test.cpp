// The memory running out on the main thread, where nothing catches it: in a child forked with the
// application's tabs open, the crash handler installed and the session saved, every allocation of
// the main thread fails from the next session save on. The process ends by SIGABRT with a crash
// report, the saved session is the one saved before, and a start from it brings the tabs back.
#include "core/json/json_reader.h"
#include "corvane/app/crash/crash_handler.h"
#include "corvane/app/out_of_memory/failing_allocation.h"
#include "corvane/app/session/session_files.h"
#include "corvane/app/support/application_fixture.h"
#include "corvane/app/support/child_process_waits.h"
#include "corvane/app_core/command_line/command_line.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using test_support::read_file;

// The sanitizers install handlers of their own; the child starts from the system's actions, as the
// program does, and writes no core file.
void prepare_child() {
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGTRAP, SIGSYS})
        std::signal(signal, SIG_DFL);
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

using test_support::files_in;
using test_support::wait_bounded;

value parse(const std::string& text) {
    json_parse_result parsed = parse_json(substring(text));
    return parsed ? std::move(parsed.document) : value();
}

class main_thread_out_of_memory : public application_test {
protected:
    void SetUp() override {
        state_directory = state.path();
        application_test::SetUp();
    }
    std::string file(const char* suffix) const { return session_file_path(state.path(), suffix); }

    // The repository paths of every window's tabs, windows separated by '|'.
    std::string shown() {
        std::string text;
        for (window* w : app->windows()) {
            if (!text.empty())
                text += "|";
            root_control* root = root_of(w);
            for (size_t i = 0; i < root->tabs().size(); ++i)
                text += (i ? "," : "") + tab_repository_path(*root->tabs()[i]);
        }
        return text;
    }

    test_support::temp_dir state;
    test_support::temp_dir crash;
};

TEST_F(main_thread_out_of_memory,
       a_failed_allocation_outside_any_work_reports_the_crash_and_keeps_the_session) {
    auto a = make_repository();
    auto b = make_repository();
    app->open_window({}, {}, value(), value());
    app->open_repository(a->path(), true);
    app->open_repository(b->path(), true);
    ASSERT_TRUE(test_support::pump_until([&] {
        for (window* w : app->windows()) {
            for (const SP<repo_client_control>& tab : root_of(w)->tabs()) {
                if (!tab->model().is_ready())
                    return false;
            }
        }
        return true;
    }));
    const std::string tabs = a->path() + "," + b->path();
    ASSERT_EQ(shown(), tabs);
    app->save_session();
    const std::string saved = read_file(file(session_file_suffix));
    ASSERT_NE(saved.find(b->path()), std::string::npos);

    const std::string reports = crash.path() + "/Crash";
    const std::string err = crash.path() + "/stderr";
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        prepare_child();
        install_crash_handler("corvane", crash.path() + "/corvane");
        if (!set_crash_report_folder(reports, true))
            _exit(91);
        // Only this thread runs out: the crash handler's writer has the memory it needs.
        pthread_setname_np(pthread_self(), "starved_main");
        test_support::fail_allocations("starved_main", 1);
        // The program's main loop, where a session save runs from a timer: nothing catches there.
        [&]() noexcept { app->save_session(); }();
        _exit(92);
    }
    const int status = wait_bounded(child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status) << ": " << read_file(err);
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const std::vector<std::string> written = files_in(reports);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_NE(read_file(reports + "/" + written[0]).find("signal: 6 SIGABRT\n"), std::string::npos);
    EXPECT_EQ(read_file(err).find("terminate called"), std::string::npos) << read_file(err);

    // The session on disk is the one saved before, whole, and a new start opens its tabs again
    // (read first: closing this application's windows saves again).
    const std::string left = read_file(file(session_file_suffix));
    EXPECT_EQ(left, saved);
    TearDown();
    SetUp();
    app->restore_session(value(), parse(left), command_line{});
    EXPECT_EQ(shown(), tabs);
}

} // namespace
