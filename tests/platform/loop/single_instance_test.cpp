// The instance pipe served from the main loop: connections reach the application, messages reach
// their handlers, replies reach the client.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/system/ipc.h"
#include "core/text/inline_buffer.h"
#include "platform/loop/single_instance.h"
#include "platform/px_ipc.h"
#include "platform/px_timeouts.h"
#include "platform/support/platform_test_support.h"

namespace {

// Answers every message with its length, as a 4-byte little-endian number.
class echo_length : public px_ipc_handler {
public:
    explicit echo_length(px_ipc_connection* connection, std::vector<std::string>& received)
        : connection_(connection), received_(received) {}
    void on_message(substring bytes) override {
        received_.push_back(bytes.to_string());
        connection_->allow_foreground();
        const uint32_t length = uint32_t(bytes.size());
        const char reply[4] = {char(length), char(length >> 8), char(length >> 16), char(length >> 24)};
        connection_->reply(substring(reply, 4));
    }

private:
    px_ipc_connection* connection_;
    std::vector<std::string>& received_;
};

class application : public px_application_event_handler {
public:
    bool may_end_session() override { return true; }
    void quit_request(std::function<void(bool)> reply) override { reply(true); }
    void new_connection(px_ipc_connection* connection) override {
        ++connections;
        connection->set_handler(new echo_length(connection, received));
    }
    int connections = 0;
    std::vector<std::string> received;
};

std::string pipe_name(const char* what) {
    return std::string("platform-test-") + what + "-" + std::to_string(getpid());
}

// Connects, sends one message and waits for the reply on a thread of its own.
class client {
public:
    client(const std::string& name, std::string message) {
        thread_ = std::thread([this, name, message = std::move(message)] {
            result<ipc_connection> connected = connect_to_named(substring(name));
            if (!connected.ok())
                return;
            ipc_connection connection = connected.release_value();
            if (!connection.send(substring(message)))
                return;
            inline_buffer buffer;
            optional<binary_input_stream> reply = connection.receive(buffer);
            if (reply && reply->remaining() == 4) {
                uint32_t code = 0;
                reply->read_u32(code);
                reply_ = int(code);
            }
            done_ = true;
        });
    }
    ~client() { thread_.join(); }
    bool done() const { return done_; }
    int reply() const { return reply_; }

private:
    std::thread thread_;
    std::atomic<bool> done_{false};
    std::atomic<int> reply_{-1};
};

template <class Condition>
bool pump_loop_until(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        px_pump_message_loop(20);
    }
    return true;
}

class single_instance : public headless_platform {};

TEST_F(single_instance, a_message_reaches_the_application_and_the_reply_the_client) {
    application app;
    px_set_application_event_handler(&app);
    const std::string name = pipe_name("reply");
    ASSERT_TRUE(px_create_single_instance_pipe(name.c_str()));
    {
        client sender(name, "open /some/repository");
        ASSERT_TRUE(pump_loop_until([&] { return sender.done(); }));
        EXPECT_EQ(sender.reply(), 21);
    }
    EXPECT_EQ(app.connections, 1);
    EXPECT_EQ(app.received, std::vector<std::string>{"open /some/repository"});
    px_set_application_event_handler(nullptr);
}

TEST_F(single_instance, a_connection_made_before_the_application_is_handed_over) {
    const std::string name = pipe_name("early");
    ASSERT_TRUE(px_create_single_instance_pipe(name.c_str()));
    application app;
    client sender(name, "early");
    // Accepted, but neither read nor answered without an application.
    ASSERT_TRUE(pump_loop_until([] { return single_instance_connection_count() == 1; }));
    px_pump_message_loop(0);
    EXPECT_FALSE(sender.done());
    px_set_application_event_handler(&app);
    EXPECT_EQ(app.connections, 1);
    ASSERT_TRUE(pump_loop_until([&] { return sender.done(); }));
    EXPECT_EQ(sender.reply(), 5);
    px_set_application_event_handler(nullptr);
}

