/*
 * Answers an asynchronous read before the call returns, running both phases in order with no
 * bytes, and clears the info of every stat.
 */
#include "ui/resources/volumes/empty_volume.h"

#include "core/fs/async_file_system.h"

void empty_volume::read_file_async(substring path, std::unique_ptr<read_file_callback> callback, uint64_t) {
    callback->file_read(path, nullptr, 0);
    callback->main_file_read(path, nullptr, 0);
}

bool empty_volume::stat(substring, file_info& out) {
    out = file_info{};
    out.size = 0;
    out.last_write_time = 0;
    out.creation_time = 0;
    return false;
}
