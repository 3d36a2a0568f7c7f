// How a repository tab reaches its repository: reads and rescans delivered on the tab's queue,
// git commands and signature checks run one at a time, and the synchronous reads of the diff and
// file views.
#pragma once

#include "core/base/result.h"
#include "corvane/operations/commands/diff_selection.h"
#include "corvane/operations/commands/git_command.h"
#include "corvane/operations/operations/operation_result.h"
#include "corvane/operations/operations/rescan_operation.h"
#include "corvane/operations/operations/verify_signature_operation.h"
#include "corvane/operations/reads/blame_operation.h"
#include "corvane/operations/reads/filter_commit_graph_operation.h"
#include "corvane/operations/reads/load_commit_graph_operation.h"
#include "corvane/operations/reads/load_commit_operation.h"
#include "corvane/operations/reads/load_diff_operation.h"
#include "corvane/operations/reads/load_tag_operation.h"
#include "corvane/operations/reads/load_tree_operation.h"
#include "ostrel/attributes/attribute_store.h"
#include "ostrel/io/file_system.h"
#include "ostrel/objects/object_data.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// An object read: the object, nothing (no object and no error), or the store's error.
using object_read = result<std::optional<ostrel::object_data>>;

// Queued operations return at once with the operation, which the caller may cancel on the
// delivery queue until its callback ran, and must forget after the callback, the cancel, or the
// source's end. Every callback runs on the delivery queue, in the order the requests were queued
// on each queue.
class repository_source {
public:
    virtual ~repository_source() = default;

    virtual const std::string& work_tree_path() const = 0;
    virtual const std::string& git_dir_path() const = 0;
    // The git directory, or the one a linked worktree shares.
    virtual const std::string& common_dir_path() const = 0;

    // Command queue: runs after every command queued before it, so it sees their effects.
    virtual rescan_operation* rescan(uint32_t flags, rescan_operation::callback done) = 0;
    // While held, reads wait in the order they were asked for until released: a newly opened
    // window's working changes come before the reads of its history, which would otherwise take
    // turns with the status scan on a busy core. A source that never holds ignores both.
    virtual void hold_reads() {}
    virtual void release_reads() {}
    // Read queue.
    virtual load_commit_operation* load_commit(const ostrel::object_id& id,
                                               load_commit_operation::callback done) = 0;
    virtual load_tag_operation* load_tag(const ostrel::object_id& id, load_tag_operation::callback done) = 0;
    virtual load_tree_operation* load_tree(const ostrel::object_id& commit_id,
                                           load_tree_operation::callback done) = 0;
    virtual load_diff_operation* load_diff(const ostrel::object_id& old_commit,
                                           const ostrel::object_id& new_commit,
                                           load_diff_operation::callback done) = 0;
    // Read queue. Blames path as it is at target, walking the history from start; stores the
    // blamed commits' subjects in the graph (may be null), which outlives the operation.
    virtual blame_operation* blame(commit_graph* graph, const ostrel::object_id& start,
                                   const ostrel::object_id& target, const std::string& path,
                                   blame_operation::callback done) = 0;
    // Command queue.
    virtual verify_signature_operation* verify_signature(const ostrel::object_id& commit_id,
                                                         verify_signature_operation::callback done) = 0;

    // Command queue: the command's git run, or the operation its kind needs. texts are read only
    // by the hunk kinds (stage_hunk, discard_hunk).
    virtual repository_operation* run_command(const git_command& command, const file_diff_texts& texts,
                                              std::unique_ptr<run_command_events> listener) = 0;

    // Starts the commit graph's loading thread; once per source. The caller keeps the reference
    // and cancels the operation before the source goes; the graph outlives both.
    virtual SP<load_commit_graph_repository_operation> load_commit_graph(commit_graph* graph,
                                                                         commit_graph_loaded_callback loaded,
                                                                         commit_graph_idle_callback idle) = 0;
    // Starts a history search on its own thread, once the previous search's thread has ended (the
    // caller cancels it first). `root` is the explicit root commit, zero when none. The caller
    // hands it requests, cancels it when the query changes, and forgets it before the source goes.
    virtual SP<filter_commit_graph_repository_operation>
    filter_commit_graph(commit_graph* graph, const std::string& query, const ostrel::object_id& root,
                        filter_commit_graph_callback callback) {
        (void)graph, (void)query, (void)root, (void)callback;
        return nullptr;
    }

    // Synchronous reads: any thread. The zero id gives nothing without touching the store.
    virtual object_read find_object(const ostrel::object_id& id, ostrel::size_limit limit) = 0;
    virtual object_read find_file_at_commit(const std::string& path, const ostrel::object_id& commit_id) = 0;
    // The large-file store's copy of the object; a name that is not 64 lower-case hexadecimal
    // digits reads nothing (a null region).
    virtual result<ostrel::mem_region_ptr> read_lfs_object(const std::string& name,
                                                           ostrel::size_limit limit) = 0;
    // The working file, through its clean filter when one applies and the repository is trusted;
    // a filter that fails gives the unfiltered content.
    virtual result<ostrel::mem_region_ptr> read_working_file(const std::string& path,
                                                             ostrel::size_limit limit) = 0;
    virtual ostrel::path_attributes get_attributes(const std::string& path) = 0;

    virtual void input_focus_gained() = 0;
    virtual void input_focus_lost() = 0;
};
