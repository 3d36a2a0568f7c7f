// The instance pipe between processes: framing, peer checks, single ownership of a name, and a
// server loop that no client can stall.
#include "core/system/ipc.h"
#include "core/text/inline_buffer.h"

#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const pipe_name = "corvane.0123456789abcdef0123456789abcdef";

// Every test gets its own runtime folder, so the instance sockets of tests never meet.
class ipc : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        had_runtime_ = old != nullptr;
        if (old)
            old_runtime_ = old;
        setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    }
    void TearDown() override {
        if (had_runtime_)
            setenv("XDG_RUNTIME_DIR", old_runtime_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

    test_support::temp_dir runtime_;
    bool had_runtime_ = false;
    std::string old_runtime_;
};

std::string payload_of(const binary_input_stream& s) {
    return std::string(s.cursor, s.end);
}

std::string binary_message(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(i * 7 + i / 251);
    return s;
}

// Waits (in poll, never sleeping) until the fd is readable; false after 10 seconds.
bool wait_readable(int fd, int timeout_ms = 10000) {
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, timeout_ms) > 0;
}

// Accepts the next client of the listener, waiting for it.
ipc_connection next_client(ipc_listener& listener) {
    for (int round = 0; round < 100; ++round) {
        result<ipc_connection> accepted = listener.accept();
        if (!accepted.ok()) {
            ADD_FAILURE() << accepted.error().message;
            return {};
        }
        if (accepted.value().is_open())
            return accepted.release_value();
        if (!wait_readable(listener.fd()))
            break;
    }
    ADD_FAILURE() << "no client connected";
    return {};
}

// Receives the next whole message on a server connection, waiting for data as it arrives.
optional<std::string> next_message(ipc_connection& connection) {
    inline_buffer buffer;
    while (connection.is_open()) {
        optional<binary_input_stream> got = connection.receive(buffer);
        if (got)
            return payload_of(*got);
        if (!connection.is_open() || !wait_readable(connection.fd()))
            break;
    }
    return {};
}

