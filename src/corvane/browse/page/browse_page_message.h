// A message to the browse page: its kind and the payload that kind carries. Every change to the
// page passes through its update in message order.
#pragma once

#include "corvane/browse/effects/dialog_effect.h"
#include "corvane/browse/effects/gitflow_config.h"
#include "corvane/browse/page/browse_page_message_kind.h"
#include "corvane/browse/page/browse_page_message_payloads.h"
#include "corvane/browse/subscriptions/repository_subscription.h"
#include "ostrel/index/index.h"
#include "ostrel/refs/refs.h"
#include "ui/controls/table/index_set.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

class settings;

// The page's settings, read by kind 1; the page owns them.
struct settings_reference {
    const settings* page_settings = nullptr;
};

// One alternative per payload shape; several kinds share a shape (kinds 2, 6, 24, 47, 61, 66, 69
// and 98 carry one text). Kinds without a payload hold std::monostate.
using browse_page_payload = std::variant<
    std::monostate, std::string, value, bool, int32_t, int64_t, uint64_t, uint8_t, ostrel::object_id,
    settings_reference, index_set, file_selection_target, snapshot_payload, graph_loaded_payload,
    filtered_graph_payload, std::vector<commit_handle>, std::vector<signature_result>,
    std::vector<tree_diff_delivery>, std::vector<file_diff_delivery>, std::vector<file_merge_delivery>,
    std::vector<blame_delivery>, std::vector<blob_delivery>, std::vector<tree_delivery>, visible_rows_payload,
    git_command, confirm_git_command_payload, set_commit_message_payload, commit_options_payload,
    edit_commit_message_payload, command_palette_payload, command_started_payload, command_output_payload,
    command_finished_payload, file_collapse_payload, section_files_payload, search_payload,
    blame_file_payload, blame_file_at_payload, image_diff_state_payload, full_context_payload,
    hunk_context_payload, set_git_user_payload, ostrel::unmerged_file, merge_tool_view_record,
    merge_expanded_payload, ref_hidden_payload, ostrel::owning_parsed_ref, ref_expanded_payload,
    gitflow::config, merge_target_record, history_input_message, dialog_effect>;

// Messages can be large (a whole repository snapshot), so they move from poster to update; a copy
// is asked for by name.
struct browse_page_message {
    browse_page_message_kind kind{};
    browse_page_payload payload;

    browse_page_message() = default;
    browse_page_message(browse_page_message_kind k, browse_page_payload p = {})
        : kind(k), payload(std::move(p)) {}
    browse_page_message(browse_page_message&&) noexcept = default;
    browse_page_message& operator=(browse_page_message&&) noexcept = default;
    browse_page_message(const browse_page_message&) = delete;
    browse_page_message& operator=(const browse_page_message&) = delete;
    ~browse_page_message() = default;
};

// A deep copy: the copy shares no payload memory with the original, except commit graph nodes and
// loaded data, which the page's graph and the repository service own, and what a dialog's
// continuations captured (the callables themselves are copied).
browse_page_message copy_browse_page_message(const browse_page_message& message);

// The index in browse_page_payload of the payload the kind carries; -1 outside the kinds.
int32_t browse_page_payload_index(browse_page_message_kind kind);

// Whether the payload has the shape the kind carries; the update drops a message that does not.
bool browse_page_message_is_well_formed(const browse_page_message& message);

using browse_page_post = std::function<void(browse_page_message&&)>;
