// File requests: future-style computations that fulfil a promise, and callback-style requests
// whose results are delivered on the worker and then on the main queue.
#include "core/fs/default_file_system.h"

#include "core/base/log.h"
#include "core/fs/file.h"
#include "core/fs/path.h"
#include "core/memory/memory_arena.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace {

// Turns each file operation into a request object and queues it on the scheduler. A future-style
// call wraps a plain function in a request whose return value fulfils a promise. A callback-style
// call builds a subclass of callback_request, whose work() does the blocking I/O on a worker
// thread, fills a result and passes it to result_helper::deliver for the two callback phases. Each
// result holds a reference to its request, so the path and the callback last until the final phase
// is over. The request's destruction is then steered to the main queue.
constexpr int32_t future_priority = 0;
constexpr size_t arena_block_size = 64 * 1024;

// A future-style operation: computes the value on the worker and sets it into the promise.
template <class T>
class bound_io_request final : public pure_io_request {
public:
    using compute_function = T (*)(const std::string& path, uint64_t limit);

    // The path is copied because a substring is only a view, and the caller's text may be gone by
    // the time a worker runs the request.
    bound_io_request(promise<T> value, substring path, uint64_t limit, compute_function compute)
        : promise_(std::move(value)), path_(path.to_string()), limit_(limit), compute_(compute) {}

    // The blocking work finishes before the promise is touched, so whoever holds the future sees
    // either nothing yet or the complete value.
    void execute() override { promise_.set_value(compute_(path_, limit_)); }

private:
    promise<T> promise_;
    std::string path_;
    uint64_t limit_;
    // A plain function pointer carries no state of its own: whatever a computation needs must come
    // in through the path and the limit.
    compute_function compute_;
};

// Callers must spell out T, because it cannot be deduced from the nested compute_function type.
// The future half of the pair stays here to be returned, while the promise half moves into the
// request. Futures carry no priority argument, so they all go in at 0, which is served first.
template <class T>
future<T> queue_computation(io_scheduler& scheduler, substring path, uint64_t limit,
                            typename bound_io_request<T>::compute_function compute) {
    auto [value, producer] = make_future_pair<T>();
    scheduler.enqueue(SP<io_request>(new bound_io_request<T>(std::move(producer), path, limit, compute)),
                      future_priority);
    return value;
}

// An empty file gives an engaged optional holding an empty string; a missing, unreadable or too
// large one gives a disengaged optional.
optional<std::string> read_whole_file(const std::string& path, uint64_t limit) {
    std::string text;
    if (!read_file_to_string(path.c_str(), text, limit))
        return {};
    return text;
}

// The info's path would view the request's copy, which the future outlives.
template <bool (*stat)(const char*, file_info&)>
optional<file_info> stat_without_path(const std::string& path, uint64_t) {
    file_info info;
    // Here stat is the template argument, stat_path or stat_symlink_path, and hides the POSIX
    // function of that name.
    if (!stat(path.c_str(), info))
        return {};
    info.path = substring();
    return info;
}

// Gives real_path the signature that queue_computation expects; the limit has no meaning here.
std::string resolved_path(const std::string& path, uint64_t) {
    return real_path(path);
}

// The base of the callback-style requests: owns its path copy and its callback, both destroyed
// with the request once the last result referring to it is gone, on the main queue's thread.
template <class Callback>
class callback_request : public io_request {
public:
    callback_request(substring path, std::unique_ptr<Callback> callback)
        : path_(path.to_string()), callback_(std::move(callback)) {}

    // A view of path_, valid only while the request lives; results reach it through their
    // reference to the request.
    substring path() const { return path_; }
    Callback& callback() const { return *callback_; }

    // Final, so that no subclass can skip recording the main queue. destroy() needs that pointer,
    // and it must be set before work(), which may already give out references to this request.
    void run(io_worker_context& context) final {
        main_queue_ = context.main_queue;
        work(context);
    }

protected:
    // Each override does its blocking calls here, builds results from `this` and delivers them
    // before it returns.
    virtual void work(io_worker_context& context) = 0;

    // The worker drops its reference after the run, which may come after the main queue has
    // finished with the last result: callbacks belong to the main thread, so the request is then
    // handed there to be destroyed (also when that queue is cleared instead of run).
    void destroy() override {
        // A request that was never run has no queue recorded and is deleted in place by whichever
        // thread drops the last reference. The same holds when that thread is not an I/O worker.
        if (main_queue_ && on_io_worker_thread()) {
            main_queue_->post(new destroy_item(this));
            return;
        }
        delete this;
    }

