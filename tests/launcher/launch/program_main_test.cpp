// corvcmd as a process, in a home of its own with a stand-in corvane beside it: what it forwards to
// a running instance, how it starts the program when none runs, and how it fails.
#include "launcher/launch/program_main.h"

#include "core/codec/byte_stream.h"
#include "corvane/app_core/pipe/command_line_codec.h"
#include "corvane/app_core/pipe/instance_client.h"
#include "launcher/support/launcher_fixture.h"
#include "support/fake_instance.h"
#include "support/git_fixture.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

class launcher_with_stand_in : public launcher {
protected:
    void SetUp() override {
        launcher::SetUp();
        install_stand_in();
    }
};

using test_support::command_output;
using test_support::exit_code_reply;
using test_support::fake_instance;

TEST_F(launcher_with_stand_in, a_running_instance_gets_the_command_line_and_its_answer_is_the_exit_code) {
    test_support::git_repository repository;
    const std::string path = real(repository.path());
    fake_instance instance(name_, exit_code_reply(7));
    ASSERT_TRUE(instance.listening());
    // The added slash must not reach the instance: the expected bytes hold the path, and its
    // length, without it.
    const command_output output = run({path + "/"});
    EXPECT_EQ(output.exit_code, 7) << output.err;
    // The explicit 12 is needed because the literal holds zero bytes, and a plain C string would
    // end at the first. A path of 20 bytes makes a message of 12 + 4 + 20 + 8 = 44 bytes.
    const std::string golden = std::string("\x18\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00", 12) +
                               little_endian(static_cast<uint32_t>(path.size())) + path +
                               std::string(8, '\0');
    EXPECT_EQ(instance.message(), golden);
    EXPECT_EQ(access(record_path().c_str(), F_OK), -1) << "nothing is started while an instance runs";
}

TEST_F(launcher_with_stand_in, launch_or_new_window_asks_a_running_instance_for_a_window) {
    fake_instance instance(name_, exit_code_reply(0));
    const command_output output = run({"--launch-or-new-window"});
    EXPECT_EQ(output.exit_code, 0) << output.err;
    // Without a path the message is 16 bytes long. Its last eight bytes, all zero in the test with
    // a path, carry a 1 in the third.
    EXPECT_EQ(instance.message(),
              std::string("\x18\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00", 16));
}

TEST_F(launcher_with_stand_in, without_an_instance_the_program_is_started_with_the_same_arguments) {
    test_support::git_repository repository;
    const command_output output = run({"-n", repository.path()});
    EXPECT_EQ(output.exit_code, 0) << output.err;
    EXPECT_EQ(started_with(), (std::vector<std::string>{launcher_path(), "-n", repository.path()}));
}

TEST_F(launcher_with_stand_in, a_waiting_start_forwards_once_the_new_instance_listens) {
    std::optional<std::string> message;
    // The instance needs a thread of its own: run() blocks until the launcher ends, and the
    // launcher ends only after an instance has answered or its wait has run out.
    std::thread instance_side([&] {
        // The stand-in was started; play the instance it would have become.
        if (started_with().size() < 2)
            return;
        fake_instance instance(name_, exit_code_reply(1));
        message = instance.message();
    });
    const command_output output = run({"mergetool", "left", "right"});
    // The thread writes message, so it must have ended before message is read below.
    instance_side.join();
    EXPECT_EQ(output.exit_code, 1) << output.err;
    // The mergetool words are absent here: they travel over the pipe, and the started program is
    // only told to wait for them.
    EXPECT_EQ(started_with(), (std::vector<std::string>{launcher_path(), "--waitforipc"}));
    ASSERT_TRUE(message);
    binary_input_stream in(message->data(), message->data() + message->size());
    command_line forwarded;
    ASSERT_TRUE(read_command_line(in, forwarded));
    ASSERT_EQ(forwarded.actions.size(), 1u);
    // The relative "left" comes out absolute, resolved against the work folder that run_program()
    // starts the launcher in.
    EXPECT_EQ(forwarded.actions[0].left, root_ + "/work/left");
    EXPECT_EQ(forwarded.wait, 1);
}

