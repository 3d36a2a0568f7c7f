// The repository source over the program's own git engine and the git runner: a "git_queue"
// thread for commands, rescans and signature checks, a "read_queue" thread for reads.
#pragma once

#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"
#include "corvane/operations/git/git_process_settings.h"
#include "corvane/operations/operations/exec_operation.h"
#include "corvane/operations/operations/reported_command_operation.h"
#include "corvane/operations/source/pack_release.h"
#include "corvane/operations/source/queued_operation.h"
#include "corvane/operations/source/repository_source.h"
#include "ostrel/layout/discovery.h"

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace ostrel {
class attribute_store;
class config;
class filter_driver_table;
class object_store;
class posix_file_system;
class repository;
} // namespace ostrel

class edit_commit_operation;
class interactive_edit_commit_operation;
class patch_operation;

class ostrel_repository_source final : public repository_source {
public:
    // Use create_repository_source.
    ostrel_repository_source(std::unique_ptr<ostrel::posix_file_system> fs,
                             std::unique_ptr<ostrel::repository> repository,
                             const git_process_settings* settings, work_queue& delivery);
    // On the delivery queue: runs every task already queued to its end, then frees the engine.
    // Deliveries those tasks post still arrive afterwards and touch only their operations.
    ~ostrel_repository_source() override;

    const std::string& work_tree_path() const override { return work_tree_; }
    const std::string& git_dir_path() const override { return git_dir_; }
    const std::string& common_dir_path() const override { return common_dir_; }

    rescan_operation* rescan(uint32_t flags, rescan_operation::callback done) override;
    void hold_reads() override;
    void release_reads() override;
    load_commit_operation* load_commit(const ostrel::object_id& id,
                                       load_commit_operation::callback done) override;
    load_tag_operation* load_tag(const ostrel::object_id& id, load_tag_operation::callback done) override;
    load_tree_operation* load_tree(const ostrel::object_id& commit_id,
                                   load_tree_operation::callback done) override;
    load_diff_operation* load_diff(const ostrel::object_id& old_commit, const ostrel::object_id& new_commit,
                                   load_diff_operation::callback done) override;
    blame_operation* blame(commit_graph* graph, const ostrel::object_id& start,
                           const ostrel::object_id& target, const std::string& path,
                           blame_operation::callback done) override;
    verify_signature_operation* verify_signature(const ostrel::object_id& commit_id,
                                                 verify_signature_operation::callback done) override;
    repository_operation* run_command(const git_command& command, const file_diff_texts& texts,
                                      std::unique_ptr<run_command_events> listener) override;
    SP<load_commit_graph_repository_operation> load_commit_graph(commit_graph* graph,
                                                                 commit_graph_loaded_callback loaded,
                                                                 commit_graph_idle_callback idle) override;
    SP<filter_commit_graph_repository_operation>
    filter_commit_graph(commit_graph* graph, const std::string& query, const ostrel::object_id& root,
                        filter_commit_graph_callback callback) override;
    // Queues a command on the command queue, which owns the operation until it has finished.
    exec_operation* queue_command(std::unique_ptr<exec_operation> operation);

    object_read find_object(const ostrel::object_id& id, ostrel::size_limit limit) override;
    object_read find_file_at_commit(const std::string& path, const ostrel::object_id& commit_id) override;
    result<ostrel::mem_region_ptr> read_lfs_object(const std::string& name,
                                                   ostrel::size_limit limit) override;
    result<ostrel::mem_region_ptr> read_working_file(const std::string& path,
                                                     ostrel::size_limit limit) override;
    ostrel::path_attributes get_attributes(const std::string& path) override;

    void input_focus_gained() override;
    void input_focus_lost() override;

    // For tests: whether a pack release is armed, and whether the packs are released.
    bool pack_release_pending() const { return release_.pending(); }
    bool packs_released() const;

private:
    // What the reads share with the rescans, which replace it after each reload.
    struct published_stores {
        SP<ostrel::object_store> objects;
        SP<ostrel::attribute_store> attributes;
        SP<ostrel::filter_driver_table> filters;
    };

    published_stores stores() const;
    void publish_stores();
    void queue_read(read_repository_operation* operation);
    void post_read(queued_operation<read_repository_operation> queued);
    // Every command task: no pack release between the request and its end. The task may own what
    // it runs (move-only).
    template <class task_type>
    void post_command(task_type task) {
        release_.cancel_pending();
        command_queue_.post([this, task = std::move(task)]() mutable {
            task();
            after_operation();
        });
    }
    reported_command_operation* queue_reported(std::unique_ptr<reported_command_operation> operation);
    patch_operation* queue_patch(std::unique_ptr<patch_operation> operation);
    struct dedicated_runner;
    // The operation of a command that git does not run with its arguments alone (a patch, a
    // commit edit, a work-tree file mode, unstaging everything).
    repository_operation* run_dedicated_command(const git_command& command, const file_diff_texts& texts,
                                                std::vector<std::string>& arguments,
                                                std::vector<environment_variable>& environment,
                                                std::unique_ptr<run_command_events>& listener);
    exec_operation* queue_unstage_all(std::unique_ptr<exec_operation> operation);
    edit_commit_operation* queue_edit_commit(std::unique_ptr<edit_commit_operation> operation);
    interactive_edit_commit_operation*
    queue_interactive_edit(std::unique_ptr<interactive_edit_commit_operation> operation);
    // Every task ends here, on its queue's thread.
    void after_operation() { release_.after_operation(); }

    std::string git_dir_;
    std::string common_dir_;
    std::string work_tree_;
    // The work tree came from the git directory's configuration, so git started in the work tree
    // would not find the git directory by itself: commands get GIT_DIR.
    bool explicit_git_dir_;
    const git_process_settings* settings_;
    std::unique_ptr<ostrel::posix_file_system> fs_;
    std::unique_ptr<ostrel::repository> repository_;
    mutable std::mutex stores_mutex_;
    published_stores stores_;
    work_queue& delivery_;
    pack_release release_;
    work_queue command_queue_;
    work_queue read_queue_;
    thread_queue_runner command_runner_;
    thread_queue_runner read_runner_;
    // The reads asked for while held (hold_reads); any thread may queue a read.
    std::mutex held_reads_mutex_;
    bool holding_reads_ = false;
    std::vector<queued_operation<read_repository_operation>> held_reads_;
    // The commit graph's loader; its thread ends only once the operation is cancelled.
    SP<load_commit_graph_operation> graph_loader_;
    thread_handle graph_thread_;
    // The running history search; a new one starts only once this thread has ended.
    SP<filter_commit_graph_operation> search_;
    thread_handle search_thread_;
};

// Opens the repository at the location for the tab whose queue is `delivery`. A repository whose
// objects are not named by SHA-1 is refused with the engine's message. settings outlive the source.
result<std::unique_ptr<ostrel_repository_source>>
create_repository_source(const ostrel::repository_location& location, const git_process_settings* settings,
                         work_queue* delivery);
