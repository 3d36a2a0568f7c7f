// The crash-generation messages byte for byte, and registration against a fake server over the
// instance pipe: what the client sends, which responses it keeps and that it acknowledges them.
#include "corvane/app/crash/crash_generation.h"

#include "core/memory/inline_buffer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

const char* const server_name = "crash-generation-test";

std::string bytes_of(const crash_generation_message& message) {
    char out[crash_generation_message_size];
    encode_crash_generation_message(message, out);
    return std::string(out, sizeof out);
}

std::string hex(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        text += "0123456789abcdef"[c >> 4];
        text += "0123456789abcdef"[c & 15];
    }
    return text;
}

TEST(crash_generation_message, fields_sit_at_their_offsets_little_endian) {
    crash_generation_message m;
    m.tag = 1;
    m.process_id = 0x01020304;
    m.dump_type = 5;
    m.thread_id_address = 0x1112131415161718;
    m.exception_pointers_address = 0x21;
    m.assertion_address = 0x31;
    m.custom_info_address = 0x41;
    m.custom_info_count = 0x51;
    m.dump_request_handle = 0x61;
    m.dump_generated_handle = 0x71;
    m.server_alive_handle = 0x81;
    const std::string bytes = bytes_of(m);
    EXPECT_EQ(hex(bytes), "01000000"
                          "04030201"
                          "05000000"
                          "00000000"
                          "1817161514131211"
                          "2100000000000000"
                          "3100000000000000"
                          "4100000000000000"
                          "5100000000000000"
                          "6100000000000000"
                          "7100000000000000"
                          "8100000000000000");
    crash_generation_message back;
    ASSERT_TRUE(decode_crash_generation_message(bytes, back));
    EXPECT_EQ(bytes_of(back), bytes);
    EXPECT_FALSE(decode_crash_generation_message(substring(bytes.data(), 79), back));
    EXPECT_FALSE(decode_crash_generation_message(bytes + "x", back));
}

// Runs a fake crash-generation server for one client: takes the request, sends the response and
// keeps what came back after it.
class fake_server {
public:
    explicit fake_server(std::string response) : response_(std::move(response)) {
        result<ipc_listener> made = create_named(server_name);
        EXPECT_TRUE(made.ok());
        listener_ = made.release_value();
        thread_ = std::thread([this] { serve(); });
    }
    ~fake_server() { finish(); }

    // Waits for the exchange to end; the fields below are the server's until then.
    void finish() {
        if (thread_.joinable())
            thread_.join();
    }

    std::string request;
    // Empty when the client sent nothing more (or closed).
    std::string after_response;

private:
    // Polls until a whole message arrives or the peer goes; bounded.
    std::optional<std::string> next_message(ipc_connection& connection) {
        inline_buffer buffer;
        for (int i = 0; i < 500 && connection.is_open(); ++i) {
            optional<binary_input_stream> message = connection.receive(buffer);
            if (message)
                return std::string(message->cursor, message->end);
            pollfd wait{connection.fd(), POLLIN, 0};
            poll(&wait, 1, 10);
        }
        return std::nullopt;
    }

    void serve() {
        ipc_connection connection;
        for (int i = 0; i < 500 && !connection.is_open(); ++i) {
            result<ipc_connection> accepted = listener_.accept();
            if (accepted.ok() && accepted.value().is_open())
                connection = accepted.release_value();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (std::optional<std::string> first = next_message(connection))
            request = *first;
        connection.send(response_);
        // The client closes the pipe after its acknowledgement, or at once when it refuses.
        if (std::optional<std::string> second = next_message(connection))
            after_response = *second;
    }

    std::string response_;
    ipc_listener listener_;
    std::thread thread_;
};

class crash_generation_registration : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

    test_support::temp_dir runtime_;
};

crash_generation_message good_response() {
    crash_generation_message m;
    m.tag = crash_generation_registration_response;
    m.process_id = 4242;
    m.dump_request_handle = 0x10;
    m.dump_generated_handle = 0x20;
    m.server_alive_handle = 0x30;
    return m;
}

