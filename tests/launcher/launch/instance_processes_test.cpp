// corvcmd and the real corvane together, headless: the first corvane takes the pipe and answers
// what later starts forward, safe mode keeps a pipe of its own, and a killed instance leaves no
// name behind that would shut out the next one.
#include "launcher/support/launcher_fixture.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

namespace {

class launcher_with_program : public launcher {
protected:
    void SetUp() override {
        launcher::SetUp();
        install_program();
    }

    // Starts a primary instance and waits until its pipe answers.
    std::unique_ptr<running_program> start_primary(const std::vector<std::string>& arguments,
                                                   const std::string& name) {
        std::unique_ptr<running_program> primary = start_program(arguments);
        EXPECT_TRUE(primary->started());
        EXPECT_TRUE(eventually([&] { return pipe_listens(name); })) << "no pipe; it printed:\n"
                                                                    << primary->output();
        return primary;
    }

    std::string safe_name() const { return single_instance_name_for(root_ + "/config/Corvane (Safe Mode)"); }
};

TEST_F(launcher_with_program, the_primary_carries_out_what_corvcmd_and_a_second_start_forward) {
    test_support::git_repository repository;
    const std::string path = real(repository.path());
    std::unique_ptr<running_program> primary = start_primary({"--debug"}, name_);

    const test_support::command_output forwarded = run({path});
    EXPECT_EQ(forwarded.exit_code, 0) << forwarded.err;
    const test_support::command_output second = run_program(program_path(), {"-b", path + "/"});
    EXPECT_EQ(second.exit_code, 0) << second.err;

    EXPECT_EQ(primary->stop(), 0);
    const std::string line = "command line: open \"" + path + "\"; flags:";
    const size_t first = primary->output().find(line + "\n");
    EXPECT_NE(first, std::string::npos) << primary->output();
    EXPECT_NE(primary->output().find(line + " background\n", first), std::string::npos) << primary->output();
}

TEST_F(launcher_with_program, safe_mode_runs_beside_the_normal_instance_with_its_own_pipe) {
    EXPECT_NE(safe_name(), name_);
    std::unique_ptr<running_program> normal = start_primary({"--debug"}, name_);
    // A second start in safe mode does not forward: it becomes the safe-mode instance.
    std::unique_ptr<running_program> safe = start_primary({"--safe-mode"}, safe_name());
    EXPECT_TRUE(pipe_listens(name_));

    // corvcmd always looks for the normal instance, also when asked for safe mode.
    const test_support::command_output forwarded = run({"--safe-mode"});
    EXPECT_EQ(forwarded.exit_code, 0) << forwarded.err;
    EXPECT_EQ(safe->stop(), 0);
    EXPECT_EQ(normal->stop(), 0);
    EXPECT_NE(normal->output().find("command line: flags: safe_mode\n"), std::string::npos)
        << normal->output();
}

TEST_F(launcher_with_program, a_killed_instance_leaves_no_name_behind) {
    test_support::git_repository repository;
    const std::string path = real(repository.path());
    std::unique_ptr<running_program> killed = start_primary({}, name_);
    killed->stop(SIGKILL);
    EXPECT_EQ(access(ipc_socket_path(substring(name_)).c_str(), F_OK), 0)
        << "expected the dead socket to stay";
    EXPECT_FALSE(pipe_listens(name_));

    // The next start takes the name over at once and serves it.
    std::unique_ptr<running_program> next = start_primary({"--debug"}, name_);
    const test_support::command_output forwarded = run({path});
    EXPECT_EQ(forwarded.exit_code, 0) << forwarded.err;
    EXPECT_EQ(next->stop(), 0);
    EXPECT_NE(next->output().find("command line: open \"" + path + "\"; flags:"), std::string::npos)
        << next->output();
}

TEST_F(launcher_with_program, without_an_instance_corvcmd_starts_the_program_and_returns_at_once) {
    test_support::git_repository repository;
    const test_support::command_output output = run({repository.path()});
    EXPECT_EQ(output.exit_code, 0) << output.err;
    // The program it started becomes the instance and answers the next one.
    ASSERT_TRUE(eventually([&] { return pipe_listens(name_); }));
    const test_support::command_output second = run({repository.path()});
    EXPECT_EQ(second.exit_code, 0) << second.err;

    // It runs in a session of its own: end it through the pipe's owner.
    result<ipc_connection> connection = connect_to_named(substring(name_));
    ASSERT_TRUE(connection.ok());
    pid_t instance = 0;
    ASSERT_TRUE(connection.value().client_process_id(instance));
    connection.value().close();
    ASSERT_EQ(kill(instance, SIGTERM), 0);
    EXPECT_TRUE(eventually([&] { return !pipe_listens(name_); }));
}

} // namespace
