#include "corvane/app/crash/crash_generation.h"

#include "core/codec/byte_stream.h"
#include "core/memory/inline_buffer.h"

#include <cstring>
#include <unistd.h>

namespace {

// A connection that will not come up is tried once more; connect_to_named already waits out a
// busy listener.
constexpr int connect_attempts = 2;

uint64_t address_of(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

} // namespace

void encode_crash_generation_message(const crash_generation_message& m,
                                     char (&out)[crash_generation_message_size]) {
    binary_output_stream stream(out, sizeof out);
    stream.write_u32(m.tag);
    stream.write_u32(m.process_id);
    stream.write_u32(m.dump_type);
    stream.write_u32(0);
    for (uint64_t field :
         {m.thread_id_address, m.exception_pointers_address, m.assertion_address, m.custom_info_address,
          m.custom_info_count, m.dump_request_handle, m.dump_generated_handle, m.server_alive_handle})
        stream.write_u64(field);
}

bool decode_crash_generation_message(substring bytes, crash_generation_message& m) {
    if (bytes.size() != crash_generation_message_size)
        return false;
    binary_input_stream stream(bytes.begin, bytes.end);
    uint32_t padding = 0;
    stream.read_u32(m.tag);
    stream.read_u32(m.process_id);
    stream.read_u32(m.dump_type);
    stream.read_u32(padding);
    for (uint64_t* field :
         {&m.thread_id_address, &m.exception_pointers_address, &m.assertion_address, &m.custom_info_address,
          &m.custom_info_count, &m.dump_request_handle, &m.dump_generated_handle, &m.server_alive_handle})
        stream.read_u64(*field);
    return true;
}

bool is_acceptable_registration_response(const crash_generation_message& m) {
    return m.tag == crash_generation_registration_response && m.process_id != 0 &&
           m.dump_request_handle != 0 && m.dump_generated_handle != 0 && m.server_alive_handle != 0;
}

crash_generation_message crash_generation_client::registration_request() const {
    crash_generation_message m;
    m.tag = crash_generation_registration_request;
    m.process_id = static_cast<uint32_t>(getpid());
    m.dump_type = dump_type_;
    m.thread_id_address = address_of(&crashing_thread_id);
    m.exception_pointers_address = address_of(&exception_pointers);
    m.assertion_address = address_of(&assertion);
    return m;
}

bool crash_generation_client::register_client() {
    if (registered())
        return true;
    ipc_connection connection;
    if (connected_.is_open()) {
        connection = std::move(connected_);
    } else {
        for (int attempt = 0; attempt < connect_attempts && !connection.is_open(); ++attempt) {
            result<ipc_connection> made = connect_to_named(pipe_name_);
            if (made)
                connection = made.release_value();
        }
    }
    if (!connection.is_open())
        return false;
    const bool done = exchange(connection);
    connection.close();
    return done;
}

bool crash_generation_client::exchange(ipc_connection& connection) {
    char out[crash_generation_message_size];
    encode_crash_generation_message(registration_request(), out);
    if (!connection.send(substring(out, sizeof out)))
        return false;
    inline_buffer buffer;
    optional<binary_input_stream> reply = connection.receive(buffer);
    crash_generation_message response;
    if (!reply || !decode_crash_generation_message(substring(reply->cursor, reply->end), response) ||
        !is_acceptable_registration_response(response))
        return false;
    crash_generation_message acknowledgement;
    acknowledgement.tag = crash_generation_acknowledgement;
    encode_crash_generation_message(acknowledgement, out);
    if (!connection.send(substring(out, sizeof out)))
        return false;
    server_process_id_ = response.process_id;
    dump_request_handle_ = response.dump_request_handle;
    dump_generated_handle_ = response.dump_generated_handle;
    server_alive_handle_ = response.server_alive_handle;
    return true;
}
