// Anonymous pipes over pipe2.
#include "core/system/pipe.h"

#include "core/system/handle.h"

#include <fcntl.h>
#include <unistd.h>
#include <utility>

// Owns the two descriptors of a pipe from create_pipe until they are closed singly or by the
// destructor; a move leaves -1 in the source, so its destructor has no descriptor to close twice.
pipe_handles::pipe_handles(pipe_handles&& other) noexcept
    : read_end(std::exchange(other.read_end, -1)), write_end(std::exchange(other.write_end, -1)) {}

pipe_handles& pipe_handles::operator=(pipe_handles&& other) noexcept {
    // Without this check a self-move would close the very ends it should keep.
    if (this != &other) {
        close_read_end();
        close_write_end();
        read_end = std::exchange(other.read_end, -1);
        write_end = std::exchange(other.write_end, -1);
    }
    return *this;
}

pipe_handles::~pipe_handles() {
    close_read_end();
    close_write_end();
}

void pipe_handles::close_read_end() {
    close_handle_if_valid(read_end);
}

void pipe_handles::close_write_end() {
    close_handle_if_valid(write_end);
}

result<pipe_handles> create_pipe(uint32_t flags) {
    int ends[2];
    // Flags of 0 leave both ends blocking.
    const int pipe_flags = O_CLOEXEC | ((flags & pipe_non_blocking) ? O_NONBLOCK : 0);
    if (pipe2(ends, pipe_flags) != 0)
        return error("create", __FILE__, __LINE__, "CreateNamedPipe failed");
    // pipe2 stores the read end first, matching the constructor's order.
    return pipe_handles(ends[0], ends[1]);
}