TEST_F(single_instance, clients_that_never_read_their_replies_are_dropped_without_holding_up_others) {
    application app;
    px_set_application_event_handler(&app);
    const std::string name = pipe_name("deaf");
    ASSERT_TRUE(px_create_single_instance_pipe(name.c_str()));
    // Each floods the pipe with messages and reads no reply: their replies soon fill the socket.
    // The flooding runs on threads of their own, since this thread is the loop that reads.
    std::atomic<bool> release{false};
    std::vector<std::thread> deaf;
    for (int i = 0; i < 8; ++i) {
        deaf.emplace_back([&name, &release] {
            result<ipc_connection> connected = connect_to_named(substring(name));
            if (!connected.ok())
                return;
            ipc_connection connection = connected.release_value();
            for (int m = 0; m < 2000 && connection.send(substring("x", 1)); ++m) {
            }
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    }
    // Counted as they arrive: the first may already be dropped before the last one connects.
    ASSERT_TRUE(pump_loop_until([&] { return app.connections == 8; }));
    // Waiting for room in each would hold the loop for seconds per client; dropped at once, they
    // leave it free for a client that reads.
    const bool all_dropped = pump_loop_until([] { return single_instance_connection_count() == 0; });
    release = true;
    if (!all_dropped) // a flooding thread may wait for room: closing the pipe ends its send
        single_instance_close();
    for (std::thread& thread : deaf)
        thread.join();
    ASSERT_TRUE(all_dropped);
    client sender(name, "after");
    ASSERT_TRUE(pump_loop_until([&] { return sender.done(); }));
    EXPECT_EQ(sender.reply(), 5);
    px_set_application_event_handler(nullptr);
}

// A handler that runs a nested loop (as a modal box does) until its client has gone, and then
// replies, while other clients are served from inside that loop.
class waits_for_its_client : public px_ipc_handler {
public:
    waits_for_its_client(px_ipc_connection* connection, std::function<bool()> gone,
                         std::atomic<int>& nested_waits)
        : connection_(connection), gone_(std::move(gone)), nested_waits_(nested_waits) {}
    void on_message(substring bytes) override {
        if (bytes.to_string() != "wait") {
            connection_->reply(substring("\x01\x00\x00\x00", 4));
            return;
        }
        ++nested_waits_;
        px_run_nested_loop(gone_);
        connection_->reply(substring("\x02\x00\x00\x00", 4));
    }

private:
    px_ipc_connection* connection_;
    std::function<bool()> gone_;
    std::atomic<int>& nested_waits_;
};

TEST_F(single_instance, a_handler_in_a_nested_loop_outlives_its_client_and_others_are_served_meanwhile) {
    const std::string name = pipe_name("nested");
    std::atomic<int> nested_waits{0};
    std::atomic<bool> waiting_client_gone{false};
    std::atomic<int> others_answered{0};
    class nesting_application : public application {
    public:
        std::function<px_ipc_handler*(px_ipc_connection*)> make;
        void new_connection(px_ipc_connection* connection) override {
            ++connections;
            connection->set_handler(make(connection));
        }
    } app;
    // Every wait below ends by this deadline, so a client that cannot connect on a loaded machine
    // fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto past_deadline = [deadline] { return std::chrono::steady_clock::now() > deadline; };
    app.make = [&](px_ipc_connection* connection) {
        return new waits_for_its_client(
            connection, [&] { return (waiting_client_gone && others_answered == 2) || past_deadline(); },
            nested_waits);
    };
    px_set_application_event_handler(&app);
    ASSERT_TRUE(px_create_single_instance_pipe(name.c_str()));

    auto until_nested = [&] {
        while (nested_waits == 0 && !past_deadline())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    std::vector<std::thread> clients;
    // The caller that is ended while it waits (Ctrl+C): it sends, then goes without the reply.
    clients.emplace_back([&] {
        result<ipc_connection> connected = connect_to_named(substring(name));
        if (connected.ok()) {
            ipc_connection connection = connected.release_value();
            if (connection.send(substring("wait")))
                until_nested();
        }
        waiting_client_gone = true;
        // The main loop sleeps until something arrives: wake it to look at the flag.
        px_set_timeout([] {}, 0);
    });
    // Two more callers while the handler's loop runs: they are answered from inside it.
    for (int i = 0; i < 2; ++i) {
        clients.emplace_back([&] {
            until_nested();
            result<ipc_connection> connected = connect_to_named(substring(name));
            if (!connected.ok())
                return;
            ipc_connection connection = connected.release_value();
            inline_buffer buffer;
            if (connection.send(substring("other")) && connection.receive(buffer))
                ++others_answered;
            px_set_timeout([] {}, 0);
        });
    }
    const bool ended = pump_loop_until([&] { return waiting_client_gone && others_answered == 2; });
    for (std::thread& thread : clients)
        thread.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(nested_waits, 1);
    EXPECT_TRUE(pump_loop_until([] { return single_instance_connection_count() == 0; }))
        << "a connection stays after its client went";
    px_set_application_event_handler(nullptr);
}

TEST_F(single_instance, a_second_server_of_the_same_name_is_refused) {
    const std::string name = pipe_name("twice");
    ASSERT_TRUE(px_create_single_instance_pipe(name.c_str()));
    log_capture log;
    result<ipc_listener> second = create_named(substring(name));
    EXPECT_FALSE(second.ok());
    EXPECT_FALSE(px_create_single_instance_pipe("bad/name"));
    bool logged = false;
    for (const std::string& line : log.lines())
        logged |= line.rfind("Failed to create single instance named pipe: ", 0) == 0;
    EXPECT_TRUE(logged);
}

} // namespace
