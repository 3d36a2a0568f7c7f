// A repository source that records every request and answers or cancels them when the test says,
// each answer posted to the delivery queue as the real source does; a diff provider likewise.
// The handles are real operations with empty callbacks, kept here, so a cancel can be seen.
#pragma once

#include "core/concurrency/work_queue.h"
#include "corvane/client/service/plain_diff_provider.h"
#include "corvane/client/service/repository_service.h"
#include "corvane/operations/source/repository_source.h"

#include <memory>
#include <string>
#include <vector>

// One recorded request: what was asked, the handle, and the callback the test answers through.
template <class Operation, class Key>
struct recorded_request {
    // What identifies the request: the flags for a rescan, an id or a group of ids and a path for
    // the others.
    Key key;
    // Not owned; the source that made the entry keeps the operation until it is destroyed.
    Operation* operation = nullptr;
    // Kept here because the operation was built without a callback. Answering copies it, so it
    // stays set afterwards.
    typename Operation::callback done;

    // Reads the operation, so the source must still exist.
    bool cancelled() const { return operation->is_cancelled(); }
};

// A command that runs nothing. The service holds it as a handle, while the test reads its inputs
// and drives its listener through start_command and finish_command.
class fake_command_operation final : public repository_operation {
public:
    // Dropping the listener is what silences a command: a start or finish already posted finds it
    // null and does nothing. The object itself stays in the source, so the flag can still be read.
    void cancel() override {
        cancelled = true;
        listener.reset();
    }
    bool cancelled = false;
    // Copies of the arguments, so a test can inspect them after the caller's own are gone.
    git_command command;
    file_diff_texts texts;
    std::unique_ptr<run_command_events> listener;
};

// Stores the graph requests without answering them, so tests can check what was asked for and
// whether the load was cancelled.
class fake_graph_loader final : public load_commit_graph_repository_operation {
public:
    void cancel() override { cancelled = true; }
    // Appends and does not replace, so the order of changing requests can be checked.
    void set_request(commit_graph_request request) override { requests.push_back(std::move(request)); }
    bool cancelled = false;
    std::vector<commit_graph_request> requests;
};

// Asynchronous requests are recorded and wait for an answer, while the synchronous reads reply at
// once with nothing found. A test first lets the service make a request, then answers it by index,
// then runs the queue.
class fake_repository_source final : public repository_source {
public:
    // Keeps a reference, so the queue must outlive the source.
    explicit fake_repository_source(work_queue& delivery) : delivery_(delivery) {}

    // The three paths are returned by reference to the public fields below, so changing a field
    // changes what later calls report.
    const std::string& work_tree_path() const override { return work_tree; }
    const std::string& git_dir_path() const override { return git_dir; }
    const std::string& common_dir_path() const override { return common_dir; }

    rescan_operation* rescan(uint32_t flags, rescan_operation::callback done) override;
    load_commit_operation* load_commit(const ostrel::object_id& id,
                                       load_commit_operation::callback done) override;
    // Tags are not recorded: the caller gets a null handle and the callback is dropped.
    load_tag_operation* load_tag(const ostrel::object_id&, load_tag_operation::callback) override {
        return nullptr;
    }
    load_tree_operation* load_tree(const ostrel::object_id& id, load_tree_operation::callback done) override;
    load_diff_operation* load_diff(const ostrel::object_id& old_id, const ostrel::object_id& new_id,
                                   load_diff_operation::callback done) override;
    blame_operation* blame(commit_graph* graph, const ostrel::object_id& start,
                           const ostrel::object_id& target, const std::string& path,
                           blame_operation::callback done) override;
    verify_signature_operation* verify_signature(const ostrel::object_id& id,
                                                 verify_signature_operation::callback done) override;
    repository_operation* run_command(const git_command& command, const file_diff_texts& texts,
                                      std::unique_ptr<run_command_events> listener) override;
    SP<load_commit_graph_repository_operation> load_commit_graph(commit_graph*, commit_graph_loaded_callback,
                                                                 commit_graph_idle_callback) override;
    // Reports every object as not found, whatever the id or limit.
    object_read find_object(const ostrel::object_id&, ostrel::size_limit) override { return std::nullopt; }
    object_read find_file_at_commit(const std::string&, const ostrel::object_id&) override {
        return std::nullopt;
    }
    // Gives an empty region pointer as a value and not an error, as does read_working_file.
    result<ostrel::mem_region_ptr> read_lfs_object(const std::string&, ostrel::size_limit) override {
        return ostrel::mem_region_ptr();
    }
    result<ostrel::mem_region_ptr> read_working_file(const std::string&, ostrel::size_limit) override {
        return ostrel::mem_region_ptr();
    }
    ostrel::path_attributes get_attributes(const std::string&) override { return {}; }
    void input_focus_gained() override {}
    void input_focus_lost() override {}