TEST_F(launcher_with_stand_in, a_waiting_start_gives_up_when_no_pipe_appears) {
    const command_output output = run({"--safe-mode", "-b", "--waitforipc"});
    EXPECT_EQ(output.exit_code, 1);
    EXPECT_EQ(output.err.rfind("Timeout waiting for detached instance to start: ", 0), 0u) << output.err;
    EXPECT_EQ(started_with(),
              (std::vector<std::string>{launcher_path(), "--safe-mode", "-b", "--waitforipc"}));
}

TEST_F(launcher_with_stand_in, help_version_and_a_bad_path) {
    std::ifstream file(CORVANE_SOURCE_DIR "/tests/corvane/app_core/command_line/usage.txt");
    std::stringstream usage;
    usage << file.rdbuf();
    // With both flags given help wins, although --version comes first: the output is the usage
    // text alone.
    const command_output help = run({"--version", "--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out, usage.str());

    const command_output version = run({"-v"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "Corvane Build 2079\n");

    const command_output bad = run({root_ + "/nowhere"});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_EQ(bad.out, "Unable to find a git repository at " + root_ + "/nowhere\n");
    EXPECT_EQ(access(record_path().c_str(), F_OK), -1);
}

// The running program's window says so too, as File > Open would: it is asked to open the folder.
TEST_F(launcher_with_stand_in, a_bad_path_reaches_the_running_instance_to_be_refused_there) {
    fake_instance instance(name_, exit_code_reply(1));
    ASSERT_TRUE(instance.listening());
    const command_output bad = run({root_ + "/work"});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_EQ(bad.out, "Unable to find a git repository at " + root_ + "/work\n");
    const std::optional<std::string> message = instance.message();
    ASSERT_TRUE(message);
    binary_input_stream in(message->data(), message->data() + message->size());
    command_line forwarded;
    ASSERT_TRUE(read_command_line(in, forwarded));
    ASSERT_EQ(forwarded.actions.size(), 1u);
    EXPECT_EQ(forwarded.actions[0].kind, command_line_action_kind::open);
    EXPECT_EQ(forwarded.actions[0].repository, root_ + "/work");
    EXPECT_EQ(access(record_path().c_str(), F_OK), -1) << "nothing is started";
}

TEST_F(launcher_with_stand_in, another_user_never_reaches_the_instance) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the launcher as another user";
    // Let nobody run the programs and read the folders; the instance's own folder stays private.
    for (const std::string& path :
         {folder_.path(), root_, root_ + "/bin", root_ + "/config", root_ + "/work"})
        chmod(path.c_str(), 0777);
    std::filesystem::create_directory(root_ + "/config/Corvane");
    chmod((root_ + "/config/Corvane").c_str(), 0777);
    fake_instance instance(name_, exit_code_reply(7), 2000);
    ASSERT_TRUE(instance.listening());
    // The prefix precedes "timeout", so the whole chain runs as nobody. The environment still
    // names the same folders, but the run folder keeps its mode 0700, which shuts nobody out.
    const command_output output =
        run({"--new-window"}, {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    EXPECT_FALSE(instance.message()) << "a command line of another user reached the instance";
    // To the other user no instance runs: it starts a program of its own.
    EXPECT_EQ(output.exit_code, 0) << output.err;
    EXPECT_EQ(started_with(), (std::vector<std::string>{launcher_path(), "--new-window"}));
}

TEST(detached_start, only_the_flags_the_started_program_needs) {
    command_line line;
    line.argv0 = "/opt/corvane/corvcmd";
    line.new_window = line.debug = line.wait = 1;
    EXPECT_EQ(detached_start_arguments(line),
              (std::vector<std::string>{"/opt/corvane/corvcmd", "--waitforipc"}));
    // The fields set before stay set, and the comparison also fixes the order of the flags.
    line.safe_mode = line.background = 1;
    EXPECT_EQ(detached_start_arguments(line),
              (std::vector<std::string>{"/opt/corvane/corvcmd", "--safe-mode", "-b", "--waitforipc"}));
}

} // namespace
