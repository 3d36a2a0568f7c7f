// The crash-generation messages byte for byte, registration against a fake server over the
// instance pipe (what the client sends, which responses and descriptors it keeps, that it
// acknowledges them) and the dump request: written, server gone, no answer in time.
#include "corvane/app/crash/crash_generation.h"

#include "core/text/inline_buffer.h"
#include "corvane/app/support/fake_crash_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Plays the crash server's side so that the client can be tested without one. For registration,
// fake_server listens under this name and answers on its own thread while the test thread is
// inside register_client(); the test must call finish() before it reads what the server received.
// For dump requests the pipe is no longer used: the fixture registers first, and then a thread in
// each test waits on and signals the event descriptors that were passed over. Messages are
// compared as encoded bytes, so a difference in any encoded field shows.
const char* const server_name = "crash-generation-test";

// The length is given explicitly because the encoding is full of zero bytes, at which a plain C
// string would end.
std::string bytes_of(const crash_generation_message& message) {
    char out[crash_generation_message_size];
    encode_crash_generation_message(message, out);
    return std::string(out, sizeof out);
}

std::string hex(const std::string& bytes) {
    // Unsigned, so that the shift gives an index from 0 to 15: 0xA1 becomes "a1". A signed char
    // could be negative here and index before the digits.
    std::string text;
    for (unsigned char c : bytes) {
        text += "0123456789abcdef"[c >> 4];
        text += "0123456789abcdef"[c & 15];
    }
    return text;
}

TEST(crash_generation_message, fields_sit_at_their_offsets_little_endian) {
    crash_generation_message m;
    m.tag = crash_generation_tag::registration_request;
    // The field values all differ, so two swapped fields would show. The multi-byte ones also have
    // distinct bytes, which reveals their order: 0x01020304 must appear as 04030201.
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
    // Four 4-byte groups and eight 8-byte ones, 16 + 64 = 80 bytes. The fourth group belongs to no
    // field set above and must be zero; it puts the first address at offset 16.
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
    // The length must match exactly: one byte short and one byte over are both refused.
    EXPECT_FALSE(decode_crash_generation_message(substring(bytes.data(), 79), back));
    EXPECT_FALSE(decode_crash_generation_message(bytes + "x", back));
}

// Runs a fake crash-generation server for one client: takes the request, sends the response with
// the descriptors and keeps what came back after it.
class fake_server {
public:
    // The listener exists before the thread starts and before the constructor returns, so a client
    // made after this can connect at once. The descriptors are borrowed: the test keeps ownership
    // and this class does not close them.
    explicit fake_server(std::string response, std::vector<int> descriptors = {})
        : response_(std::move(response)), descriptors_(std::move(descriptors)) {
        result<ipc_listener> made = create_named(server_name);
        EXPECT_TRUE(made.ok());
        listener_ = made.release_value();
        thread_ = std::thread([this] { serve(); });
    }
    // The thread works on this object's members, so it must end before they are destroyed;
    // destroying a std::thread that is still joinable would also end the program.
    ~fake_server() { finish(); }

    // Waits for the exchange to end; the fields below are the server's until then.
    void finish() {
        // Makes a second call harmless, such as the destructor's after a test has already called
        // finish().
        if (thread_.joinable())
            thread_.join();
    }