    // Answers, each posted to the delivery queue.
    void answer_rescan(size_t index, ostrel::repository_snapshot snapshot, std::string error = {});
    void answer_commit(size_t index, bool success = true);
    void answer_signature(size_t index, std::string text);
    void answer_tree_diff(size_t index, std::vector<ostrel::diff_summary_entry> entries,
                          std::string error = {});
    void answer_blame(size_t index, blame_data data, std::string error = {});
    void answer_tree(size_t index, std::string error = {});
    // The command's listener, as the command queue would drive it.
    void start_command(size_t index);
    void finish_command(size_t index, bool success = true);

    // The git and common directories are equal, as in a repository without linked worktrees. The
    // service rig's subscription names the same git directory and work tree, so change them
    // together.
    std::string git_dir = "/repo/.git";
    std::string common_dir = "/repo/.git";
    std::string work_tree = "/repo";

    // Each list is in request order, and answering or cancelling removes nothing, so an index
    // keeps pointing at the same request. For example, the second rescan is index 1 even after the
    // first was answered.
    std::vector<recorded_request<rescan_operation, uint32_t>> rescans;
    std::vector<recorded_request<load_commit_operation, ostrel::object_id>> commits;
    std::vector<recorded_request<verify_signature_operation, ostrel::object_id>> signatures;
    std::vector<recorded_request<load_diff_operation, tree_diff_key>> tree_diffs;
    std::vector<recorded_request<blame_operation, blame_key>> blames;
    std::vector<recorded_request<load_tree_operation, ostrel::object_id>> trees;
    // Not owned; the same operations are in owned_.
    std::vector<fake_command_operation*> commands;
    // Null until load_commit_graph is first called, then the latest loader.
    SP<fake_graph_loader> graph_loader;

private:
    work_queue& delivery_;
    // Holds every operation except the graph loaders until the source is destroyed. Cancelled ones
    // stay too, because posted answers and recorded_request::cancelled still read them.
    std::vector<std::unique_ptr<repository_operation>> owned_;
};

// File diffs answered by the test with diffs it makes; merges and blobs are never answered.
class fake_diff_provider final : public file_diff_provider {
public:
    struct request final : provider_request {
        // Clearing the callback also frees whatever it captured. The request object remains in the
        // provider's list, so a queued answer can still look at the flag.
        void cancel() override {
            cancelled = true;
            done = nullptr;
        }
        file_diff_key key;
        diff_callback done;
        bool cancelled = false;
    };

    explicit fake_diff_provider(work_queue& delivery) : delivery_(delivery) {}

    provider_request* request_diff(const file_diff_key& key, bool ignore_whitespace,
                                   diff_callback done) override;
    // A null handle means the caller has nothing to cancel; the callback is dropped at once.
    provider_request* request_merge(const file_merge_key&, merge_callback) override { return nullptr; }
    provider_request* request_blob(const blob_key&, blob_callback) override { return nullptr; }
    // Mirrors the two makers below: text_diff gives content, failed_diff does not.
    bool has_content(const file_diff& diff) const override { return diff.status == 0; }
    bool text_sides(const file_diff& diff, file_diff_texts& out) const override;
    shared_file_diff replace_side(const file_diff& base, bool new_side, const predicted_side& side,
                                  bool ignore_whitespace, bool& has_changes) override;

    // A text diff between two texts (status 0), or a failed one.
    static shared_file_diff text_diff(const std::string& old_text, const std::string& new_text);
    static shared_file_diff failed_diff();
    void answer(size_t index, shared_file_diff diff);

    // Held by pointer so that growing the list does not move a request whose address the service
    // or a queued answer holds.
    std::vector<std::unique_ptr<request>> requests;

private:
    work_queue& delivery_;
};

// The setup of a service over the fakes: a fresh source per open, watches recorded by path.
struct fake_service_world {
    explicit fake_service_world(work_queue& queue, timer_scheduler& timers);
    repository_service_setup setup();

    work_queue& queue;
    timer_scheduler& timers;
    // Null until the service opens a repository. The service receives ownership of the fake, so
    // this pointer is good just as long as the service keeps it; the same holds for diffs.
    fake_repository_source* source = nullptr;
    fake_diff_provider* diffs = nullptr;
    // Counts calls to open_source, so a test can tell a shared repository from one opened twice.
    int opens = 0;
    // The position of a path here is what its watch handle encodes, so entries must not be removed
    // or reordered.
    std::vector<std::string> watched;
    std::vector<std::string> stopped;
    std::vector<std::string> advised;
};