    std::string path_;
    std::unique_ptr<Callback> callback_;

private:
    // The deletion sits in the destructor and run() does nothing, so the request is freed exactly
    // once whether the queue runs the item or only discards it.
    class destroy_item final : public work_item {
    public:
        explicit destroy_item(callback_request* request) : request_(request) {}
        ~destroy_item() override { delete request_; }
        void run() override {}

    private:
        callback_request* request_;
    };

    // Null until run() has started.
    work_queue* main_queue_ = nullptr;
};

// A result that keeps its request (and so the path and the callback) alive.
template <class Request>
class request_result : public result_helper {
public:
    explicit request_result(Request* request) : request_(request) {}

protected:
    // This reference is what keeps path_ and callback_ valid between the worker phase and the main
    // phase.
    SP<Request> request_;
};

class read_file_request final : public callback_request<read_file_callback> {
public:
    read_file_request(substring path, std::unique_ptr<read_file_callback> callback, uint64_t limit)
        : callback_request(path, std::move(callback)), limit_(limit) {}

    void work(io_worker_context& context) override {
        auto result = std::make_unique<read_file_result>(this);
        // Reads straight into the result's own fields, so both phases later see the same bytes
        // without another copy.
        const read_failure failure =
            try_read_file_into_array(path_.c_str(), limit_, result->data, result->size);
        if (failure == read_failure::none) {
            // A non-null pointer tells an empty file from a failure.
            if (!result->data)
                result->data = std::make_unique<char[]>(1);
        } else {
            // Null data with size 0 is what the callbacks know a failure by; the reason travels
            // separately through failure().
            result->data.reset();
            result->size = 0;
        }
        // Set before either phase runs; the main phase comes after the worker's through the queue.
        callback().set_failure(failure);
        // The result is given away here and must not be touched afterwards.
        result_helper::deliver(std::move(result), context);
    }

private:
    struct read_file_result final : request_result<read_file_request> {
        using request_result::request_result;
        void deliver_on_worker() override {
            request_->callback().file_read(request_->path(), data.get(), size);
        }
        void deliver_on_main() override {
            request_->callback().main_file_read(request_->path(), data.get(), size);
        }
        // Owned by the result: the pointer that the callbacks get dies with it.
        std::unique_ptr<char[]> data;
        uint64_t size = 0;
    };

    // Largest size in bytes that is still read; a bigger file is reported as too_large and not cut
    // short.
    uint64_t limit_;
};

class stat_file_request final : public callback_request<stat_file_callback> {
public:
    using callback_request::callback_request;

    void work(io_worker_context& context) override {
        auto result = std::make_unique<stat_file_result>(this);
        result->ok = stat_path(path_.c_str(), result->info);
        // stat_path leaves info untouched when it fails, so the path is set here for both
        // outcomes. It views the request's copy, which the result keeps alive.
        result->info.path = path();
        result_helper::deliver(std::move(result), context);
    }

private:
    struct stat_file_result final : request_result<stat_file_request> {
        using request_result::request_result;
        void deliver_on_worker() override { request_->callback().file_stat(request_->path(), ok, info); }
        void deliver_on_main() override { request_->callback().main_file_stat(request_->path(), ok, info); }
        file_info info;
        bool ok = false;
    };
};

// Reads a byte range and delivers it piece by piece, each piece as a result of its own. For a
// 10-byte file with offset 2, length 0 and chunk size 4, the range becomes 2 to 10 and the chunks
// are 4 bytes at 2 and 4 bytes at 6.
class stream_file_request final : public callback_request<stream_file_callback> {
public:
    stream_file_request(substring path, std::unique_ptr<stream_file_callback> callback, uint64_t offset,
                        uint64_t length, uint64_t chunk_size)
        : callback_request(path, std::move(callback)), first_(offset), end_(offset + length), length_(length),
          chunk_size_(chunk_size) {}

