// What the browse page's updates changed in its lazily built lists since the last render: for each
// list the splices in the order they happened, so the views patch their rows instead of rebuilding
// them. The loop clears the record after every render.
#pragma once

#include "core/containers/row_animation.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// At `index` (counted after every earlier record of the same list), `removed` rows went away and
// `inserted` rows came in, shown as `kind` says.
struct list_change {
    uint64_t index = 0;
    uint64_t removed = 0;
    uint64_t inserted = 0;
    row_animation kind = row_animation::none;

    bool operator==(const list_change&) const = default;
};

// The page's lists, numbered as the views and the updates agree.
enum class change_list : int32_t {
    history = 0,
    filtered_history = 1,
    modified_files = 2,
    untracked_files = 3,
    staged_files = 4,
    unmerged_files = 5,
    submodules = 6,
    local_branches = 7,
    local_branch_rows = 8,
    remote_branches = 9,
    remote_tree = 10,
    tags = 11,
    tag_rows = 12,
    remotes = 13,
    stashes_front = 14,
    stashes_back = 15,
    unmerged_emptiness = 16,
    untracked_emptiness = 17,
    contents_section_1 = 18, // contents sections 1 to 6 follow in order
    contents_section_6 = 23,
    command_history = 24,
};

constexpr int32_t change_list_count = 25;

struct browse_page_changes {
    std::array<std::vector<list_change>, change_list_count> lists;

    std::vector<list_change>& list(change_list which) { return lists[static_cast<size_t>(which)]; }
    const std::vector<list_change>& list(change_list which) const {
        return lists[static_cast<size_t>(which)];
    }
    // The vector of contents section 1 to 6.
    std::vector<list_change>& contents_section(int32_t section) {
        return lists[static_cast<size_t>(static_cast<int32_t>(change_list::contents_section_1) + section -
                                         1)];
    }
    bool empty() const {
        for (const auto& each : lists)
            if (!each.empty())
                return false;
        return true;
    }
    void clear() {
        for (auto& each : lists)
            each.clear();
    }
};