    std::string request;
    // Empty when the client sent nothing more (or closed).
    std::string after_response;

private:
    // Polls until a whole message arrives or the peer goes; bounded.
    std::optional<std::string> next_message(ipc_connection& connection) {
        // The buffer lasts for this call only, so the message is copied into a string before it is
        // returned.
        inline_buffer buffer;
        // Up to 500 waits of 10 ms, about five seconds, so a silent client cannot hang the test. A
        // closed connection ends the loop earlier, and the caller then gets nullopt.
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
        // A try that brings no open connection is repeated after 5 ms, which gives the client
        // about 2.5 seconds to connect.
        for (int i = 0; i < 500 && !connection.is_open(); ++i) {
            result<ipc_connection> accepted = listener_.accept();
            if (accepted.ok() && accepted.value().is_open())
                connection = accepted.release_value();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (std::optional<std::string> first = next_message(connection))
            request = *first;
        test_support::send_frame_with_descriptors(connection.fd(), response_, descriptors_);
        // The client closes the pipe after its acknowledgement, or at once when it refuses.
        if (std::optional<std::string> second = next_message(connection))
            after_response = *second;
    }

    std::string response_;
    std::vector<int> descriptors_;
    ipc_listener listener_;
    std::thread thread_;
};

class crash_generation_registration : public ::testing::Test {
protected:
    // Each test gets its own runtime directory, which keeps the fixed server name from meeting
    // anything another run left behind.
    void SetUp() override { setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

    std::vector<int> descriptors() const { return events_.passed(); }

    test_support::temp_dir runtime_;
    test_support::fake_crash_server_events events_;
};

// Descriptors this process has open.
int open_descriptor_count() {
    int count = 0;
    // F_GETFD fails on a number that is not open and changes nothing on one that is. Numbers from
    // 1024 up are not counted, so the result serves for comparing before and after, not as a full
    // total.
    for (int fd = 0; fd < 1024; ++fd)
        if (fcntl(fd, F_GETFD) != -1)
            ++count;
    return count;
}

// A response the client accepts: the right tag, a process id and three handles, all nonzero and
// different. The refusal test starts from it and spoils one thing at a time.
crash_generation_message good_response() {
    crash_generation_message m;
    m.tag = crash_generation_tag::registration_response;
    m.process_id = 4242;
    m.dump_request_handle = 0x10;
    m.dump_generated_handle = 0x20;
    m.server_alive_handle = 0x30;
    return m;
}

TEST_F(crash_generation_registration, client_sends_its_fields_keeps_the_handles_and_acknowledges) {
    // The client is made before any server listens, which works because it does not connect until
    // register_client().
    crash_generation_client client(server_name, 0);
    fake_server server(bytes_of(good_response()), descriptors());
    EXPECT_TRUE(client.register_client());
    // Joins the server thread first, since that thread writes the request and after_response read
    // below.
    server.finish();
    EXPECT_TRUE(client.registered());
    EXPECT_EQ(client.server_process_id(), 4242u);
    EXPECT_EQ(client.dump_request_handle(), 0x10u);
    EXPECT_EQ(client.dump_generated_handle(), 0x20u);
    EXPECT_EQ(client.server_alive_handle(), 0x30u);

    crash_generation_message sent;
    ASSERT_TRUE(decode_crash_generation_message(server.request, sent));
    EXPECT_EQ(sent.tag, crash_generation_tag::registration_request);
    EXPECT_EQ(sent.process_id, static_cast<uint32_t>(getpid()));
    EXPECT_EQ(sent.dump_type, 0u);
    // The addresses must be those of the client's own fields, because that is where a server looks
    // when a dump is requested; the client therefore has to stay in place after registering.
    EXPECT_EQ(sent.thread_id_address, reinterpret_cast<uintptr_t>(&client.crashing_thread_id));
    EXPECT_EQ(sent.exception_pointers_address, reinterpret_cast<uintptr_t>(&client.exception_pointers));
    EXPECT_EQ(sent.assertion_address, reinterpret_cast<uintptr_t>(&client.assertion));
    // The OR is zero only when both fields are, so one check covers them together.
    EXPECT_EQ(sent.custom_info_address | sent.custom_info_count, 0u);
    EXPECT_EQ(sent.dump_request_handle | sent.dump_generated_handle | sent.server_alive_handle, 0u);

    // Only the tag is set, so the byte comparison also demands that each other field of the
    // acknowledgement keeps its default.
    crash_generation_message acknowledgement;
    acknowledgement.tag = crash_generation_tag::acknowledgement;
    EXPECT_EQ(hex(server.after_response), hex(bytes_of(acknowledgement)));
    EXPECT_EQ(hex(server.after_response).substr(0, 8), "03000000");

    // Registered once: no second exchange.
    EXPECT_TRUE(client.register_client());
}

TEST_F(crash_generation_registration, responses_without_every_handle_or_the_right_tag_are_refused) {
    struct refusal {
        const char* what;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*spoil)(crash_generation_message&);
        bool cut;
    };
    const refusal cases[] = {
        {"acknowledgement tag",
         [](crash_generation_message& m) { m.tag = crash_generation_tag::acknowledgement; }, false},
        {"no process id", [](crash_generation_message& m) { m.process_id = 0; }, false},
        {"no dump-request handle", [](crash_generation_message& m) { m.dump_request_handle = 0; }, false},
        {"no dump-generated handle", [](crash_generation_message& m) { m.dump_generated_handle = 0; }, false},
        {"no server-alive handle", [](crash_generation_message& m) { m.server_alive_handle = 0; }, false},
        {"79 bytes", [](crash_generation_message&) {}, true},
    };
    // Taken before the first client and server exist. Both are destroyed at the end of each round,
    // so a received descriptor that the client kept open would raise the count after the loop.
    const int open_before = open_descriptor_count();
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        crash_generation_message response = good_response();
        c.spoil(response);
        std::string bytes = bytes_of(response);
        // Cuts the encoded 80 bytes to 79 while the fields themselves stay good, so only the
        // length can be the reason for refusal.
        if (c.cut)
            bytes.pop_back();
        crash_generation_client client(server_name, 0);
        fake_server server(bytes, descriptors());
        EXPECT_FALSE(client.register_client());
        // The server is done only when it has waited for a further message or seen the client
        // close, so an empty after_response really means that nothing was sent.
        server.finish();
        EXPECT_FALSE(client.registered());
        EXPECT_EQ(client.dump_request_handle(), 0u);
        EXPECT_TRUE(server.after_response.empty()) << "a refused response is not acknowledged";
    }
    EXPECT_EQ(open_descriptor_count(), open_before) << "refused descriptors are closed";
}