    void work(io_worker_context& context) override {
        // Stays open across all chunks and closes when work() returns; the results own their bytes
        // and do not need the stream.
        const file_stream opened = open_file(path_.c_str(), "rb");
        FILE* stream = opened.get();
        // Without a stream the range becomes 0 to 0, so the loop below runs once and delivers an
        // empty chunk with null data and total 0.
        if (stream)
            position_stream(stream);
        else
            first_ = end_ = 0;
        current_ = first_;
        // The test comes last so that even an empty range delivers one chunk; a receiver waiting
        // for the end would otherwise hear nothing.
        do {
            uint64_t n = end_ - current_;
            // A chunk size of 0 leaves n at the whole remaining range.
            if (chunk_size_ != 0)
                n = std::min(n, chunk_size_);
            std::unique_ptr<char[]> data;
            if (n > 0) {
                data = std::make_unique_for_overwrite<char[]>(n);
                // After a short read the partial bytes are dropped and the range is cut to end
                // here. The chunk goes out empty, and since n is 0 the loop condition then stops.
                if (fread(data.get(), 1, n, stream) != n) {
                    data.reset();
                    end_ = current_;
                    n = 0;
                }
            }
            auto result = std::make_unique<stream_file_result>(this);
            result->data = std::move(data);
            result->size = n;
            result->offset = current_;
            result->total = total_;
            result_helper::deliver(std::move(result), context);
            current_ += n;
        } while (current_ != end_);
    }

private:
    // Clamps the range to the file and moves the stream to its start.
    void position_stream(FILE* stream) {
        // stream_size also rewinds the stream, so the seek to first_ has to come after it.
        total_ = stream_size(stream);
        struct stat info;
        // stream_size gives up at 2 GiB; the descriptor still knows the size.
        if (total_ < 0 && fstat(fileno(stream), &info) == 0 && S_ISREG(info.st_mode))
            total_ = info.st_size;
        // An unknown size counts as 0 here, which makes the range empty, while total_ stays
        // negative and is passed on as it is.
        const uint64_t size = total_ > 0 ? static_cast<uint64_t>(total_) : 0;
        // An offset beyond the end moves back to the end. With a 10-byte file, offset 20 and
        // length 5, both ends become 10 and one empty chunk at offset 10 is delivered.
        first_ = std::min(first_, size);
        if (length_ == 0 || end_ > size)
            end_ = size;
        // If the stream cannot be moved, the range is emptied, so bytes from a wrong position are
        // never delivered.
        if (fseeko(stream, static_cast<off_t>(first_), SEEK_SET) != 0)
            end_ = first_;
    }

    struct stream_file_result final : request_result<stream_file_request> {
        using request_result::request_result;
        void deliver_on_worker() override {
            request_->callback().chunk_read(request_->path(), data.get(), size, offset, total);
        }
        void deliver_on_main() override {
            request_->callback().main_chunk_read(request_->path(), data.get(), size, offset, total);
        }
        std::unique_ptr<char[]> data;
        uint64_t size = 0;
        uint64_t offset = 0;
        int64_t total = 0;
    };

    uint64_t first_;
    // One past the last byte to deliver; lowered by clamping and by a failed read.
    uint64_t end_;
    uint64_t length_;
    uint64_t chunk_size_;
    // Size of the whole file, not of the requested range; every chunk reports it.
    int64_t total_ = 0;
    uint64_t current_ = 0;
};

// The entries of a listing with the names in one arena of 64 KiB blocks.
struct listing {
    // The entries' paths point into this arena, so the two must travel and die together.
    memory_arena arena{arena_block_size, arena_block_size};
    std::vector<file_info> entries;
};

class scan_single_dir_request final : public callback_request<scan_single_dir_callback> {
public:
    using callback_request::callback_request;

    void work(io_worker_context& context) override {
        auto result = std::make_unique<scan_single_dir_result>(this);
        // A directory that cannot be opened leaves the entries empty, so the callbacks see it just
        // like an empty directory.
        list_directory(path(), result->found.entries, result->found.arena);
        result_helper::deliver(std::move(result), context);
    }

private:
    struct scan_single_dir_result final : request_result<scan_single_dir_request> {
        using request_result::request_result;
        void deliver_on_worker() override {
            request_->callback().dir_scanned(request_->path(), found.entries);
        }
        void deliver_on_main() override {
            request_->callback().main_dir_scanned(request_->path(), found.entries);
        }
        listing found;
    };
};

class scan_dir_request final : public callback_request<scan_dir_callback> {
public:
    scan_dir_request(substring root, substring pattern, bool recursive,
                     std::unique_ptr<scan_dir_callback> callback)
        : callback_request(root, std::move(callback)), pattern_(pattern.to_string()), recursive_(recursive) {}