// A client written without the library, as another program (or another user) might.
int raw_client(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void write_raw(int fd, const std::string& bytes) {
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

std::string frame_header(std::uint64_t length) {
    std::string header(8, '\0');
    for (int i = 0; i < 8; ++i)
        header[i] = static_cast<char>(length >> (8 * i));
    return header;
}

int wait_for_exit(pid_t child) {
    int status = 0;
    EXPECT_TRUE(test_support::wait_for_child(child, status)) << "the child did not end in time";
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(ipc, messages_make_a_round_trip_between_two_processes) {
    result<ipc_listener> created = create_named(pipe_name);
    ASSERT_TRUE(created.ok()) << created.error().message;
    ipc_listener listener = created.release_value();
    const std::vector<std::string> messages = {"", "small message", binary_message(1 << 20)};

    const pid_t child = fork();
    if (child == 0) {
        // The client: send every message and expect each back with a mark in front. _exit keeps
        // the inherited listener's clean-up from running here.
        result<ipc_connection> connected = connect_to_named(pipe_name);
        if (!connected.ok())
            _exit(10);
        ipc_connection client = connected.release_value();
        inline_buffer buffer;
        for (const std::string& message : messages) {
            if (!client.send(message))
                _exit(11);
            optional<binary_input_stream> reply = client.receive(buffer);
            if (!reply || payload_of(*reply) != "echo:" + message)
                _exit(12);
        }
        _exit(0);
    }

    ipc_connection connection = next_client(listener);
    pid_t peer = 0;
    EXPECT_TRUE(connection.client_process_id(peer));
    EXPECT_EQ(peer, child);
    for (const std::string& message : messages) {
        optional<std::string> got = next_message(connection);
        ASSERT_TRUE(got.has_value()) << "message of " << message.size() << " bytes";
        EXPECT_TRUE(*got == message) << "message of " << message.size() << " bytes";
        EXPECT_TRUE(connection.send("echo:" + *got));
    }
    EXPECT_EQ(wait_for_exit(child), 0);
    // The client has gone: the connection reads as closed.
    EXPECT_FALSE(next_message(connection).has_value());
    EXPECT_FALSE(connection.is_open());
}

TEST_F(ipc, a_name_has_one_server_at_a_time_and_a_dead_servers_socket_is_reclaimed) {
    {
        result<ipc_listener> first = create_named(pipe_name);
        ASSERT_TRUE(first.ok()) << first.error().message;
        result<ipc_listener> second = create_named(pipe_name);
        ASSERT_FALSE(second.ok());
        EXPECT_EQ(second.error().message, "Address already in use");
        EXPECT_STREQ(second.error().location.function, "create_named");
        EXPECT_NE(std::string(second.error().location.file).find("src/core/system/ipc"), std::string::npos);

        // Another process is refused the same way.
        const pid_t child = fork();
        if (child == 0)
            _exit(create_named(pipe_name).ok() ? 1 : 0);
        EXPECT_EQ(wait_for_exit(child), 0);
    }
    // The first server is gone (its socket file with it): the name is free again.
    EXPECT_TRUE(create_named(pipe_name).ok());

    // A server killed outright leaves its socket file behind; the next server takes over.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t doomed = fork();
    if (doomed == 0) {
        result<ipc_listener> held = create_named(pipe_name);
        const char ok = held.ok() ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char said = 0;
    ASSERT_EQ(read(ready[0], &said, 1), 1);
    ASSERT_EQ(said, 'y');
    EXPECT_FALSE(create_named(pipe_name).ok()); // alive: refused
    kill(doomed, SIGKILL);
    wait_for_exit(doomed);
    struct stat left;
    ASSERT_EQ(lstat(ipc_socket_path(pipe_name).c_str(), &left), 0) << "the dead server left its socket";
    result<ipc_listener> taken = create_named(pipe_name);
    ASSERT_TRUE(taken.ok()) << taken.error().message;
    result<ipc_connection> client = connect_to_named(pipe_name);
    ASSERT_TRUE(client.ok()) << client.error().message;
    EXPECT_TRUE(next_client(taken.value()).is_open());
    close(ready[0]);
    close(ready[1]);
}

TEST_F(ipc, the_server_refuses_clients_of_another_user) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    result<ipc_listener> created = create_named(pipe_name);
    ASSERT_TRUE(created.ok()) << created.error().message;
    ipc_listener listener = created.release_value();
    // Open the way to the socket, so that only the peer check stands between it and the client.
    const std::string path = ipc_socket_path(pipe_name);
    ASSERT_EQ(chmod(runtime_.path().c_str(), 0711), 0);
    ASSERT_EQ(chmod((runtime_ / "corvane").c_str(), 0711), 0);
    ASSERT_EQ(chmod(path.c_str(), 0777), 0);

    const pid_t child = fork();
    if (child == 0) {
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
            _exit(20);
        const int fd = raw_client(path);
        if (fd < 0)
            _exit(21);
        const std::string frame = frame_header(4) + "evil";
        if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()))
            _exit(0); // already shut out
        char byte;
        // The server drops the connection unread: end of stream (or a reset).
        _exit(recv(fd, &byte, 1, 0) <= 0 ? 0 : 22);
    }
    ASSERT_TRUE(wait_readable(listener.fd()));
    result<ipc_connection> accepted = listener.accept();
    ASSERT_TRUE(accepted.ok());
    EXPECT_FALSE(accepted.value().is_open()) << "a client of another user was handed to the server";
    EXPECT_EQ(wait_for_exit(child), 0);
}

TEST_F(ipc, a_socket_folder_that_is_not_our_own_directory_is_refused) {
    // Someone who planted a link where the folder goes cannot redirect either side.
    test_support::temp_dir elsewhere;
    ASSERT_EQ(symlink(elsewhere.path().c_str(), (runtime_ / "corvane").c_str()), 0);
    result<ipc_listener> server = create_named(pipe_name);
    ASSERT_FALSE(server.ok());
    EXPECT_NE(server.error().message.find("does not belong to this user"), std::string::npos);
    result<ipc_connection> client = connect_to_named(pipe_name);
    ASSERT_FALSE(client.ok());
    EXPECT_STREQ(client.error().location.function, "connect_to_named");

    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        ASSERT_EQ(unlink((runtime_ / "corvane").c_str()), 0);
        ASSERT_EQ(mkdir((runtime_ / "corvane").c_str(), 0700), 0);
        ASSERT_EQ(chown((runtime_ / "corvane").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        EXPECT_FALSE(create_named(pipe_name).ok());
        EXPECT_FALSE(connect_to_named(pipe_name).ok());
    }
}

TEST_F(ipc, the_server_makes_the_folder_and_its_socket_private) {
    ASSERT_EQ(mkdir((runtime_ / "corvane").c_str(), 0755), 0);
    result<ipc_listener> created = create_named(pipe_name);
    ASSERT_TRUE(created.ok());
    struct stat info;
    ASSERT_EQ(stat((runtime_ / "corvane").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(lstat(ipc_socket_path(pipe_name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A socket made again after its file was removed is as private.
    ASSERT_EQ(unlink(ipc_socket_path(pipe_name).c_str()), 0);
    ASSERT_TRUE(created.value().accept().ok());
    ASSERT_EQ(lstat(ipc_socket_path(pipe_name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ipc, frames_arrive_in_pieces_and_broken_frames_close_only_their_connection) {
    result<ipc_listener> created = create_named(pipe_name);
    ASSERT_TRUE(created.ok());
    ipc_listener listener = created.release_value();
    const std::string path = ipc_socket_path(pipe_name);
    inline_buffer buffer;

    // A header in pieces is gathered, not taken for a closed client; so is a payload.
    const int piecewise = raw_client(path);
    ipc_connection pieces = next_client(listener);
    const std::string frame = frame_header(4) + "abcd";
    write_raw(piecewise, frame.substr(0, 3));
    EXPECT_FALSE(pieces.receive(buffer));
    EXPECT_TRUE(pieces.is_open());
    write_raw(piecewise, frame.substr(3, 7));
    EXPECT_FALSE(pieces.receive(buffer));
    EXPECT_TRUE(pieces.is_open());
    write_raw(piecewise, frame.substr(10));
    optional<binary_input_stream> whole = pieces.receive(buffer);
    ASSERT_TRUE(whole);
    EXPECT_EQ(payload_of(*whole), "abcd");

    // Two frames in one write, the first empty, come out one at a time.
    write_raw(piecewise, frame_header(0) + frame_header(2) + "xy");
    optional<binary_input_stream> empty = pieces.receive(buffer);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->remaining(), 0u);
    optional<binary_input_stream> second = pieces.receive(buffer);
    ASSERT_TRUE(second);
    EXPECT_EQ(payload_of(*second), "xy");

    // A stalled client (header and part of its payload, then nothing) never holds up the server.
    const int stalled = raw_client(path);
    ipc_connection waiting = next_client(listener);
    write_raw(stalled, frame_header(100) + "0123456789");
    EXPECT_FALSE(waiting.receive(buffer));
    EXPECT_TRUE(waiting.is_open());

    // A length beyond the cap closes the connection without reserving memory for it.
    const int greedy = raw_client(path);
    ipc_connection capped = next_client(listener);
    write_raw(greedy, frame_header(ipc_max_message + 1) + "x");
    EXPECT_FALSE(capped.receive(buffer));
    EXPECT_FALSE(capped.is_open());

    // A payload cut short by the client's end closes the connection.
    const int quitter = raw_client(path);
    ipc_connection cut = next_client(listener);
    write_raw(quitter, frame_header(100) + "0123456789");
    close(quitter);
    EXPECT_FALSE(cut.receive(buffer));
    EXPECT_FALSE(cut.is_open());

    // The other connections are unaffected.
    EXPECT_TRUE(waiting.is_open());
    EXPECT_TRUE(pieces.send("still here"));
    close(piecewise);
    close(stalled);
    close(greedy);
}

TEST_F(ipc, a_client_that_stops_reading_cannot_hold_up_a_server_send) {
    result<ipc_listener> created = create_named(pipe_name);
    ASSERT_TRUE(created.ok());
    const int sleeper = raw_client(ipc_socket_path(pipe_name));
    ipc_connection connection = next_client(created.value());
    connection.send_timeout_ms = 50;
    EXPECT_FALSE(connection.send(binary_message(16 << 20)));
    EXPECT_FALSE(connection.is_open()); // half a frame went out: the stream is unusable
    close(sleeper);
}

TEST_F(ipc, accept_without_clients_is_not_an_error) {
    result<ipc_listener> created = create_named(pipe_name);
    ASSERT_TRUE(created.ok());
    ipc_listener listener = created.release_value();
    for (int i = 0; i < 3; ++i) {
        result<ipc_connection> none = listener.accept();
        ASSERT_TRUE(none.ok());
        EXPECT_FALSE(none.value().is_open());
    }
    ipc_listener moved = std::move(listener);
    result<ipc_connection> invalid = listener.accept();
    ASSERT_FALSE(invalid.ok());
    EXPECT_EQ(invalid.error().message, "Invalid pending handle");
    EXPECT_STREQ(invalid.error().location.function, "accept");
    EXPECT_TRUE(moved.accept().ok());
}

TEST_F(ipc, a_removed_socket_file_is_listened_on_again) {
    result<ipc_listener> created = create_named(pipe_name);
    ASSERT_TRUE(created.ok());
    ipc_listener listener = created.release_value();
    ASSERT_EQ(unlink(listener.path().c_str()), 0); // a clean-up of the folder, say
    EXPECT_FALSE(connect_to_named(pipe_name).ok());
    ASSERT_TRUE(listener.accept().ok()); // notices and listens again
    result<ipc_connection> client = connect_to_named(pipe_name);
    ASSERT_TRUE(client.ok()) << client.error().message;
    EXPECT_TRUE(next_client(listener).is_open());
    // And a second server is still refused.
    EXPECT_FALSE(create_named(pipe_name).ok());
}

TEST_F(ipc, names_are_checked_and_long_names_are_cut_alike_on_both_ends) {
    for (const char* bad : {"", ".", "..", "a/b", "../escape"}) {
        EXPECT_FALSE(create_named(bad).ok()) << bad;
        EXPECT_FALSE(connect_to_named(bad).ok()) << bad;
        EXPECT_EQ(ipc_socket_path(bad), "") << bad;
    }
    const std::string long_name(300, 'n');
    EXPECT_EQ(ipc_socket_path(long_name).size(), sizeof(sockaddr_un::sun_path) - 1);
    result<ipc_listener> server = create_named(long_name);
    ASSERT_TRUE(server.ok()) << server.error().message;
    result<ipc_connection> client = connect_to_named(long_name);
    ASSERT_TRUE(client.ok()) << client.error().message;
    EXPECT_TRUE(next_client(server.value()).is_open());
}

TEST_F(ipc, connecting_without_a_server_reports_the_system_error) {
    result<ipc_connection> nothing = connect_to_named(pipe_name);
    ASSERT_FALSE(nothing.ok());
    EXPECT_EQ(nothing.error().message, "No such file or directory");
    EXPECT_STREQ(nothing.error().location.function, "connect_to_named");

    // A client's blocking receive refuses a frame beyond the cap.
    result<ipc_listener> created = create_named(pipe_name);
    ASSERT_TRUE(created.ok());
    result<ipc_connection> client = connect_to_named(pipe_name);
    ASSERT_TRUE(client.ok());
    ipc_connection server_side = next_client(created.value());
    const std::string huge = frame_header(ipc_max_message + 1);
    write_raw(server_side.fd(), huge);
    inline_buffer buffer;
    EXPECT_FALSE(client.value().receive(buffer));
    EXPECT_LT(buffer.capacity(), 4096u);
}

} // namespace
