// The instance pipe over Unix domain stream sockets, with peer checks and bounded frames.
#include "core/system/ipc.h"

#include "core/base/log.h"
#include "core/concurrency/clock.h"
#include "core/text/inline_buffer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::string errno_text(int number) {
    if (number == 0)
        return "unknown error";
    char text[256];
    return strerror_r(number, text, sizeof text);
}

error ipc_failure(const std::string& message, source_location where = source_location::here()) {
    return error(error_kind::unspecified, message, where);
}

// The folder every instance socket of this user lives in. It must be a real directory owned by
// this user; the server creates it 0700 and takes away any access others have to it.
std::string instance_folder_path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/corvane";
    return "/tmp/corvane-" + std::to_string(geteuid());
}

bool instance_folder(bool create, std::string& folder, std::string& failure) {
    folder = instance_folder_path();
    if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        failure = errno_text(errno);
        return false;
    }
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0) {
        failure = errno_text(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        failure = "The folder " + folder + " does not belong to this user";
        return false;
    }
    if (create && (info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
        failure = errno_text(errno);
        return false;
    }
    return true;
}

bool valid_name(substring name) {
    if (name.empty() || name == substring(".") || name == substring(".."))
        return false;
    return name.find_char('/') == nullptr && name.find_char('\0') == nullptr;
}

std::string socket_path_in(const std::string& folder, substring name) {
    std::string path = folder + "/" + name.to_string();
    // A socket address holds at most sizeof(sun_path) - 1 bytes; both ends cut the same way.
    const std::size_t limit = sizeof(sockaddr_un::sun_path) - 1;
    if (path.size() > limit && folder.size() + 2 <= limit)
        path.resize(limit);
    return path;
}

bool make_address(const std::string& path, sockaddr_un& address) {
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

bool peer_credentials(int fd, ucred& credentials) {
    socklen_t size = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof credentials;
}

bool peer_is_this_user(int fd) {
    ucred credentials;
    return peer_credentials(fd, credentials) && credentials.uid == geteuid();
}

// A bound, listening, non-blocking socket at path (whose stale file, if any, is removed first),
// or -1 with errno set.
int listen_at(const std::string& path) {
    sockaddr_un address;
    if (!make_address(path, address))
        return -1;
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            errno = EEXIST;
            return -1;
        }
        unlink(path.c_str());
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Only this user connects: the socket file says so too, before anyone can.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), 0600) != 0 || listen(fd, 255) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