TEST_F(crash_generation_registration, a_response_without_its_three_descriptors_is_refused) {
    // None, two and four descriptors: too many is refused like too few. The message itself is good
    // in each case, so the number of descriptors alone decides. The fourth repeats one that is
    // already in the list.
    const std::vector<std::vector<int>> passed = {
        {},
        {events_.dump_request, events_.dump_generated},
        {events_.dump_request, events_.dump_generated, events_.alive[0], events_.alive[0]}};
    const int open_before = open_descriptor_count();
    for (const std::vector<int>& fds : passed) {
        SCOPED_TRACE(fds.size());
        crash_generation_client client(server_name, 0);
        fake_server server(bytes_of(good_response()), fds);
        EXPECT_FALSE(client.register_client());
        server.finish();
        EXPECT_FALSE(client.registered());
        EXPECT_TRUE(server.after_response.empty());
    }
    EXPECT_EQ(open_descriptor_count(), open_before);
}

TEST_F(crash_generation_registration, no_server_leaves_the_client_unregistered) {
    crash_generation_client client(server_name, 0);
    EXPECT_FALSE(client.register_client());
    EXPECT_FALSE(client.registered());
}

TEST_F(crash_generation_registration, an_open_connection_is_used_instead_of_the_name) {
    fake_server server(bytes_of(good_response()), descriptors());
    // Connects before the client exists and then hands the connection over, so the client has no
    // name to look up. The server thread is already retrying its accept and picks this connection
    // up.
    result<ipc_connection> connected = connect_to_named(server_name);
    ASSERT_TRUE(connected.ok());
    crash_generation_client client(connected.release_value(), 0);
    EXPECT_TRUE(client.register_client());
    server.finish();
    EXPECT_EQ(server.request.size(), crash_generation_message_size);
}

// Starts each test with a registered client. The fake server lives only inside SetUp(), whose end
// joins its thread and closes the pipe, so afterwards client and test share nothing but the event
// descriptors.
class crash_generation_dump_request : public crash_generation_registration {
protected:
    void SetUp() override {
        crash_generation_registration::SetUp();
        fake_server server(bytes_of(good_response()), descriptors());
        ASSERT_TRUE(client_.register_client());
    }

