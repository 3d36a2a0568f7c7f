// A lexed diff's lines built again after its options or its hunks' context changed.
#include "corvane/lexed/display/diff_display_edits.h"

#include "corvane/lexed/display/diff_lines.h"

#include <algorithm>
#include <vector>

namespace {

// Unchanged new-side lines between the hunk and its neighbour (or the file's end).
uint64_t lines_above(const std::vector<diff_display_hunk>& hunks, size_t i) {
    const diff_display_hunk& hunk = hunks[i];
    const uint64_t floor = i == 0 ? 0 : hunks[i - 1].new_start + hunks[i - 1].new_count;
    return hunk.new_start > floor ? hunk.new_start - floor : 0;
}

uint64_t lines_below(const std::vector<diff_display_hunk>& hunks, size_t i, uint64_t new_line_count) {
    const diff_display_hunk& hunk = hunks[i];
    const uint64_t end = hunk.new_start + hunk.new_count;
    const uint64_t ceiling = i + 1 < hunks.size() ? hunks[i + 1].new_start : new_line_count;
    return ceiling > end ? ceiling - end : 0;
}

// More context never means less: at least what the hunk shows, and at least three lines.
uint64_t widened(uint64_t current, int32_t lines, uint64_t available) {
    constexpr uint64_t least = 3;
    const uint64_t more = lines > 0 ? static_cast<uint64_t>(lines) : 0;
    return std::max({least, current, std::min(available, current + more)});
}

} // namespace

void rebuild_diff_lines(lexed_diff& diff, symbol_index_settings* settings) {
    build_diff_lines(diff);
    if (settings)
        assign_line_symbols(diff, *settings);
    ++diff.revision;
}

bool widen_hunk_context(lexed_diff& diff, int32_t hunk_index, bool above, int32_t lines,
                        symbol_index_settings* settings) {
    diff_hunks_for_display(diff); // the white-space-ignoring hunks exist from here on
    std::vector<diff_display_hunk>& hunks = diff.ignore_whitespace ? diff.whitespace_hunks : diff.hunks;
    if (hunk_index < 0 || static_cast<uint64_t>(hunk_index) >= hunks.size())
        return false;
    const auto i = static_cast<size_t>(hunk_index);
    diff_display_hunk& hunk = hunks[i];
    if (above)
        hunk.context_before = widened(hunk.context_before, lines, lines_above(hunks, i));
    else
        hunk.context_after =
            widened(hunk.context_after, lines, lines_below(hunks, i, diff.new_side.lines.size()));
    rebuild_diff_lines(diff, settings);
    return true;
}
