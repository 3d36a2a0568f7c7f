// The small records of the browse page model that its views and its subscriptions read.
#pragma once

#include "corvane/operations/graph/filter_commit_data.h"
#include "corvane/operations/reads/load_commit_operation.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The engine's lexed texts and diffs, delivered shared.
class lexed_file;
class lexed_merge;
struct file_diff;
using shared_file_diff = std::shared_ptr<const file_diff>;

// A loaded commit, shared between the service's table and the page.
using commit_handle = std::shared_ptr<const commit>;

enum class ui_mode : int32_t {
    history = 0,
    search = 1,
    blame = 2,
    merge = 3,
};

// Search and blame show the filtered history; the other modes the whole history.
inline bool shows_filtered_history(ui_mode mode) {
    return mode == ui_mode::search || mode == ui_mode::blame;
}

// The list a file the details show comes from: the working directory's unmerged, modified,
// untracked and staged files, or the selected commit's changes or tree. The numbers are saved
// with a session.
enum file_section : int32_t {
    section_none = 0,
    section_unmerged = 1,
    section_modified = 2,
    section_untracked = 3,
    section_staged = 4,
    section_commit_changes = 5,
    section_commit_tree = 6,
};

// Which file the details show: its section and its index there; (none, -1) is none.
struct file_selection_target {
    file_section section = section_none;
    int32_t index = -1;

    // No file: the details show the whole commit or working directory.
    static constexpr file_selection_target none() { return {section_none, -1}; }

    bool operator==(const file_selection_target&) const = default;
};

// The file the blame view follows.
struct blame_target {
    ostrel::object_id commit_id; // the commit the blame starts from
    std::string path;
    int64_t line = 0;
    uint32_t value = 0;
};