    // Constructed before SetUp() sets the runtime directory; that is fine because the name is not
    // used until register_client().
    crash_generation_client client_{server_name, 0};
};

TEST_F(crash_generation_dump_request, the_server_reads_the_fields_and_signals_the_dump_written) {
    // A dump-generated event left set from before must not answer this request.
    events_.signal_generated();
    // Only its address matters: the client must record the pointer as given, and the test compares
    // it without reading through it.
    const int facts = 7;
    crash_assertion_record record;
    record.kind = crash_assertion_kind::pure_virtual_call;
    record.line = 12;
    // The seen values are written by the server thread and read here only after join(), which
    // makes them visible without a lock.
    uint32_t seen_thread = 0;
    const void* seen_pointers = nullptr;
    crash_assertion_record seen_assertion;
    bool requested = false;
    std::thread server([&] {
        // The fields are read only after the request event, so the test passes only if the client
        // fills them in before it signals.
        requested = events_.wait_for_request();
        // What a server reads from the crashed process.
        seen_thread = client_.crashing_thread_id;
        seen_pointers = client_.exception_pointers;
        seen_assertion = client_.assertion;
        events_.signal_generated();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(client_.request_dump(&facts, &record));
    server.join();
    // Far below the default time-out of 15 seconds, so the return must come from the server's
    // signal.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_TRUE(requested);
    // request_dump() runs on this thread, so the recorded id has to be this one and not the server
    // thread's.
    EXPECT_EQ(seen_thread, static_cast<uint32_t>(gettid()));
    EXPECT_EQ(seen_pointers, &facts);
    EXPECT_EQ(seen_assertion.kind, crash_assertion_kind::pure_virtual_call);
    EXPECT_EQ(seen_assertion.line, 12u);

    // Without an assertion the record is zeros.
    std::thread again([&] {
        events_.wait_for_request();
        seen_assertion = client_.assertion;
        events_.signal_generated();
    });
    EXPECT_TRUE(client_.request_dump(&facts, nullptr));
    again.join();
    EXPECT_EQ(seen_assertion.kind, crash_assertion_kind::none);
    EXPECT_EQ(seen_assertion.line, 0u);
}

TEST_F(crash_generation_dump_request, a_server_that_goes_away_fails_the_request_at_once) {
    std::thread server([&] {
        // Waits for the request before leaving, so the server is lost after the client has asked
        // and not before.
        events_.wait_for_request();
        events_.go_away();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(client_.request_dump(nullptr, nullptr));
    server.join();
    // The bound is a third of the 15-second time-out, so a client that merely waited it out would
    // fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "not the time-out";
}

TEST_F(crash_generation_dump_request, a_server_that_never_answers_fails_at_the_time_out) {
    // Checks the default before replacing it; the shorter 300 ms keeps the test quick.
    EXPECT_EQ(client_.dump_timeout_ms, 15000);
    client_.dump_timeout_ms = 300;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(client_.request_dump(nullptr, nullptr));
    const auto waited = std::chrono::steady_clock::now() - started;
    // The lower bound allows 10 ms for timer rounding and shows that the client did wait. The
    // upper one shows that it used the 300 ms set above and not the default.
    EXPECT_GE(waited, std::chrono::milliseconds(290));
    EXPECT_LT(waited, std::chrono::seconds(5));
    // A wait of 0 only looks at the event. Nobody has consumed the request, so it must still be
    // set after the client gave up.
    EXPECT_TRUE(events_.wait_for_request(0)) << "the request was set";
}

TEST(crash_generation_dump_request_unregistered, fails_without_waiting) {
    // Never registered, so it holds no handles to signal or wait on, and the request has to fail.
    crash_generation_client client("no-server-here", 0);
    EXPECT_FALSE(client.request_dump(nullptr, nullptr));
}

} // namespace
