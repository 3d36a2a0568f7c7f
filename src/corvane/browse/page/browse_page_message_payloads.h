// The records browse page messages carry when one value is not enough. Each names its fields as
// the poster and the update read them.
#pragma once

#include "core/json/json_value.h"
#include "corvane/browse/page/browse_page_records.h"
#include "corvane/browse/page/browse_page_state_records.h"
#include "corvane/operations/commands/file_diff_key.h"
#include "corvane/operations/commands/git_command.h"
#include "corvane/operations/operations/operation_result.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/repository/repository_snapshot.h"
#include "ui/controls/commands/command.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct commit_summary;

// kind 5
struct snapshot_payload {
    ostrel::repository_snapshot snapshot;
    uint32_t changes = 0;
};

// kind 7: the nodes belong to the page's commit graph.
struct graph_loaded_payload {
    bool rebuilt = false;
    bool streamed = false;
    std::vector<commit_summary*> commits;
};

// kind 8
struct filtered_graph_payload {
    std::string query;
    bool first_chunk = false;
    bool complete = false;
    std::vector<commit_summary*> commits;
    std::vector<filter_commit_data> matches; // parallel to commits
};

// kind 18
struct visible_rows_payload {
    int32_t first = 0;
    int32_t extent = 0;
};

// kind 20: asks before running the command.
struct confirm_git_command_payload {
    std::string message;
    std::string title;
    std::string button_caption;
    git_command command;
};

// kind 23
struct set_commit_message_payload {
    std::string text;
    bool focus = false;
};

// kind 25: posters without a choice send {0, false}.
struct commit_options_payload {
    int32_t mode = 0;
    bool no_verify = false;
};

// kind 27
struct edit_commit_message_payload {
    std::string text;
    ostrel::object_id commit;
};

// kind 42: the palette opens on this command with its arguments (a JSON object).
struct command_palette_payload {
    std::string command;
    value arguments;
    context_variable_map context;
};

// kinds 54, 55, 56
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

// kind 58
struct file_collapse_payload {
    std::string key;
    bool collapsed_by_default = false;
};

// kind 59
struct section_files_payload {
    int32_t section = 0;
    bool flag = false;
};

// kind 63: remember pushes the current location first.
struct search_payload {
    std::string query;
    bool remember = false;
};

// kind 71
struct blame_file_payload {
    std::string path;
    int64_t line = 0;
};

// kind 73: a zero commit means the selection, else HEAD.
struct blame_file_at_payload {
    ostrel::object_id commit;
    std::string path;
    int64_t line = 0;
};

// kind 78
struct image_diff_state_payload {
    std::string path;
    image_diff_record record;
};

// kind 81
struct full_context_payload {
    std::string path;
    ostrel::object_id old_id;
    ostrel::object_id new_id;
};

// kind 82
struct hunk_context_payload {
    file_diff_key key;
    int64_t hunk_index = 0;
    int32_t lines = 0;
    bool above = false;
};

// kind 85
struct set_git_user_payload {
    std::string name;
    std::string email;
    bool global = false;
};

// kind 89: the node belongs to the page's commit graph.
struct merge_expanded_payload {
    commit_summary* commit = nullptr;
    bool expanded = false;
};

// kind 90
struct ref_hidden_payload {
    ostrel::owning_parsed_ref ref;
    bool hidden = false;
};

// kind 95
struct ref_expanded_payload {
    std::string name;
    bool erase = false;
    bool expanded = false;
};

// kind 101: what the search input's controls send. Stand-in until the input exists: kind 0 the
// text changed, 1 an older entry, 2 a newer entry, 3 the entry at index.
struct history_input_message {
    int32_t kind = 0;
    std::string text;
    int32_t index = 0;
};
