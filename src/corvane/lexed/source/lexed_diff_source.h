// Diffs, merges and single files read through a repository source, decoded, diffed and lexed on
// the source's own "lex_queue" thread, and delivered on the requester's queue.
#pragma once

#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "ostrel/content/text_stats.h"
#include "ostrel/io/file_system.h"
#include "ostrel/objects/object_id.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class lexing_environment;
class repository_source;
class symbol_index_settings;

class lexed_diff_source {
public:
    // A request as the requester holds it: cancel() on the requester's queue, then forget the
    // pointer. The source frees it: on "lex_queue" when it finds it cancelled there, else after
    // the delivery (the callback skipped when cancelled by then).
    // A request that runs out of memory, in its work or in handing its result back, is answered
    // with its failure: a diff whose file could not be read, or no merge or file at all.
    template <typename Result>
    class request {
    public:
        using callback = std::function<void(Result)>;
        // The failure is made here, with the request, so that answering with it takes no memory.
        request(callback done, Result failure) : done_(std::move(done)), failure_(std::move(failure)) {}
        void cancel() { cancelled_.store(true, std::memory_order_release); }
        bool cancelled() const { return cancelled_.load(std::memory_order_acquire); }

        // For the hand-back to the requester's queue.
        bool is_cancelled() const { return cancelled(); }
        void fail(const char*) noexcept { result_ = failure_; }
        void deliver() { done_(std::move(result_)); }
        // The request goes with a delivery its queue drops: nothing else holds it then.
        bool dropped_from_queue() const { return true; }

    private:
        friend class lexed_diff_source;
        std::atomic<bool> cancelled_{false};
        callback done_;
        Result failure_;
        Result result_;
    };
    using operation = request<file_diff>;
    using merge_operation = request<std::shared_ptr<lexed_merge>>;
    using blob_operation = request<std::shared_ptr<lexed_file>>;

    // Starts "lex_queue". The source and the environment outlive this object.
    lexed_diff_source(work_queue& results, repository_source* source, lexing_environment* environment);
    // Stops "lex_queue" after the request it is working on; requests still queued are freed
    // without their callbacks, and deliveries already posted still arrive on the requester's
    // queue. Cancel outstanding requests first: their pointers are not to be used afterwards.
    ~lexed_diff_source();
    lexed_diff_source(const lexed_diff_source&) = delete;
    lexed_diff_source& operator=(const lexed_diff_source&) = delete;

    // One file's diff. An id equal to working_directory_id() reads the work-tree file through
    // its clean filter; the zero id is an absent side. first_line < end_line limits the diff to
    // those new lines; entire_file shows the whole file as context.
    operation* request_diff(const std::string& path, const ostrel::object_id& old_id,
                            character_encoding old_encoding, const ostrel::object_id& new_id,
                            character_encoding new_encoding, ostrel::newline_normalisation newline,
                            bool ignore_whitespace, uint64_t first_line, uint64_t end_line, bool entire_file,
                            ostrel::size_limit limit, operation::callback done);
    merge_operation* request_merge(const std::string& path, const ostrel::object_id& base,
                                   const ostrel::object_id& ours, const ostrel::object_id& theirs,
                                   merge_operation::callback done);
    // The file at the path in the commit.
    blob_operation* request_blob(const std::string& path, const ostrel::object_id& commit,
                                 blob_operation::callback done);

private:
    work_queue& results_;
    repository_source* source_;
    lexing_environment* environment_;
    std::unique_ptr<symbol_index_settings> symbols_;
    work_queue queue_;
    thread_queue_runner runner_;
};