TEST_F(crash_generation_registration, client_sends_its_fields_keeps_the_handles_and_acknowledges) {
    crash_generation_client client(server_name, 0);
    fake_server server(bytes_of(good_response()));
    EXPECT_TRUE(client.register_client());
    server.finish();
    EXPECT_TRUE(client.registered());
    EXPECT_EQ(client.server_process_id(), 4242u);
    EXPECT_EQ(client.dump_request_handle(), 0x10u);
    EXPECT_EQ(client.dump_generated_handle(), 0x20u);
    EXPECT_EQ(client.server_alive_handle(), 0x30u);

    crash_generation_message sent;
    ASSERT_TRUE(decode_crash_generation_message(server.request, sent));
    EXPECT_EQ(sent.tag, crash_generation_registration_request);
    EXPECT_EQ(sent.process_id, static_cast<uint32_t>(getpid()));
    EXPECT_EQ(sent.dump_type, 0u);
    EXPECT_EQ(sent.thread_id_address, reinterpret_cast<uintptr_t>(&client.crashing_thread_id));
    EXPECT_EQ(sent.exception_pointers_address, reinterpret_cast<uintptr_t>(&client.exception_pointers));
    EXPECT_EQ(sent.assertion_address, reinterpret_cast<uintptr_t>(&client.assertion));
    EXPECT_EQ(sent.custom_info_address | sent.custom_info_count, 0u);
    EXPECT_EQ(sent.dump_request_handle | sent.dump_generated_handle | sent.server_alive_handle, 0u);

    crash_generation_message acknowledgement;
    acknowledgement.tag = crash_generation_acknowledgement;
    EXPECT_EQ(hex(server.after_response), hex(bytes_of(acknowledgement)));
    EXPECT_EQ(hex(server.after_response).substr(0, 8), "03000000");

    // Registered once: no second exchange.
    EXPECT_TRUE(client.register_client());
}

TEST_F(crash_generation_registration, responses_without_every_handle_or_the_right_tag_are_refused) {
    struct refusal {
        const char* what;
        void (*spoil)(crash_generation_message&);
        bool cut;
    };
    const refusal cases[] = {
        {"acknowledgement tag", [](crash_generation_message& m) { m.tag = 3; }, false},
        {"no process id", [](crash_generation_message& m) { m.process_id = 0; }, false},
        {"no dump-request handle", [](crash_generation_message& m) { m.dump_request_handle = 0; }, false},
        {"no dump-generated handle", [](crash_generation_message& m) { m.dump_generated_handle = 0; }, false},
        {"no server-alive handle", [](crash_generation_message& m) { m.server_alive_handle = 0; }, false},
        {"79 bytes", [](crash_generation_message&) {}, true},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        crash_generation_message response = good_response();
        c.spoil(response);
        std::string bytes = bytes_of(response);
        if (c.cut)
            bytes.pop_back();
        crash_generation_client client(server_name, 0);
        fake_server server(bytes);
        EXPECT_FALSE(client.register_client());
        server.finish();
        EXPECT_FALSE(client.registered());
        EXPECT_EQ(client.dump_request_handle(), 0u);
        EXPECT_TRUE(server.after_response.empty()) << "a refused response is not acknowledged";
    }
}

TEST_F(crash_generation_registration, no_server_leaves_the_client_unregistered) {
    crash_generation_client client(server_name, 0);
    EXPECT_FALSE(client.register_client());
    EXPECT_FALSE(client.registered());
}

TEST_F(crash_generation_registration, an_open_connection_is_used_instead_of_the_name) {
    fake_server server(bytes_of(good_response()));
    result<ipc_connection> connected = connect_to_named(server_name);
    ASSERT_TRUE(connected.ok());
    crash_generation_client client(connected.release_value(), 0);
    EXPECT_TRUE(client.register_client());
    server.finish();
    EXPECT_EQ(server.request.size(), crash_generation_message_size);
}

} // namespace
