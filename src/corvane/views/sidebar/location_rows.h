// The rows of the side bar's Locations tree over the page model: five sections (branches, remotes,
// tags, stashes, submodules), each a heading followed by its rows, numbered as one flat list. Row
// keys name rows for the expansion map; the tree's shape functions and each row's context
// variables are answered here, so the view and its tests read one numbering.
#pragma once

#include "core/base/context_variables.h"
#include "corvane/browse/model/browse_page_state_records.h"
#include "ostrel/refs/refs.h"
#include "ui/builders/lists/row_changes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class browse_mode_state;
struct browse_location_state;
struct browse_page_changes;
struct browse_refs_state;
struct browse_repository_state;

enum class location_section : int32_t { branches = 0, remotes = 1, tags = 2, stashes = 3, submodules = 4 };

constexpr int32_t location_section_count = 5;

// One node of a ref tree: a folder (its key ends with '/') or a ref, with its shape.
using location_node = location_row;

// Where a flat row lies: its section, and -1 for the heading or the index within the section.
struct location_place {
    location_section section = location_section::branches;
    int32_t index = -1;
    bool valid = false;
};

// The parts of the page the Locations tree reads.
struct location_reads {
    const browse_refs_state& refs;
    const browse_location_state& location;     // the repository configuration: remotes' URLs
    const browse_repository_state& repository; // HEAD's ref, a revert under way
    const browse_mode_state& mode;             // the graph: upstream counts, tags' commits
};

class location_rows {
public:
    // Holds the ref rows the page shows now, so the tree may ask for rows until the next render.
    explicit location_rows(const location_reads& page);

    const location_reads& page() const { return page_; }
    int32_t count() const;
    location_place place(int32_t row) const;
    int32_t heading_row(location_section section) const;
    // The number of rows below the heading.
    int32_t section_size(location_section section) const;
    // The count the heading shows.
    size_t heading_count(location_section section) const;

    // The node of a branch, remote or tag row.
    const location_node* node(const location_place& place) const;
    // The position in the page's stash list of stash row c, and that stash's number.
    size_t stash_entry(int32_t c) const;
    uint32_t stash_number(int32_t c) const;

    std::string key(int32_t row) const;
    // The key without a trailing '/': the expansion map's key.
    std::string expansion_key(int32_t row) const;
    int32_t depth(int32_t row) const;
    int32_t parent(int32_t row) const;
    bool has_children(int32_t row) const;
    int32_t descendant_count(int32_t row) const;
    bool initially_expanded(int32_t row) const;
    void context_variables(int32_t row, context_variable_map& variables) const;

    // This update's row insertions and removals of every section, in flat row numbers.
    row_change_list changes(const browse_page_changes& changes) const;

private:
    const std::vector<location_node>& tree(location_section section) const;

    location_reads page_;
    std::array<std::shared_ptr<const std::vector<location_node>>, 3> trees_;
    std::vector<uint32_t> shown_stashes_; // positions in the page's stash list, in list order
    std::array<int32_t, location_section_count> heading_rows_{};
    int32_t count_ = 0;
};

// The flat row count and a row's key, as the page's saved state names rows.
int32_t location_row_count(const location_reads& page);
std::string location_row_key(const location_reads& page, int32_t row);

// The parsed ref HEAD names; kind local branch with an empty name when HEAD is detached.
ostrel::owning_parsed_ref head_parsed_ref(const browse_repository_state& page);
