// The main-thread model of the repository behind one tab: it opens the repository on the first
// subscription that names one, loads what the page subscribes to and delivers it once per burst,
// runs the page's git commands with a rescan after them, and shows their predicted effect at once.
#pragma once

#include "core/concurrency/thread.h"
#include "core/fs/async_file_system.h"
#include "core/fs/file.h"
#include "core/memory/ref_counted.h"
#include "core/memory/weak_receiver.h"
#include "corvane/browse/effects/repository_effect.h"
#include "corvane/browse/subscriptions/repository_subscription.h"
#include "corvane/client/service/file_diff_provider.h"
#include "corvane/client/service/request_tables.h"
#include "corvane/operations/reads/filter_commit_graph_operation.h"
#include "corvane/operations/reads/load_commit_graph_operation.h"
#include "ostrel/repository/repository_snapshot.h"
#include "platform/px_watch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class async_file_system;
class lexing_environment;
class rescan_operation;
class repository_source;
class timer_scheduler;
class work_queue;
struct git_process_settings;

// How the service reaches what lies outside it; tests put fakes here.
struct repository_service_setup {
    timer_scheduler* timers = nullptr;
    work_queue* ui_queue = nullptr;
    async_file_system* file_system = nullptr;
    const git_process_settings* settings = nullptr;
    // Opens the repository; null, or a failure, leaves the service unloaded. Empty: the engine's
    // source over the settings.
    std::function<result<std::unique_ptr<repository_source>>(const repository_location&)> open_source;
    // Chooses and loads the syntaxes file diffs, merges and blobs are lexed with; outlives the
    // service.
    lexing_environment* lexing = nullptr;
    // The file diffs' provider over the source; empty: the lexed diff source's, over lexing (no
    // provider, and no diffs, merges or blobs, without an environment).
    std::function<std::unique_ptr<file_diff_provider>(repository_source&, work_queue&)> make_diff_provider;
    // Directory watches; empty: the platform's.
    std::function<px_watch_t*(const std::string& path, bool recursive, px_watch_callback, void*)> start_watch;
    std::function<void(px_watch_t*)> stop_watch;
    std::function<void(px_watch_t*, const std::string& path)> advise_watch;
    // Holds the history's reads from the opening until the page has taken the first status of the
    // work tree. Only with one usable core: there the reads would take turns with the status scan
    // and delay the first changes rows, while with more cores they run beside it at no cost to it.
    bool hold_reads_until_status = usable_core_count() == 1;
};

class repository_service {
public:
    explicit repository_service(repository_service_setup setup);
    virtual ~repository_service();
    repository_service(const repository_service&) = delete;
    repository_service& operator=(const repository_service&) = delete;

    // Compares what the page wants with what is loaded, issues the missing reads and delivers what
    // is there through the subscription's callbacks; a delivery may post page messages at once.
    virtual void update(repository_subscription&& subscription);
    // Runs or cancels a git command, or rescans.
    virtual void apply(repository_effect&& effect);
    // The tab gained or lost the keyboard focus; the repository source releases its pack
    // mappings a little after losing it.
    virtual void input_focus_changed(bool gained);
    // Names the symbols of the diffs the provider lexes; null until the source exists or without a
    // lexing environment.
    symbol_index_settings* symbol_settings() const { return diffs_ ? diffs_->symbol_settings() : nullptr; }

    // Starts a rescan when one is pending and nothing runs.
    void maybe_rescan();
    // Arms the 50 ms rescan timer unless it is armed.
    void schedule_rescan();

    // The directory watches' reports: the directory whose entries changed, or with whole set the
    // watched directory itself.
    void git_dir_changed(const char* path, bool whole);
    void common_dir_changed(const char* path, bool whole);
    void working_dir_changed(const char* path, bool whole);
    // Any change in the commit template's directory.
    void template_dir_changed();

    // For tests and the page's queries.
    const ostrel::repository_snapshot& snapshot() const { return snapshot_; }
    repository_source* source() const { return source_.get(); }
    bool rescan_running() const { return rescan_in_flight_ != nullptr; }
    bool rescan_timer_armed() const { return static_cast<bool>(rescan_timer_); }
    bool graph_stale() const { return graph_stale_; }
    size_t command_count() const { return commands_.size(); }
    const predicted_diff_table& predicted_file_diffs() const { return predicted_file_diffs_; }

protected:
    // For test doubles that override the three calls: a service that never opens a repository. Out of
    // line, where the source it never makes is a complete type.
    repository_service();

private:
    struct running_command {
        uint64_t id = 0;
        git_command command;
        repository_operation* operation = nullptr;
    };
    class command_listener;

    void open_repository(const repository_subscription& s);
    void update_filter(repository_subscription& s);
    void give_filter_heads();
    void start_watches();
    void stop_watches();
    void cancel_everything();

    // Commands and rescans.
    void run_command(repository_run&& run);
    void cancel_command(uint64_t id);
    void command_finished(uint64_t id, const operation_result& result);
    void rescan_done(size_t started_commands, uint32_t mask, const operation_result& result,
                     ostrel::repository_snapshot&& s);
    // Lets the reads held since the repository opened go.
    void release_held_reads();
    void advise_new_directories(px_watch_t* watch, const std::string& root,
                                const ostrel::shared_directory_list& old_list,
                                const ostrel::shared_directory_list& new_list);
    uint32_t predict(const git_command& command, ostrel::repository_snapshot& s);
    file_diff_texts hunk_context(const git_command& command) const;

