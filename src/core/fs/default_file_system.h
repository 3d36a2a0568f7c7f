// The program's asynchronous file system over its own I/O scheduler.
#pragma once

#include "core/concurrency/io_scheduler.h"
#include "core/fs/async_file_system.h"

// Implements the asynchronous file interface on a scheduler that it owns. Each operation packs its
// arguments into a request, queues it and returns at once; the blocking work happens later on a
// worker thread. Future versions take no priority, callback versions pass theirs on to the queue.
class default_file_system final : public async_file_system {
public:
    // Completions go to main_queue; worker_count "io_worker" threads do the work.
    default_file_system(work_queue& main_queue, int32_t worker_count);
    // Shuts the scheduler down (see io_scheduler).
    ~default_file_system() override = default;

    future<optional<std::string>> read_file(substring path, uint64_t limit) override;
    void read_file(substring path, std::unique_ptr<read_file_callback> callback, uint64_t limit,
                   int32_t priority) override;
    future<optional<file_info>> stat_file(substring path) override;
    void stat_file(substring path, std::unique_ptr<stat_file_callback> callback, int32_t priority) override;
    void stream_file(substring path, uint64_t offset, uint64_t length, uint64_t chunk_size,
                     std::unique_ptr<stream_file_callback> callback, int32_t priority) override;
    void scan_single_dir(substring directory, std::unique_ptr<scan_single_dir_callback> callback,
                         int32_t priority) override;
    void scan_dir(substring root, substring pattern, bool recursive,
                  std::unique_ptr<scan_dir_callback> callback, int32_t priority) override;
    future<std::string> resolve_path(substring path) override;
    void resolve_path(substring path, std::unique_ptr<resolve_path_callback> callback,
                      int32_t priority) override;
    future<optional<file_info>> stat_symlink(substring path) override;
    // The reference is valid only as long as this object; requests queued through it share the
    // workers with the file operations.
    io_scheduler& scheduler() override { return scheduler_; }

private:
    // The only state of the class, so operations called from several threads at once meet nowhere
    // but in its queue.
    io_scheduler scheduler_;
};
