// What a page wants of its repository right now: the repository, the history search, every list
// of wanted data and one callback per delivery. Rebuilt whole after every update pass; the
// repository service treats each list as a set and drops what is no longer listed.
#pragma once

#include "corvane/browse/records/browse_page_records.h"
#include "corvane/browse/subscriptions/subscription_keys.h"
#include "corvane/operations/commands/file_diff_key.h"
#include "corvane/operations/operations/verify_signature_operation.h"
#include "corvane/operations/reads/blame_operation.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class commit_graph;
struct commit_summary;
struct git_command;
struct operation_result;
struct tree_data;
namespace ostrel {
struct repository_snapshot;
}

struct repository_location {
    std::string git_dir;
    std::string working_dir;
    bool flag = false; // passed unchanged to the repository source

    bool operator==(const repository_location&) const = default;
};

// The history search a page wants: its query text and the commit it starts from.
struct history_filter {
    std::string query;
    ostrel::object_id root;

    bool operator==(const history_filter&) const = default;
};

using signature_result = std::pair<ostrel::signature_verify_status, std::string>;
// Each check with the commit it was asked for, so that a result never lands on another commit.
using signature_delivery = std::pair<ostrel::object_id, signature_result>;
using file_diff_delivery = std::pair<file_diff_key, shared_file_diff>;
using file_merge_delivery = std::pair<file_merge_key, std::shared_ptr<lexed_merge>>;
using blob_delivery = std::pair<blob_key, std::shared_ptr<lexed_file>>;

// Reads delivered with the error that stopped them (empty after a success), so that a view can
// tell a failed read from an empty answer; the data is whatever the read left.
// A comparison's changed files, one list shared by the service and every delivery of it: a
// comparison can list a whole tree, and it is delivered again whenever the wanted set changes.
using shared_diff_entries = std::shared_ptr<const std::vector<ostrel::diff_summary_entry>>;
struct tree_diff_delivery {
    tree_diff_key key;
    shared_diff_entries entries;
    std::string error;
};
struct blame_delivery {
    blame_key key;
    blame_data blame;
    std::string error;
};
struct tree_delivery {
    ostrel::object_id id;
    std::shared_ptr<tree_data> tree;
    std::string error;
};
// A commit whose object could not be read (missing, cut short, not a commit), with the read's
// error: delivered beside the loaded commits so that the page never shows it as an empty one.
struct commit_read_failure {
    ostrel::object_id id;
    std::string error;

    bool operator==(const commit_read_failure&) const = default;
};

// Functions rather than a listener: each delivery goes to its own lambda that posts one kind of
// message, and the subscription is a value rebuilt every pass.
struct repository_subscription {
    int32_t page_number = 0; // a change makes the service deliver its snapshot again
    repository_location location;
    std::string commit_template_path;

    std::function<void(ostrel::repository_snapshot, uint32_t changes)> on_snapshot;
    std::function<void(uint64_t id, const git_command&)> on_command_started;
    std::function<void(uint64_t id, const std::string&)> on_command_output;
    std::function<void(uint64_t id, const operation_result&)> on_command_finished;
    std::function<void(const std::string&)> on_rescan_error;

    commit_graph* graph = nullptr; // the page's; the loader fills it
    std::function<void(bool rebuilt, bool streamed, std::vector<commit_summary*>)> on_graph_loaded;
    std::function<void()> on_graph_idle;

    std::optional<history_filter> filter;
    std::function<void(std::string query, bool first_chunk, bool complete, std::vector<commit_summary*>,
                       std::vector<filter_commit_data>)>
        on_filtered;

    std::vector<ostrel::object_id> commits;
    // The loaded commits, then the failed reads, each in the order of `commits`.
    std::function<void(std::vector<commit_handle>&&, std::vector<commit_read_failure>&&)> on_commits;
    std::vector<ostrel::object_id> signatures;
    std::function<void(std::vector<signature_delivery>&&)> on_signatures;
    bool ignore_whitespace = false;
    std::vector<tree_diff_key> tree_diffs;
    std::function<void(std::vector<tree_diff_delivery>&&)> on_tree_diffs;
    std::vector<file_diff_key> file_diffs;
    std::function<void(std::vector<file_diff_delivery>&&)> on_file_diffs;
    std::vector<file_merge_key> file_merges;
    std::function<void(std::vector<file_merge_delivery>&&)> on_file_merges;
    std::vector<blame_key> blames;
    std::function<void(std::vector<blame_delivery>&&)> on_blames;
    std::vector<blob_key> blobs;
    std::function<void(std::vector<blob_delivery>&&)> on_blobs;
    std::vector<ostrel::object_id> trees;
    std::function<void(std::vector<tree_delivery>&&)> on_trees;

    std::function<void(const std::string&)> on_commit_template;
};
