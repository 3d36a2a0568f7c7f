// The page-only texts and records of the history table's rows.
#include "corvane/page_render/history/history_row_texts.h"

#include "corvane/operations/graph/shown_subject_text.h"

#include "corvane/browse/model/browse_page.h"
#include "render/text/invisible_characters.h"

#include <string_view>

#include <utility>
#include <vector>

namespace {

// Builds the small texts, lane records and index shifts that the history table puts into its rows,
// from the state passed in and with nothing kept between calls. The working-directory summary is
// collected by add_count, which appends one non-zero count at a time and puts a comma before all
// but the first.
void add_count(std::string& out, size_t count, const char* one, const char* many) {
    if (count == 0)
        return;
    if (!out.empty())
        out += ", ";
    // The singular text carries its own number, while the plural one starts with a blank and gets
    // the number in front: 3 gives "3 staged files".
    out += count == 1 ? std::string(one) : std::to_string(count) + many;
}

} // namespace

std::string working_directory_title(const browse_repository_state& page) {
    if (page.in_rebase)
        return "Rebase";
    return page.merge_heads.empty() ? "Commit Changes" : "Merge Changes";
}

std::string working_directory_summary(const browse_repository_state& repository,
                                      const browse_working_state& working) {
    if (!repository.repository_loaded)
        return ostrel::object_id_is_zero(repository.head) ? "No changes" : "Loading changes...";
    std::string out;
    add_count(out, working.unmerged_files.size(), "1 unmerged file", " unmerged files");
    add_count(out, working.staged_files.size(), "1 staged file", " staged files");
    // Untracked files count as unstaged: 2 modified and 1 untracked give "3 unstaged files".
    add_count(out, working.modified_files.size() + working.untracked_files.size(), "1 unstaged file",
              " unstaged files");
    return out.empty() ? "No changes" : out;
}

history_row_lanes working_directory_lanes(uint32_t merge_heads) {
    // Lane 0 belongs to the node, so at most lane_count - 1 merge heads get a line. Two heads set
    // bits 1 and 2 below, and pending adds bit 0.
    const uint32_t n = std::min<uint32_t>(merge_heads, history_lane_state::lane_count - 1);
    history_row_lanes lanes;
    lanes.node_lane = 0;
    lanes.new_lane = 1;
    lanes.draw_node = 1;
    for (uint32_t lane = 1; lane <= n; ++lane)
        lanes.branching |= uint64_t(1) << lane;
    lanes.pending = lanes.branching | 1u;
    return lanes;
}

uint64_t shown_file_count(int32_t file_count) {
    // The cast turns -1 into 4294967295, which the upper limit rejects, so it gives 1 just as 0
    // does.
    const auto count = static_cast<uint32_t>(file_count);
    return count >= 2 && count <= 4294967294u ? count : 1;
}

index_set shift_selection(const index_set& selection, int32_t offset) {
    std::vector<index_set::range> ranges;
    ranges.reserve(selection.ranges().size());
    for (const index_set::range& range : selection.ranges())
        ranges.push_back({range.begin + offset, range.end + offset});
    return index_set(std::move(ranges));
}

std::string shown_subject(const char* stored) {
    return inert_display_text(whole_stored_subject(stored));
}
