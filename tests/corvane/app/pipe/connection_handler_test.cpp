// The running instance's side of the pipe, served by the headless main loop: a forwarded command
// line is logged on one line and answered 0, and a message it cannot read ends the connection.
#include "corvane/app/pipe/connection_handler.h"

#include "core/memory/ref_counted.h"
#include "core/system/ipc.h"
#include "core/text/inline_buffer.h"
#include "corvane/app_core/pipe/command_line_codec.h"
#include "corvane/app_core/pipe/instance_client.h"
#include "platform/px_ipc.h"
#include "platform/px_platform.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <thread>

namespace {

// Gives every connection a handler that logs what it is sent and answers 0.
class logging_application final : public px_application_event_handler {
public:
    // Both session questions are agreed to at once. quit_request answers inside the call, so a
    // quit asked for during a test would not wait on a reply that has to come later.
    bool may_end_session() override { return true; }
    void quit_request(std::function<void(bool)> reply) override { reply(true); }
    void new_connection(px_ipc_connection* connection) override {
        // The callback's return value is the exit code sent back to the client, so the 0 here is
        // the 0 that exchange() reads. The local SP gives up its reference when the function
        // returns, so nothing in this class keeps the handler alive.
        SP<connection_handler> handler =
            make_sp<connection_handler>(connection, [](const command_line& line, connection_handler&) {
                log_forwarded_command_line(line);
                return 0;
            });
        connection->set_handler(handler.get());
    }
};

class instance_server : public testing::Test {
protected:
    void SetUp() override {
        // Both variables are set before px_init and before the pipe is created, so whatever reads
        // them there finds the temporary directory and the headless platform.
        setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
        setenv("CORVANE_PLATFORM", "headless", 1);
        ASSERT_TRUE(px_init("Corvane", "com.corvane"));
        px_set_application_event_handler(&application_);
        ASSERT_TRUE(px_create_single_instance_pipe(name_.c_str()));
    }
    void TearDown() override {
        // The handler is detached before the shutdown, so no event reaches application_ while the
        // platform is taken down. The member itself outlives TearDown.
        px_set_application_event_handler(nullptr);
        px_shutdown();
        unsetenv("XDG_RUNTIME_DIR");
    }

    // Sends the payload from a thread of its own while the loop serves the pipe; the client's exit
    // code and what it reported.
    std::pair<int, std::string> exchange(const std::string& payload) {
        // The loop below polls this flag from the test's thread, hence the atomic. code and
        // failure are plain variables: the client thread writes them and the test reads them after
        // join().
        std::atomic<bool> done{false};
        // -1 means that no exit code came back. A failed connection leaves failure empty, so it
        // shows as {-1, ""}, apart from {-1, "closed"}.
        int code = -1;
        std::string failure;
        std::thread client([&] {
            result<ipc_connection> connected = connect_to_named(substring(name_));
            if (connected.ok()) {
                ipc_connection connection = connected.release_value();
                // poll also wakes when the other end hangs up, so a connection ended by the server
                // reaches receive() and gives "closed", while silence for 5 s gives "still
                // waiting".
                pollfd answer{connection.fd(), POLLIN, 0};
                if (!connection.send(substring(payload))) {
                    failure = "not sent";
                } else if (poll(&answer, 1, 5000) != 1) {
                    failure = "still waiting";
                } else {
                    inline_buffer buffer;
                    const optional<binary_input_stream> reply = connection.receive(buffer);
                    if (reply)
                        code = static_cast<int>(read_exit_code(substring(reply->begin, reply->end)));
                    else
                        failure = "closed";
                }
            }
            done = true;
        });
        // The loop's limit of 10 s is longer than the client's 5 s wait for an answer, so the pipe
        // is still served while the client waits. Pumping in slices of 20 ms lets done be seen
        // soon after it is set.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < deadline)
            px_pump_message_loop(20);
        client.join();
        return {code, failure};
    }

    test_support::temp_dir runtime_;
    std::string name_ = single_instance_name_for("/data/Corvane");
    logging_application application_;
};

TEST_F(instance_server, a_forwarded_command_line_is_logged_and_answered_zero) {
    command_line line;
    command_line_action open;
    // kind is left at its default, which the log below prints as "open".
    open.repository = "/work/repo";
    line.actions.push_back(open);
    command_line_action blame;
    blame.kind = command_line_action_kind::blame;
    blame.repository = "/work/repo";
    blame.text = "a.txt";
    // The line number is logged bare after the quoted texts, as 12, while the open action shows
    // neither a text nor a number.
    blame.line = 12;
    line.actions.push_back(blame);
    line.new_window = 1;
    line.wait = 1;

    test_support::log_capture log;
    EXPECT_EQ(exchange(write_command_line(line)), std::make_pair(0, std::string()));
    EXPECT_TRUE(log.contains("command line: open \"/work/repo\"; blame \"/work/repo\" \"a.txt\" 12; flags: "
                             "new_window wait"));
}

TEST(forwarded_command_line, stays_on_one_line_whatever_its_texts_hold) {
    command_line line;
    command_line_action command;
    command.kind = command_line_action_kind::command;
    command.repository = "/r\"q\\";
    command.text = "go\nERROR: forged\t\x01";
    line.actions.push_back(command);
    EXPECT_EQ(describe_command_line(line),
              "command line: command \"/r\\\"q\\\\\" \"go\\nERROR: forged\\t\\u0001\"; flags:");
}

TEST_F(instance_server, an_unreadable_message_ends_the_connection_unanswered) {
    test_support::log_capture log;
    // The length is given because a string built from the bare literal would stop at the first
    // zero byte and send a single byte instead of eight.
    EXPECT_EQ(exchange(std::string("\x19\x00\x00\x00\x00\x00\x00\x00", 8)),
              std::make_pair(-1, std::string("closed")));
    EXPECT_TRUE(log.contains("ERROR: invalid command line"));
    // The callback is what logs a command line, so a count of 0 shows that it was not run for this
    // message.
    EXPECT_EQ(log.count_starting_with("command line:"), 0);
}

} // namespace