void close_fd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Blocking reads and writes of exactly n bytes.
bool read_exactly(int fd, char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t got = recv(fd, data, n, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// Writes all bytes; on a non-blocking socket waits for room up to the deadline (-1: no deadline).
bool write_all(int fd, const char* data, std::size_t n, std::int64_t deadline) {
    while (n > 0) {
        const ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
        if (sent >= 0) {
            data += sent;
            n -= static_cast<std::size_t>(sent);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        const std::int64_t left = deadline < 0 ? -1 : deadline - static_cast<std::int64_t>(tick_count_ms());
        if (deadline >= 0 && left <= 0)
            return false;
        pollfd writable{fd, POLLOUT, 0};
        if (poll(&writable, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

void encode_length(std::uint64_t length, char out[8]) {
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>(length >> (8 * i));
}

std::uint64_t decode_length(const unsigned char in[8]) {
    std::uint64_t length = 0;
    for (int i = 0; i < 8; ++i)
        length |= std::uint64_t(in[i]) << (8 * i);
    return length;
}

} // namespace

std::string ipc_error_text() {
    return errno_text(errno);
}

std::string ipc_socket_path(substring name) {
    if (!valid_name(name))
        return {};
    return socket_path_in(instance_folder_path(), name);
}

ipc_connection::ipc_connection(int fd, bool server_side) : fd_(fd), server_side_(server_side) {}

ipc_connection::ipc_connection(ipc_connection&& other) noexcept {
    *this = std::move(other);
}

ipc_connection& ipc_connection::operator=(ipc_connection&& other) noexcept {
    if (this == &other)
        return *this;
    close();
    // A frame in progress moves with the socket, so nothing read so far is lost.
    fd_ = other.fd_;
    server_side_ = other.server_side_;
    std::memcpy(header_, other.header_, sizeof header_);
    header_size_ = other.header_size_;
    payload_length_ = other.payload_length_;
    payload_ = std::move(other.payload_);
    send_timeout_ms = other.send_timeout_ms;
    other.fd_ = -1;
    other.header_size_ = 0;
    other.payload_.clear();
    return *this;
}

void ipc_connection::close() {
    close_fd(fd_);
    header_size_ = 0;
    payload_length_ = 0;
    payload_.clear();
    payload_.shrink_to_fit();
}

bool ipc_connection::send(substring payload) {
    if (fd_ < 0 || payload.length() > ipc_max_message)
        return false;
    char header[8];
    encode_length(payload.length(), header);
    const std::int64_t deadline =
        server_side_ ? static_cast<std::int64_t>(tick_count_ms()) + send_timeout_ms : -1;
    if (write_all(fd_, header, 8, deadline) && write_all(fd_, payload.begin, payload.length(), deadline))
        return true;
    // Part of a frame may be on the wire: the stream cannot be resynchronised.
    if (server_side_)
        close();
    return false;
}

optional<binary_input_stream> ipc_connection::receive(inline_buffer& buffer) {
    if (fd_ < 0)
        return {};
    return server_side_ ? receive_polled(buffer) : receive_blocking(buffer);
}

optional<binary_input_stream> ipc_connection::receive_blocking(inline_buffer& buffer) {
    unsigned char header[8];
    if (!read_exactly(fd_, reinterpret_cast<char*>(header), 8))
        return {};
    const std::uint64_t length = decode_length(header);
    if (length > ipc_max_message)
        return {};
    buffer.resize(length);
    if (!read_exactly(fd_, buffer.data(), length))
        return {};
    return binary_input_stream(buffer.data(), buffer.data() + length);
}

// Takes whatever has arrived without waiting. The header may come in pieces on a stream socket and
// is gathered across calls; the payload is gathered in the connection, so a slow or stalled client
// only keeps its own frame waiting.
optional<binary_input_stream> ipc_connection::receive_polled(inline_buffer& buffer) {
    for (;;) {
        char* target;
        std::size_t wanted;
        if (header_size_ < 8) {
            target = reinterpret_cast<char*>(header_) + header_size_;
            wanted = 8 - header_size_;
        } else {
            const std::size_t have = payload_.size();
            wanted = static_cast<std::size_t>(std::min<std::uint64_t>(payload_length_ - have, 65536));
            payload_.resize(have + wanted);
            target = payload_.data() + have;
        }
        const ssize_t got = recv(fd_, target, wanted, MSG_DONTWAIT);
        if (header_size_ >= 8)
            payload_.resize(payload_.size() - wanted + (got > 0 ? static_cast<std::size_t>(got) : 0));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return {};
        if (got <= 0) { // the client closed, possibly inside a frame, or the socket failed
            close();
            return {};
        }
        if (header_size_ < 8) {
            header_size_ += static_cast<unsigned>(got);
            if (header_size_ < 8)
                continue;
            payload_length_ = decode_length(header_);
            if (payload_length_ > ipc_max_message) {
                close();
                return {};
            }
            payload_.clear();
        }
        if (payload_.size() < payload_length_)
            continue;
        buffer.resize(payload_.size());
        if (!payload_.empty())
            std::memcpy(buffer.data(), payload_.data(), payload_.size());
        const std::size_t length = payload_.size();
        header_size_ = 0;
        payload_length_ = 0;
        payload_.clear();
        return binary_input_stream(buffer.data(), buffer.data() + length);
    }
}

bool ipc_connection::client_process_id(pid_t& out) const {
    ucred credentials;
    if (fd_ < 0 || !peer_credentials(fd_, credentials))
        return false;
    out = credentials.pid;
    return true;
}

ipc_listener::ipc_listener(ipc_listener&& other) noexcept {
    *this = std::move(other);
}

ipc_listener& ipc_listener::operator=(ipc_listener&& other) noexcept {
    if (this == &other)
        return *this;
    close();
    fd_ = other.fd_;
    lock_fd_ = other.lock_fd_;
    path_ = std::move(other.path_);
    device_ = other.device_;
    inode_ = other.inode_;
    reported_failure_ = other.reported_failure_;
    other.fd_ = -1;
    other.lock_fd_ = -1;
    other.path_.clear();
    return *this;
}

void ipc_listener::close() {
    // The socket file goes before the name lock is released, so a new server never loses its
    // fresh socket to this one's clean-up.
    if (fd_ >= 0 && socket_file_is_ours())
        unlink(path_.c_str());
    close_fd(fd_);
    close_fd(lock_fd_);
}

bool ipc_listener::socket_file_is_ours() const {
    struct stat info;
    return lstat(path_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_;
}

// The socket file was removed or replaced (a clean-up of the folder, say): listen again, since
// the name lock is still ours. On failure the old socket stays and the next accept tries again.
void ipc_listener::relisten() {
    const int fd = listen_at(path_);
    struct stat info;
    if (fd < 0 || lstat(path_.c_str(), &info) != 0) {
        const int saved = errno;
        if (fd >= 0)
            ::close(fd);
        if (!reported_failure_)
            log_stream() << "Failed to listen on named socket: " << errno_text(saved);
        reported_failure_ = true;
        return;
    }
    ::close(fd_);
    fd_ = fd;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    reported_failure_ = false;
}

result<ipc_connection> ipc_listener::accept() {
    if (fd_ < 0)
        return ipc_failure("Invalid pending handle");
    if (!socket_file_is_ours())
        relisten();
    for (;;) {
        const int fd = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int number = errno;
            if (number == EINTR || number == ECONNABORTED)
                continue;
            if (number == EAGAIN || number == EWOULDBLOCK)
                return ipc_connection();
            if (number == EBADF || number == EINVAL || number == ENOTSOCK || number == EOPNOTSUPP)
                return ipc_failure(errno_text(number));
            // Out of descriptors or memory: the listener stays; the next pass tries again.
            if (!reported_failure_)
                log_stream() << "Failed to listen on named socket: " << errno_text(number);
            reported_failure_ = true;
            return ipc_connection();
        }
        reported_failure_ = false;
        // The pipe carries command lines that open and write files: only this user may send them.
        if (!peer_is_this_user(fd)) {
            ::close(fd);
            continue;
        }
        return ipc_connection(fd, true);
    }
}

result<ipc_listener> create_named(substring name) {
    if (!valid_name(name))
        return ipc_failure(errno_text(EINVAL));
    std::string folder, failure;
    if (!instance_folder(true, folder, failure))
        return ipc_failure(failure);
    ipc_listener listener;
    listener.path_ = socket_path_in(folder, name);
    // The lock decides who owns the name: a dead server's lock is gone with its process, so a
    // socket file found while holding it is stale.
    const std::string lock_path = listener.path_ + ".lock";
    listener.lock_fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (listener.lock_fd_ < 0)
        return ipc_failure(errno_text(errno));
    if (flock(listener.lock_fd_, LOCK_EX | LOCK_NB) != 0) {
        const int number = errno == EWOULDBLOCK ? EADDRINUSE : errno;
        return ipc_failure(errno_text(number));
    }
    listener.fd_ = listen_at(listener.path_);
    struct stat info;
    if (listener.fd_ < 0 || lstat(listener.path_.c_str(), &info) != 0)
        return ipc_failure(errno_text(errno));
    listener.device_ = info.st_dev;
    listener.inode_ = info.st_ino;
    return listener;
}

result<ipc_connection> connect_to_named(substring name) {
    if (!valid_name(name))
        return ipc_failure(errno_text(EINVAL));
    std::string folder, failure;
    if (!instance_folder(false, folder, failure))
        return ipc_failure(failure);
    sockaddr_un address;
    if (!make_address(socket_path_in(folder, name), address))
        return ipc_failure(errno_text(errno));
    ipc_connection connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0), false);
    if (!connection.is_open())
        return ipc_failure(errno_text(errno));
    // A server whose backlog is full makes connect wait; the send time-out bounds that wait.
    timeval busy_wait{0, 500000};
    setsockopt(connection.fd(), SOL_SOCKET, SO_SNDTIMEO, &busy_wait, sizeof busy_wait);
    while (connect(connection.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EISCONN) // an interrupted connect that completed meanwhile
            break;
        if (errno != EINTR)
            return ipc_failure(errno_text(errno));
    }
    timeval no_limit{0, 0};
    setsockopt(connection.fd(), SOL_SOCKET, SO_SNDTIMEO, &no_limit, sizeof no_limit);
    if (!peer_is_this_user(connection.fd()))
        return ipc_failure("The instance pipe belongs to another user");
    return connection;
}
