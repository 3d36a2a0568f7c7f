/*
 * Registers this process with a crash-generation server over a local socket and later asks that
 * server for a dump. Registration sends the addresses of this client's own fields, receives three
 * descriptors in return and acknowledges them, after which the socket is closed. A dump request
 * then needs only those descriptors: it fills the fields, signals one event and waits on the other
 * two descriptors. Because the server holds raw addresses, a registered client must stay where it
 * is in memory.
 */
#include "corvane/app/crash/crash_generation.h"

#include "core/codec/byte_stream.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {

// A connection that will not come up is tried once more; connect_to_named already waits out a
// busy listener.
constexpr int connect_attempts = 2;

// dump-request, dump-generated, server-alive
constexpr int passed_descriptor_count = 3;

uint64_t address_of(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

void close_descriptors(int* fds, int count) {
    for (int i = 0; i < count; ++i)
        ::close(fds[i]);
}

// Reads exactly size bytes from a stream socket and gathers every descriptor passed beside them;
// descriptors beyond room are closed and counted, so the caller can refuse them all.
bool receive_with_descriptors(int socket, char* data, size_t size, int (&fds)[passed_descriptor_count],
                              int& fd_count) {
    // A stream may deliver fewer bytes than asked for, and descriptors may come with any of the
    // reads, so fd_count runs on across iterations and across calls.
    while (size > 0) {
        iovec part{data, size};
        // There is room for one descriptor more than wanted, so that a surplus one is received and
        // counted. The alignment is what cmsghdr access requires.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * (passed_descriptor_count + 1))];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // Close-on-exec is set as the descriptors arrive, leaving no moment in which a child
        // started by another thread could inherit them.
        const ssize_t got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed the stream. Descriptors gathered so far stay open, and the
        // caller closes them by fd_count.
        if (got <= 0)
            return false;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
                continue;
            // cmsg_len includes the header, so that is taken off first: 12 bytes of payload are 3
            // descriptors.
            const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
                if (fd_count < passed_descriptor_count)
                    fds[fd_count] = fd;
                else
                    ::close(fd);
                // The count goes on past the array's room on purpose: a value above 3 tells the
                // caller that too many came.
                ++fd_count;
            }
        }
        if (message.msg_flags & MSG_CTRUNC)
            ++fd_count; // some were dropped: too many
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// The response frame (the instance pipe's 8-byte length, then the message) with its three
// descriptors. Anything else leaves no descriptor open.
bool receive_registration_response(int socket, crash_generation_message& response,
                                   int (&fds)[passed_descriptor_count]) {
    int fd_count = 0;
    char frame[8 + crash_generation_message_size];
    uint64_t length = 0;
    // Exactly the 8 length bytes are read, but descriptors are gathered already here because they
    // may arrive with the first bytes of the frame.
    bool whole = receive_with_descriptors(socket, frame, 8, fds, fd_count);
    if (whole) {
        binary_input_stream header(frame, frame + 8);
        header.read_u64(length);
    }
    // The length must match before the body is read, so the fixed frame buffer is never asked to
    // hold another size.
    whole = whole && length == crash_generation_message_size &&
            receive_with_descriptors(socket, frame + 8, crash_generation_message_size, fds, fd_count);
    if (whole && fd_count == passed_descriptor_count &&
        decode_crash_generation_message(substring(frame + 8, sizeof frame - 8), response))
        return true;
    // fd_count may exceed the array, whose surplus was closed on receipt, so the number is capped
    // at 3.
    close_descriptors(fds, fd_count < passed_descriptor_count ? fd_count : passed_descriptor_count);
    return false;
}

int64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Clears an event that may be set, without blocking whatever the descriptor's flags are.
void reset_event(int fd) {
    pollfd probe{fd, POLLIN, 0};
    if (::poll(&probe, 1, 0) == 1 && (probe.revents & POLLIN)) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(fd, &count, sizeof count);
    }
}

bool set_event(int fd) {
    const uint64_t one = 1;
    for (;;) {
        const ssize_t n = ::write(fd, &one, sizeof one);
        if (n < 0 && errno == EINTR)
            continue;
        return n == sizeof one;
    }
}

// True when the dump-generated event ends the wait; false when the server goes away first or the
// time runs out.
bool wait_for_dump(int generated, int alive, int timeout_ms) {
    // The deadline is fixed once, so a wait interrupted by signals resumes with the time left
    // rather than the full timeout.
    const int64_t deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        const int64_t left = deadline - monotonic_ms();
        // With exactly 0 left the events are still polled once, so a timeout of 0 works as a plain
        // check.
        if (left < 0)
            return false;
        pollfd waits[2] = {{generated, POLLIN, 0}, {alive, POLLIN, 0}};
        const int ready = ::poll(waits, 2, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        // Both at once: the dump was written before the server went, as the first event wins.
        return (waits[0].revents & POLLIN) != 0;
    }
}

} // namespace

