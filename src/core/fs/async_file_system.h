// The asynchronous file system: every operation as a future, or with a callback that is called
// twice, first on an I/O worker thread and then on the main work queue.
#pragma once

#include "core/base/result.h"
#include "core/concurrency/future.h"
#include "core/fs/file.h"
#include "core/text/substring.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class io_scheduler;

// In every callback, paths are views of the request's own copy and data and entries belong to the
// result: what is kept beyond the call must be copied. The first call of each pair runs on an
// "io_worker" thread, the second (main_...) on the main work queue.

class read_file_callback {
public:
    virtual ~read_file_callback() = default;
    // data is null when the file could not be read (or exceeds the limit); an empty file gives a
    // non-null pointer and size 0.
    virtual void file_read(substring path, const char* data, uint64_t size) = 0;
    virtual void main_file_read(substring path, const char* data, uint64_t size) = 0;

    // Why the phases got no bytes (none when they got some): the reader sets it before the first
    // phase, so both phases can tell a missing file from a FIFO or a folder in its place.
    read_failure failure() const { return failure_; }
    void set_failure(read_failure failure) { failure_ = failure; }

private:
    read_failure failure_ = read_failure::none;
};

class stat_file_callback {
public:
    virtual ~stat_file_callback() = default;
    virtual void file_stat(substring path, bool ok, const file_info& info) = 0;
    virtual void main_file_stat(substring path, bool ok, const file_info& info) = 0;
};

class stream_file_callback {
public:
    virtual ~stream_file_callback() = default;
    // One chunk of the requested range: offset is the chunk's position in the file, total the
    // file's size. The last chunk may be empty (and data null).
    virtual void chunk_read(substring path, const char* data, uint64_t size, uint64_t offset,
                            int64_t total) = 0;
    virtual void main_chunk_read(substring path, const char* data, uint64_t size, uint64_t offset,
                                 int64_t total) = 0;
};

class scan_single_dir_callback {
public:
    virtual ~scan_single_dir_callback() = default;
    // Bare entry names, unsorted.
    virtual void dir_scanned(substring directory, const std::vector<file_info>& entries) = 0;
    virtual void main_dir_scanned(substring directory, const std::vector<file_info>& entries) = 0;
};

class scan_dir_callback {
public:
    virtual ~scan_dir_callback() = default;
    // During the walk, on the worker thread: whether to enter this directory.
    virtual bool descend(const file_info& entry) = 0;
    // Full paths, sorted by path without regard to case.
    virtual void tree_scanned(substring root, const std::vector<file_info>& entries) = 0;
    virtual void main_tree_scanned(substring root, const std::vector<file_info>& entries) = 0;
};

class resolve_path_callback {
public:
    virtual ~resolve_path_callback() = default;
    virtual void path_resolved(substring path, bool ok, substring resolved) = 0;
    virtual void main_path_resolved(substring path, bool ok, substring resolved) = 0;
};

// Paths are in the internal form; priority 0 (served first) to 7. Every operation returns at
// once and may be called from any thread, also from a callback's worker-thread call.
class async_file_system {
public:
    virtual ~async_file_system() = default;

    // Disengaged when the file cannot be read or is larger than limit.
    virtual future<optional<std::string>> read_file(substring path, uint64_t limit) = 0;
    virtual void read_file(substring path, std::unique_ptr<read_file_callback> callback, uint64_t limit,
                           int32_t priority) = 0;
    // The info's path is empty. Disengaged when the path cannot be examined.
    virtual future<optional<file_info>> stat_file(substring path) = 0;
    virtual void stat_file(substring path, std::unique_ptr<stat_file_callback> callback,
                           int32_t priority) = 0;
    // Delivers [offset, offset + length) of the file (to its end when length is 0 or reaches past
    // it) in chunks of chunk_size bytes; at least one chunk, empty for an empty range or an
    // unreadable file. A chunk_size of 0 delivers the range as one chunk.
    virtual void stream_file(substring path, uint64_t offset, uint64_t length, uint64_t chunk_size,
                             std::unique_ptr<stream_file_callback> callback, int32_t priority) = 0;
    virtual void scan_single_dir(substring directory, std::unique_ptr<scan_single_dir_callback> callback,
                                 int32_t priority) = 0;
    // The entries whose names match pattern (empty: all); below the root only when recursive.
    virtual void scan_dir(substring root, substring pattern, bool recursive,
                          std::unique_ptr<scan_dir_callback> callback, int32_t priority) = 0;
    // One level of symbolic link resolved.
    virtual future<std::string> resolve_path(substring path) = 0;
    virtual void resolve_path(substring path, std::unique_ptr<resolve_path_callback> callback,
                              int32_t priority) = 0;
    // stat_file, marking a directory reached through a symbolic link.
    virtual future<optional<file_info>> stat_symlink(substring path) = 0;
    // Where other subsystems queue requests of their own.
    virtual io_scheduler& scheduler() = 0;
};
