// The keys that decide which parts of the page's control tree survive a render: the details
// content, the details panel's lazy container and each side-bar column.
#pragma once

#include "corvane/browse/records/browse_page_records.h"
#include "corvane/browse/records/page_parts.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <optional>
#include <string>

// What stands in the details panel beside the selection's own.
enum class details_content : int32_t {
    commit = 0,        // the commit details or the commit dialog
    search_banner = 1, // the search's message banner
    blame = 2,         // the blame details
};

// What the details panel shows; any change builds its content anew.
struct details_key {
    ostrel::object_id commit;
    ostrel::object_id base;
    file_selection_target selected_file;
    details_content kind = details_content::commit;
    std::optional<std::string> query;

    struct blamed_file {
        ostrel::object_id commit;
        std::string path;
        bool operator==(const blamed_file&) const = default;
    };
    std::optional<blamed_file> blame_file;

    bool operator==(const details_key&) const = default;
};

// The key of the details panel's lazy container. For the working-directory row both ids are zero
// but for two marks in `commit`: byte 0 is 1 while there are unstaged changes and byte 1 while
// there are staged ones, so that the panel waits again when either kind appears or goes.
struct lazy_details_key_t {
    ostrel::object_id commit;
    ostrel::object_id last_selected;
    file_selection_target selected_file;
    ui_mode mode = ui_mode::history; // blame in blame mode, else history

    bool operator==(const lazy_details_key_t&) const = default;
};

// One side-bar column under one layout.
struct side_bar_key_t {
    int32_t column = 0;
    bool locations_as_column = false;
    bool commit_graph_as_column = false;

    bool operator==(const side_bar_key_t&) const = default;
};

// The hashes that let these keys ride on the controls they keep (control_key).
size_t key_hash(const details_key& key);
size_t key_hash(const side_bar_key_t& key);

// The first selected row; -1 when nothing is selected or the selection starts at the
// working-directory row.
int32_t first_selected_row(const browse_history_state& page);

// The working directory has unstaged changes (modified or untracked files, or a predicted
// unstaging) and staged changes (staged files, or a predicted staging).
bool has_unstaged_changes(const browse_working_state& working, const browse_repository_state& repository);
bool has_staged_changes(const browse_working_state& working, const browse_repository_state& repository);

lazy_details_key_t make_lazy_details_key(page_parts<const browse_history_state, const browse_mode_state,
                                                    const browse_working_state, const browse_repository_state>
                                             page);
