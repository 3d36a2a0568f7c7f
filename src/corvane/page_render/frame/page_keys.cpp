// The lazy details key and the questions it is made from.
#include "corvane/page_render/frame/page_keys.h"

#include "corvane/browse/model/browse_page.h"
#include "ui/controls/tree/control_key.h"

#include <cstring>
#include <functional>

namespace {

// Takes only the first eight bytes of the id. Ids sharing them collide, which a hash may do;
// memcpy reads them without any demand on alignment.
size_t id_hash(const ostrel::object_id& id) {
    uint64_t word = 0;
    std::memcpy(&word, id.bytes.data(), sizeof word);
    return static_cast<size_t>(word);
}

size_t target_hash(const file_selection_target& target) {
    return combine_key_hashes(static_cast<size_t>(target.section), static_cast<size_t>(target.index));
}

} // namespace

// Equal keys must hash equally, so whatever is mixed in here has to take part in the key's
// equality too. The blamed file adds only its path: the same path at two commits gives one hash,
// and only the comparison tells those keys apart.
size_t key_hash(const details_key& key) {
    size_t hash = combine_key_hashes(id_hash(key.commit), id_hash(key.base));
    hash = combine_key_hashes(hash, target_hash(key.selected_file));
    hash = combine_key_hashes(hash, static_cast<size_t>(key.kind));
    if (key.query)
        hash = combine_key_hashes(hash, std::hash<std::string>{}(*key.query));
    if (key.blame_file)
        hash = combine_key_hashes(hash, std::hash<std::string>{}(key.blame_file->path));
    return hash;
}

size_t key_hash(const side_bar_key_t& key) {
    // The two flags pack into a number from 0 to 3, so each layout stays distinct: locations alone
    // gives 2, the graph alone 1.
    return combine_key_hashes(static_cast<size_t>(key.column),
                              size_t(key.locations_as_column) * 2 + size_t(key.commit_graph_as_column));
}

int32_t first_selected_row(const browse_history_state& page) {
    if (page.history_selection.empty())
        return -1;
    // Only the start of the first range counts, and any negative start is returned as exactly -1.
    const int32_t first = page.history_selection.ranges().front().begin;
    return first < 0 ? -1 : first;
}

bool has_unstaged_changes(const browse_working_state& working, const browse_repository_state& repository) {
    return !working.modified_files.empty() || !working.untracked_files.empty() ||
           (repository.snapshot_change_bits & 4) != 0;
}

bool has_staged_changes(const browse_working_state& working, const browse_repository_state& repository) {
    return !working.staged_files.empty() || (repository.snapshot_change_bits & 2) != 0;
}

lazy_details_key_t make_lazy_details_key(page_parts<const browse_history_state, const browse_mode_state,
                                                    const browse_working_state, const browse_repository_state>
                                             page) {
    lazy_details_key_t key;
    if (first_selected_row(page) >= 0) {
        key.commit = selected_commit(page);
        key.last_selected = bottom_commit_id(page);
    }
    key.selected_file = page.history().details_view;
    // Every mode but blame becomes history, so going from history to search doesn't by itself
    // change the key.
    key.mode = page.mode().mode == ui_mode::blame ? ui_mode::blame : ui_mode::history;
    // The marks are written only over zero ids, so a real commit id is never altered. With staged
    // changes alone, byte 0 stays 0 and byte 1 becomes 1.
    if (ostrel::object_id_is_zero(key.commit) && ostrel::object_id_is_zero(key.last_selected)) {
        if (has_unstaged_changes(page, page))
            key.commit.bytes[0] = 1;
        if (has_staged_changes(page, page))
            key.commit.bytes[1] = 1;
    }
    return key;
}
