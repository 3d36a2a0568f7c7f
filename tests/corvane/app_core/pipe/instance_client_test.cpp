// Forwarding a command line: the pipe's name, and what the caller exits with for each answer the
// instance gives or fails to give.
#include "corvane/app_core/pipe/instance_client.h"

#include "corvane/app_core/pipe/command_line_codec.h"
#include "support/fake_instance.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using test_support::exit_code_reply;
using test_support::fake_instance;

// Checks what send_command_line returns and prints when it talks to a fake instance over a named
// connection, and when it has no connection. SetUp points XDG_RUNTIME_DIR at a temporary folder
// before a test body creates its fake_instance, so both ends of the connection meet in that
// folder. A test that expects a connection has to construct the fake first, because forward
// connects to the name at once. The instance's name is computed while the fixture is constructed,
// before the variable is set.
class instance_client : public testing::Test {
protected:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

    // Connects to the fake instance and forwards the line; the exit code and what went to stderr.
    std::pair<int, std::string> forward(const command_line& line) {
        instance_connection connection;
        result<ipc_connection> connected = connect_to_named(substring(name_));
        EXPECT_TRUE(connected.ok());
        // After a failed connect the default connection still goes to send_command_line, which
        // returns 0 for it, so the failure recorded above is what tells the two cases apart.
        if (connected.ok()) {
            connection.connected = true;
            connection.connection = connected.release_value();
        }
        // Capturing starts after the connect, so the text belongs to send_command_line alone.
        testing::internal::CaptureStderr();
        const int code = send_command_line(connection, line);
        return {code, testing::internal::GetCapturedStderr()};
    }

    test_support::temp_dir runtime_;
    std::string name_ = single_instance_name_for("/home/someone/.config/Corvane");
};

TEST_F(instance_client, the_name_follows_the_data_folder) {
    // MD5 of "/home/someone/.config/Corvane", as md5sum gives it.
    EXPECT_EQ(name_, "Corvane.f4aa1ada461057b84c1618a349b7e7d0");
    // Another data folder needs another name, or two folders' instances would answer to the same
    // one.
    EXPECT_NE(single_instance_name_for("/home/someone/.config/Corvane (Safe Mode)"), name_);
}

TEST_F(instance_client, the_instance_gets_the_message_and_its_reply_is_the_exit_code) {
    command_line line;
    line.new_window = 1;
    // 7 can only come from the reply: the client itself returns 0 or 1 in the cases tested below.
    fake_instance instance(name_, exit_code_reply(7));
    ASSERT_TRUE(instance.listening());
    const auto [code, errors] = forward(line);
    EXPECT_EQ(code, 7);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(instance.message(), write_command_line(line));
}

TEST_F(instance_client, short_missing_and_failed_replies) {
    {
        // The explicit length keeps the two zero bytes, at which a plain string literal would end.
        // A reply of three bytes gives 0 and no message, not the 7 in its first byte.
        fake_instance instance(name_, std::string("\x07\x00\x00", 3));
        EXPECT_EQ(forward(command_line{}), std::make_pair(0, std::string()));
    }
    {
        // The block above has ended, so its fake is gone before this one takes the same name.
        fake_instance instance(name_, std::nullopt);
        EXPECT_EQ(forward(command_line{}),
                  std::make_pair(1, std::string("Failed to receive exit code from application\n")));
    }
}

TEST_F(instance_client, without_an_instance_only_a_time_out_fails) {
    // Neither connected nor timed out: nothing is sent and the result is 0.
    instance_connection nobody;
    EXPECT_EQ(send_command_line(nobody, command_line{}), 0);

    instance_connection late;
    late.timed_out = true;
    late.last_error = error("Connection refused");
    testing::internal::CaptureStderr();
    EXPECT_EQ(send_command_line(late, command_line{}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Timeout waiting for detached instance to start: Connection refused\n");
}

} // namespace