void encode_crash_generation_message(const crash_generation_message& m,
                                     char (&out)[crash_generation_message_size]) {
    binary_output_stream stream(out, sizeof out);
    stream.write_u32(static_cast<uint32_t>(m.tag));
    stream.write_u32(m.process_id);
    stream.write_u32(m.dump_type);
    // This zero word brings the 32-bit part to 16 bytes, which puts the eight 64-bit fields at
    // multiples of 8 and the total at 80. The decoder reads the same order, so the two must change
    // together.
    stream.write_u32(0);
    for (uint64_t field :
         {m.thread_id_address, m.exception_pointers_address, m.assertion_address, m.custom_info_address,
          m.custom_info_count, m.dump_request_handle, m.dump_generated_handle, m.server_alive_handle})
        stream.write_u64(field);
}

bool decode_crash_generation_message(substring bytes, crash_generation_message& m) {
    // The exact size is checked first, which is why the results of the reads below are not looked
    // at.
    if (bytes.size() != crash_generation_message_size)
        return false;
    binary_input_stream stream(bytes.begin, bytes.end);
    uint32_t padding = 0;
    uint32_t tag = 0;
    stream.read_u32(tag);
    m.tag = static_cast<crash_generation_tag>(tag); // any number: the reader checks the tag it wants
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
    // The handles are numbers inside the message, separate from the descriptors passed beside it;
    // a zero in any of them refuses the response.
    return m.tag == crash_generation_tag::registration_response && m.process_id != 0 &&
           m.dump_request_handle != 0 && m.dump_generated_handle != 0 && m.server_alive_handle != 0;
}

crash_generation_message crash_generation_client::registration_request() const {
    crash_generation_message m;
    m.tag = crash_generation_tag::registration_request;
    m.process_id = static_cast<uint32_t>(getpid());
    m.dump_type = dump_type_;
    // These addresses mean something only in this process. request_dump fills the fields behind
    // them later, so nothing has to be sent at the time of the crash.
    m.thread_id_address = address_of(&crashing_thread_id);
    m.exception_pointers_address = address_of(&exception_pointers);
    m.assertion_address = address_of(&assertion);
    return m;
}

crash_generation_client::~crash_generation_client() {
    for (int fd : {dump_request_fd_, dump_generated_fd_, server_alive_fd_})
        if (fd >= 0)
            ::close(fd);
}

bool crash_generation_client::request_dump(const void* pointers, const crash_assertion_record* record) {
    if (!registered())
        return false;
    // All fields must be filled before the request event is set, as the server may read them from
    // that moment on.
    exception_pointers = pointers;
    crashing_thread_id = static_cast<uint32_t>(gettid());
    if (record)
        std::memcpy(&assertion, record, sizeof assertion);
    else
        assertion = crash_assertion_record{};
    // A signal left from an earlier dump would end the wait at once. Clearing it has to come
    // before the request: afterwards it could wipe out the server's answer.
    reset_event(dump_generated_fd_);
    if (!set_event(dump_request_fd_))
        return false;
    return wait_for_dump(dump_generated_fd_, server_alive_fd_, dump_timeout_ms);
}

bool crash_generation_client::register_client() {
    if (registered())
        return true;
    ipc_connection connection;
    if (connected_.is_open()) {
        // A connection that was handed over is moved out and so serves one attempt; otherwise the
        // pipe is opened by name.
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
    // The socket is closed whether or not the exchange worked, since later requests go through the
    // descriptors.
    connection.close();
    return done;
}

bool crash_generation_client::exchange(ipc_connection& connection) {
    char out[crash_generation_message_size];
    encode_crash_generation_message(registration_request(), out);
    if (!connection.send(substring(out, sizeof out)))
        return false;
    crash_generation_message response;
    int fds[passed_descriptor_count] = {-1, -1, -1};
    if (!receive_registration_response(connection.fd(), response, fds))
        return false;
    crash_generation_message acknowledgement;
    acknowledgement.tag = crash_generation_tag::acknowledgement;
    encode_crash_generation_message(acknowledgement, out);
    // The check comes first, so an unacceptable response is never acknowledged. On either failure
    // the descriptors have no owner yet and are closed here.
    if (!is_acceptable_registration_response(response) || !connection.send(substring(out, sizeof out))) {
        close_descriptors(fds, passed_descriptor_count);
        return false;
    }
    // Members are set only once the acknowledgement is sent, so a failed exchange leaves the
    // client unchanged and registration can be tried again. The order of the three is fixed:
    // request, generated, alive.
    dump_request_fd_ = fds[0];
    dump_generated_fd_ = fds[1];
    server_alive_fd_ = fds[2];
    server_process_id_ = response.process_id;
    dump_request_handle_ = response.dump_request_handle;
    dump_generated_handle_ = response.dump_generated_handle;
    server_alive_handle_ = response.server_alive_handle;
    return true;
}