    void work(io_worker_context& context) override {
        if (recursive_)
            log_stream() << "scanning " << path_;
        auto result = std::make_unique<scan_dir_result>(this);
        // The walker takes a plain function and a user pointer, so the static descend() is passed
        // along with `this` to find the way back to the callback.
        scan_directory_tree(path(), pattern_, recursive_, &scan_dir_request::descend, this,
                            result->found.entries, result->found.arena);
        if (recursive_)
            log_stream() << "scanned " << path_;
        result_helper::deliver(std::move(result), context);
    }

private:
    // Called in the middle of the walk on the worker, before either result phase, and only for a
    // recursive scan.
    static bool descend(const file_info& entry, void* request) {
        return static_cast<scan_dir_request*>(request)->callback().descend(entry);
    }

    struct scan_dir_result final : request_result<scan_dir_request> {
        using request_result::request_result;
        void deliver_on_worker() override {
            request_->callback().tree_scanned(request_->path(), found.entries);
        }
        void deliver_on_main() override {
            request_->callback().main_tree_scanned(request_->path(), found.entries);
        }
        listing found;
    };

    std::string pattern_;
    bool recursive_;
};

class resolve_path_request final : public callback_request<resolve_path_callback> {
public:
    using callback_request::callback_request;

    void work(io_worker_context& context) override {
        auto result = std::make_unique<realpath_result>(this);
        // Takes off one level of link. A path that is not a link, or does not exist, comes back
        // unchanged.
        result->ok = resolve_real_path(path_, result->resolved);
        result_helper::deliver(std::move(result), context);
    }

private:
    struct realpath_result final : request_result<resolve_path_request> {
        using request_result::request_result;
        void deliver_on_worker() override {
            request_->callback().path_resolved(request_->path(), ok, resolved);
        }
        void deliver_on_main() override {
            request_->callback().main_path_resolved(request_->path(), ok, resolved);
        }
        // The callbacks get a view of this string, which is valid only during the call.
        std::string resolved;
        bool ok = false;
    };
};

} // namespace

default_file_system::default_file_system(work_queue& main_queue, int32_t worker_count)
    : scheduler_(main_queue, worker_count) {}

future<optional<std::string>> default_file_system::read_file(substring path, uint64_t limit) {
    return queue_computation<optional<std::string>>(scheduler_, path, limit, &read_whole_file);
}

void default_file_system::read_file(substring path, std::unique_ptr<read_file_callback> callback,
                                    uint64_t limit, int32_t priority) {
    // The callback moves into the request, so from here on its lifetime is bound to the request
    // and not to the caller.
    scheduler_.enqueue(SP<io_request>(new read_file_request(path, std::move(callback), limit)), priority);
}

future<optional<file_info>> default_file_system::stat_file(substring path) {
    // The limit of 0 is a filler: stat_without_path ignores it.
    return queue_computation<optional<file_info>>(scheduler_, path, 0, &stat_without_path<stat_path>);
}

void default_file_system::stat_file(substring path, std::unique_ptr<stat_file_callback> callback,
                                    int32_t priority) {
    scheduler_.enqueue(SP<io_request>(new stat_file_request(path, std::move(callback))), priority);
}

void default_file_system::stream_file(substring path, uint64_t offset, uint64_t length, uint64_t chunk_size,
                                      std::unique_ptr<stream_file_callback> callback, int32_t priority) {
    scheduler_.enqueue(
        SP<io_request>(new stream_file_request(path, std::move(callback), offset, length, chunk_size)),
        priority);
}

void default_file_system::scan_single_dir(substring directory,
                                          std::unique_ptr<scan_single_dir_callback> callback,
                                          int32_t priority) {
    scheduler_.enqueue(SP<io_request>(new scan_single_dir_request(directory, std::move(callback))), priority);
}

void default_file_system::scan_dir(substring root, substring pattern, bool recursive,
                                   std::unique_ptr<scan_dir_callback> callback, int32_t priority) {
    scheduler_.enqueue(SP<io_request>(new scan_dir_request(root, pattern, recursive, std::move(callback))),
                       priority);
}

future<std::string> default_file_system::resolve_path(substring path) {
    return queue_computation<std::string>(scheduler_, path, 0, &resolved_path);
}

void default_file_system::resolve_path(substring path, std::unique_ptr<resolve_path_callback> callback,
                                       int32_t priority) {
    scheduler_.enqueue(SP<io_request>(new resolve_path_request(path, std::move(callback))), priority);
}

future<optional<file_info>> default_file_system::stat_symlink(substring path) {
    // Differs from stat_file only in the stat function, which adds the link flag for a directory
    // reached through a link.
    return queue_computation<optional<file_info>>(scheduler_, path, 0, &stat_without_path<stat_symlink_path>);
}
