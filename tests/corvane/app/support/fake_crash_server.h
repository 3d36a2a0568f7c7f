// The pieces of a stand-in crash-generation server: its three events and the response frame that
// carries their descriptors beside it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace test_support {

// dump-request and dump-generated eventfds, and a pipe whose write end the server holds, so that
// its read end (the one passed on) hangs up when the server goes away.
struct fake_crash_server_events {
    int dump_request = eventfd(0, EFD_CLOEXEC);
    int dump_generated = eventfd(0, EFD_CLOEXEC);
    int alive[2] = {-1, -1};

    fake_crash_server_events() { EXPECT_EQ(pipe2(alive, O_CLOEXEC), 0); }
    ~fake_crash_server_events() {
        for (int fd : {dump_request, dump_generated, alive[0], alive[1]})
            if (fd >= 0)
                close(fd);
    }
    fake_crash_server_events(const fake_crash_server_events&) = delete;
    fake_crash_server_events& operator=(const fake_crash_server_events&) = delete;

    // In the order the client expects them.
    std::vector<int> passed() const { return {dump_request, dump_generated, alive[0]}; }

    void go_away() {
        close(alive[1]);
        alive[1] = -1;
    }
    // Bounded wait until the client sets the dump-request event; consumes it.
    bool wait_for_request(int timeout_ms = 5000) const {
        pollfd wait{dump_request, POLLIN, 0};
        if (poll(&wait, 1, timeout_ms) != 1)
            return false;
        uint64_t count = 0;
        return read(dump_request, &count, sizeof count) == sizeof count;
    }
    void signal_generated() const {
        const uint64_t one = 1;
        EXPECT_EQ(write(dump_generated, &one, sizeof one), 8);
    }
};

// One frame of the instance pipe (8-byte little-endian length, then the payload) sent in one
// piece with fds passed beside it.
inline bool send_frame_with_descriptors(int socket, const std::string& payload, const std::vector<int>& fds) {
    std::string frame(8, '\0');
    for (int i = 0; i < 8; ++i)
        frame[i] = static_cast<char>((uint64_t(payload.size()) >> (8 * i)) & 0xff);
    frame += payload;
    iovec data{frame.data(), frame.size()};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)] = {};
    if (!fds.empty() && fds.size() <= 8) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(header), fds.data(), sizeof(int) * fds.size());
    }
    return sendmsg(socket, &message, MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
}

} // namespace test_support
