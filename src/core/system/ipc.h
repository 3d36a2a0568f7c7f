// The instance pipe: length-framed messages between the running program and a second start of
// it, over a Unix domain stream socket in a private per-user folder. Frames are an unsigned
// 64-bit little-endian payload length followed by the payload, in both directions.
#pragma once

#include "core/base/result.h"
#include "core/codec/byte_stream.h"
#include "core/text/substring.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

class inline_buffer;

// The largest payload either side accepts; a longer frame marks the peer as broken.
constexpr std::uint64_t ipc_max_message = 64u << 20;

// The socket file for a pipe name: $XDG_RUNTIME_DIR/corvane/<name>, else /tmp/corvane-<uid>/<name>,
// the name cut so that the path fits a socket address. Empty for a name that holds '/' or is
// empty, "." or "..".
std::string ipc_socket_path(substring name);

class ipc_connection {
public:
    ipc_connection() = default;
    // Takes over a connected socket. `server_side` connections are non-blocking and polled.
    ipc_connection(int fd, bool server_side);
    ipc_connection(ipc_connection&& other) noexcept;
    ipc_connection& operator=(ipc_connection&& other) noexcept;
    ipc_connection(const ipc_connection&) = delete;
    ipc_connection& operator=(const ipc_connection&) = delete;
    ~ipc_connection() { close(); }

    bool is_open() const { return fd_ >= 0; }
    // For the main loop's poll set.
    int fd() const { return fd_; }

    // Writes one frame. False on any failure or when closed. On the server side a peer that stops
    // reading makes the send give up after send_timeout_ms instead of holding up the loop.
    bool send(substring payload);
    // Server side: never blocks. Engaged with a stream over the payload once a whole message has
    // arrived (an empty stream for an empty message); empty while a frame is still incomplete, and
    // on failure, which closes the connection. Client side: blocks for one whole message; empty on
    // failure. The payload lives in `buffer` until it is reused.
    optional<binary_input_stream> receive(inline_buffer& buffer);
    // The peer's process id as the kernel recorded it at connect time.
    bool client_process_id(pid_t& out) const;
    void close();

    int send_timeout_ms = 2000;

private:
    optional<binary_input_stream> receive_blocking(inline_buffer& buffer);
    optional<binary_input_stream> receive_polled(inline_buffer& buffer);

    int fd_ = -1;
    bool server_side_ = false;
    // A frame in progress on the server side: the header bytes so far, then the payload so far.
    unsigned char header_[8] = {};
    unsigned header_size_ = 0;
    std::uint64_t payload_length_ = 0;
    std::string payload_;
};

class ipc_listener {
public:
    ipc_listener() = default;
    ipc_listener(ipc_listener&& other) noexcept;
    ipc_listener& operator=(ipc_listener&& other) noexcept;
    ipc_listener(const ipc_listener&) = delete;
    ipc_listener& operator=(const ipc_listener&) = delete;
    ~ipc_listener() { close(); }

    // For the main loop's poll set.
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Never blocks. An open connection when a client of this user has connected, a closed one
    // when none has (clients of other users are refused and dropped); an error only for a
    // listener that has no socket. Transient failures are logged and retried on the next call.
    result<ipc_connection> accept();

private:
    friend result<ipc_listener> create_named(substring name);
    void close();
    bool socket_file_is_ours() const;
    void relisten();

    int fd_ = -1;
    int lock_fd_ = -1; // held for the listener's life: the name belongs to the holder
    std::string path_;
    dev_t device_ = 0; // the socket file this listener created
    ino_t inode_ = 0;
    bool reported_failure_ = false;
};

// Creates the listening end. Fails while another live server holds the name; a socket file left
// by a dead server is removed.
result<ipc_listener> create_named(substring name);
// Connects to the listening end (retrying for up to 500 ms while it is too busy to take the
// connection) and checks that it belongs to this user.
result<ipc_connection> connect_to_named(substring name);

// The text of the last system error; "unknown error" when there is none.
std::string ipc_error_text();
