// A message to the browse page: its kind and the payload that kind carries. Every change to the
// page passes through its update in message order.
#pragma once

#include "corvane/browse/subscriptions/repository_subscription.h"
#include "corvane/operations/commands/git_command.h"
#include "corvane/operations/operations/operation_result.h"
#include "ostrel/repository/repository_snapshot.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

enum class browse_page_message_kind : int32_t {
    show_error = 2,
    repository_snapshot = 5,
    commit_template = 6,
    commit_graph_loaded = 7,
    filtered_graph = 8,
    refresh_upstream_status = 9,
    deliver_commits = 10,
    deliver_signatures = 11,
    deliver_tree_diffs = 12,
    deliver_file_diffs = 13,
    deliver_merges = 14,
    deliver_blames = 15,
    deliver_blobs = 16,
    deliver_trees = 17,
    set_visible_history_rows = 18,
    command_started = 54,
    command_output = 55,
    command_finished = 56,
    toggle_file_collapsed = 58,
    load_anyway = 61,
};

struct snapshot_payload {
    ostrel::repository_snapshot snapshot;
    uint32_t changes = 0;
};

struct graph_loaded_payload {
    bool rebuilt = false;
    bool streamed = false;
    std::vector<commit_summary*> commits;
};

struct filtered_graph_payload {
    std::string query;
    bool first_chunk = false;
    bool complete = false;
    std::vector<commit_summary*> commits;
    std::vector<filter_commit_data> matches; // parallel to commits
};

struct command_started_payload {
    uint64_t id = 0;
    git_command command;
};

struct command_output_payload {
    uint64_t id = 0;
    std::string text;
};

struct command_finished_payload {
    uint64_t id = 0;
    operation_result result;
};

struct visible_rows_payload {
    int32_t first = 0;
    int32_t extent = 0;
};

struct file_collapse_payload {
    std::string key;
    bool collapsed_by_default = false;
};

using browse_page_payload =
    std::variant<std::monostate, std::string, snapshot_payload, graph_loaded_payload, filtered_graph_payload,
                 std::vector<commit_handle>, std::vector<signature_result>, std::vector<tree_diff_delivery>,
                 std::vector<file_diff_delivery>, std::vector<file_merge_delivery>,
                 std::vector<blame_delivery>, std::vector<blob_delivery>, std::vector<tree_delivery>,
                 command_started_payload, command_output_payload, command_finished_payload,
                 visible_rows_payload, file_collapse_payload>;

struct browse_page_message {
    browse_page_message_kind kind{};
    browse_page_payload payload;
};

using browse_page_post = std::function<void(browse_page_message&&)>;
