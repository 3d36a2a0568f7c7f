// The client side of a crash-generation server: a separate process that writes the dump of a
// crashed program from outside it. The program registers over the server's pipe with 80-byte
// messages; the server answers with the handles it signals and keeps the addresses it will read.
//
// The handles are descriptors here. The server passes three of them with SCM_RIGHTS beside its
// response, in this order: the dump-request event and the dump-generated event (eventfds), and
// one that turns readable or hung up when the server goes away (its end of a pipe, or a pidfd).
// The response's handle fields keep the server's own numbers for them, non-zero as the message
// format requires; the client uses the descriptors it received.
#pragma once

#include "core/system/ipc.h"
#include "core/text/substring.h"
#include "corvane/app/crash/crash_assertion.h"

#include <cstdint>
#include <string>

inline constexpr size_t crash_generation_message_size = 80;
// How long a crashed program waits for the server to write its dump.
inline constexpr int crash_generation_dump_timeout_ms = 15000;

// The numbers are the messages' first field.
enum class crash_generation_tag : uint32_t {
    none = 0,
    registration_request = 1,
    registration_response = 2,
    acknowledgement = 3,
};

// One message in either direction. The request fills the client fields, the response the server
// fields; the acknowledgement is the tag alone.
struct crash_generation_message {
    crash_generation_tag tag = crash_generation_tag::none;
    uint32_t process_id = 0;
    uint32_t dump_type = 0;
    uint64_t thread_id_address = 0;
    uint64_t exception_pointers_address = 0;
    uint64_t assertion_address = 0;
    uint64_t custom_info_address = 0;
    uint64_t custom_info_count = 0;
    uint64_t dump_request_handle = 0;
    uint64_t dump_generated_handle = 0;
    uint64_t server_alive_handle = 0;
};

// Little-endian, padding zero.
void encode_crash_generation_message(const crash_generation_message& message,
                                     char (&out)[crash_generation_message_size]);
// False unless bytes is exactly one message long.
bool decode_crash_generation_message(substring bytes, crash_generation_message& out);
// A response the client may keep: tag 2, a server process id and all three handles.
bool is_acceptable_registration_response(const crash_generation_message& message);

class crash_generation_client {
public:
    crash_generation_client(std::string pipe_name, uint32_t dump_type)
        : pipe_name_(std::move(pipe_name)), dump_type_(dump_type) {}
    // Registers over a connection that is already open (used once) instead of the named pipe.
    crash_generation_client(ipc_connection connected, uint32_t dump_type)
        : connected_(std::move(connected)), dump_type_(dump_type) {}
    crash_generation_client(const crash_generation_client&) = delete;
    crash_generation_client& operator=(const crash_generation_client&) = delete;
    // Closes the three descriptors.
    ~crash_generation_client();

    // Sends the request, takes the response and acknowledges it; the pipe is closed in every case.
    // True once registered; a refused or broken exchange leaves the client unregistered.
    bool register_client();
    bool registered() const { return dump_request_fd_ >= 0; }

    // Asks the server for a dump of this process: fills the fields below (the assertion record is
    // zeroed when there is none), resets the dump-generated event, sets the dump-request event and
    // waits at most dump_timeout_ms. True only when the server signals the dump written; false
    // when unregistered, when the server goes away or on time-out. Async-signal-safe: it runs in
    // the crash signal handler.
    bool request_dump(const void* exception_pointers, const crash_assertion_record* assertion);
    int dump_timeout_ms = crash_generation_dump_timeout_ms;

    uint32_t server_process_id() const { return server_process_id_; }
    uint64_t dump_request_handle() const { return dump_request_handle_; }
    uint64_t dump_generated_handle() const { return dump_generated_handle_; }
    uint64_t server_alive_handle() const { return server_alive_handle_; }

    // The fields the server reads from this process when a dump is requested. exception_pointers
    // points to what the crash handler knows of the signal (its crash facts).
    uint32_t crashing_thread_id = 0;
    const void* exception_pointers = nullptr;
    crash_assertion_record assertion;

    // The request this client sends.
    crash_generation_message registration_request() const;

private:
    bool exchange(ipc_connection& connection);

    std::string pipe_name_;
    ipc_connection connected_;
    uint32_t dump_type_ = 0;
    uint32_t server_process_id_ = 0;
    uint64_t dump_request_handle_ = 0;
    uint64_t dump_generated_handle_ = 0;
    uint64_t server_alive_handle_ = 0;
    int dump_request_fd_ = -1;
    int dump_generated_fd_ = -1;
    int server_alive_fd_ = -1;
};
