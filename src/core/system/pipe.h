// Anonymous pipes: a read end and a write end, closed with their owner.
#pragma once

#include "core/base/result.h"

#include <cstdint>

struct pipe_handles {
    int read_end = -1;
    int write_end = -1;

    pipe_handles() = default;
    pipe_handles(int read_fd, int write_fd) : read_end(read_fd), write_end(write_fd) {}
    pipe_handles(pipe_handles&& other) noexcept;
    pipe_handles& operator=(pipe_handles&& other) noexcept;
    pipe_handles(const pipe_handles&) = delete;
    pipe_handles& operator=(const pipe_handles&) = delete;
    ~pipe_handles();

    void close_read_end();
    void close_write_end();
};

// Both ends are close-on-exec, so a child started by another thread meanwhile never inherits them.
enum : uint32_t {
    // Both ends non-blocking.
    pipe_non_blocking = 1,
};

// A new pipe; on failure the error "CreateNamedPipe failed" located at create in core/pipe.
result<pipe_handles> create_pipe(uint32_t flags);