    // Reconciliation, one step per kind.
    void update_commits(std::vector<ostrel::object_id>&& wanted);
    void update_signatures(std::vector<ostrel::object_id>&& wanted);
    void update_tree_diffs(std::vector<tree_diff_key>&& wanted);
    void update_file_merges(std::vector<file_merge_key>&& wanted);
    void update_blame_requests(std::vector<blame_key>&& wanted, commit_graph* graph);
    void update_blob_requests(std::vector<blob_key>&& wanted);
    void update_tree_requests(std::vector<ostrel::object_id>&& wanted);
    void update_file_diffs(std::vector<file_diff_key>&& wanted);
    // The commit template file: read when its path changes and again whenever its directory
    // reports a change that alters the file's size, times or identity.
    void update_commit_template(const std::string& path);
    void read_commit_template_file();
    void stop_template_watch();
    // The setup's file system, else one of the service's own.
    async_file_system& template_file_system();

    // Answers and deliveries.
    void file_diff_loaded(const file_diff_key& key, shared_file_diff diff);
    void prune_file_diffs();
    // Drops answered entries whose read failed, so that the next update asks again.
    void drop_failed_entries();
    void post_delivery(bool& pending, void (repository_service::*deliver)());
    void deliver_commits();
    void deliver_signatures();
    void deliver_tree_diffs();
    void deliver_file_diffs();
    void deliver_file_merges();
    void deliver_blames();
    void deliver_blobs();
    void deliver_trees();

    repository_service_setup setup_;
    std::string template_path_;
    std::string template_text_;
    file_info template_info_;
    px_watch_t* template_watch_ = nullptr;
    std::unique_ptr<async_file_system> owned_file_system_;
    int32_t page_number_ = 0;
    bool open_failed_ = false;
    std::unique_ptr<repository_source> source_;
    std::unique_ptr<file_diff_provider> diffs_;
    ostrel::repository_snapshot snapshot_;
    uint32_t snapshot_changes_ = 0;
    // A snapshot from a rescan that succeeded has been delivered.
    bool have_good_snapshot_ = false;
    // The source holds the reads from the opening until the page has taken the first snapshot of
    // the work tree (the next update after it was posted): on a busy or single core the history's
    // reads would otherwise take turns with the status scan and the changes list's first build.
    bool reads_held_ = false;
    bool release_reads_at_update_ = false;
    uint32_t rescan_flags_ = 0;
    px_watch_t* git_dir_watch_ = nullptr;
    px_watch_t* common_dir_watch_ = nullptr;
    px_watch_t* working_dir_watch_ = nullptr;
    rescan_operation* rescan_in_flight_ = nullptr;
    SP<ref_counted> rescan_timer_;

    std::function<void(ostrel::repository_snapshot, uint32_t)> on_snapshot_;
    std::function<void(uint64_t, const git_command&)> on_command_started_;
    std::function<void(uint64_t, const std::string&)> on_command_output_;
    std::function<void(uint64_t, const operation_result&)> on_command_finished_;
    std::function<void(const std::string&)> on_rescan_error_;
    std::function<void(const std::string&)> on_commit_template_;

    SP<load_commit_graph_repository_operation> graph_operation_;
    std::optional<history_filter> filter_;
    SP<filter_commit_graph_repository_operation> filter_operation_;
    // Whether the loader has said it loaded all the current refs reach; a search started
    // after that is told at once.
    bool graph_idle_ = false;

    std::vector<ostrel::object_id> wanted_commits_;
    commit_table commit_requests_;
    std::function<void(std::vector<commit_handle>&&, std::vector<commit_read_failure>&&)> on_commits_;
    bool commits_delivery_pending_ = false;

    std::vector<ostrel::object_id> wanted_signatures_;
    signature_table signature_requests_;
    std::function<void(std::vector<signature_delivery>&&)> on_signatures_;
    bool signatures_delivery_pending_ = false;

    std::vector<tree_diff_key> wanted_tree_diffs_;
    tree_diff_table tree_diff_requests_;
    std::function<void(std::vector<tree_diff_delivery>&&)> on_tree_diffs_;
    bool tree_diffs_delivery_pending_ = false;

    std::vector<file_diff_key> wanted_file_diffs_;
    file_diff_table file_diff_requests_;
    std::function<void(std::vector<file_diff_delivery>&&)> on_file_diffs_;
    bool file_diffs_delivery_pending_ = false;

    std::vector<file_merge_key> wanted_file_merges_;
    file_merge_table file_merge_requests_;
    std::function<void(std::vector<file_merge_delivery>&&)> on_file_merges_;
    bool file_merges_delivery_pending_ = false;

    std::vector<blame_key> wanted_blames_;
    blame_table blame_requests_;
    std::function<void(std::vector<blame_delivery>&&)> on_blames_;
    bool blames_delivery_pending_ = false;

    std::vector<blob_key> wanted_blobs_;
    blob_table blob_requests_;
    std::function<void(std::vector<blob_delivery>&&)> on_blobs_;
    bool blobs_delivery_pending_ = false;

    std::vector<ostrel::object_id> wanted_trees_;
    tree_table tree_requests_;
    std::function<void(std::vector<tree_delivery>&&)> on_trees_;
    bool trees_delivery_pending_ = false;

    bool ignore_whitespace_ = false;
    predicted_diff_table predicted_file_diffs_;
    std::vector<running_command> commands_;
    uint64_t command_counter_ = 0;
    size_t finished_commands_ = 0;
    bool graph_stale_ = false;
    // Set when failed reads were dropped: the next update asks for them again.
    bool retry_failed_reads_ = false;
    // Shared with every delivery the service posts; cleared first at destruction.
    weak_receiver<repository_service> anchor_{this};
};
