// The merge tool's hunks, scroll mapping, use-hunk rule and line ending.
#include "corvane/diff/merge/merge_hunks.h"

#include "corvane/lexed/display/lexed_diff.h"
#include "ostrel/attributes/attribute_values.h"

// Flattens a lexed three-way merge into hunks whose start and count arrays run base, left, right,
// merged, the order pane_column indexes; ours becomes left and theirs right. The scroll mapping is
// built from these same hunks plus each text's line count. The other two functions use neither:
// one works out a hunk's next text by comparing strings, the other weighs Git attributes against
// the line breaks found. Nothing here keeps state between calls.
std::vector<merge_hunk> merge_hunks_of(const lexed_merge& merge) {
    std::vector<merge_hunk> hunks;
    hunks.reserve(merge.regions.size());
    for (const ostrel::merge_region& r : merge.regions) {
        merge_hunk h;
        h.start = {int64_t(r.base_start), int64_t(r.ours_start), int64_t(r.theirs_start),
                   int64_t(r.result_start)};
        h.count = {int64_t(r.base_count), int64_t(r.ours_count), int64_t(r.theirs_count),
                   int64_t(r.result_count)};
        // A conflict counts as changed on both sides whatever the from flags say, so code choosing
        // by side must test conflict first.
        h.left_changed = r.from_ours || r.conflict;
        h.right_changed = r.from_theirs || r.conflict;
        h.conflict = r.conflict;
        hunks.push_back(h);
    }
    return hunks;
}

scroll_mapping merge_scroll_mapping(const lexed_merge& merge) {
    std::vector<scroll_hunk> hunks;
    for (const merge_hunk& h : merge_hunks_of(merge))
        hunks.push_back({h.start, h.count});
    const std::array<int64_t, 4> lines{int64_t(merge.base.lines.size()), int64_t(merge.ours.lines.size()),
                                       int64_t(merge.theirs.lines.size()),
                                       int64_t(merge.merged.lines.size())};
    return build_scroll_mapping(hunks, lines);
}

std::u32string used_hunk_text(const std::u32string& merged, const std::u32string& side,
                              const std::u32string& other) {
    // Tested first, so when both sides hold equal lines a second use empties the hunk instead of
    // doubling it.
    if (merged == side)
        return {};
    // With side "a\n" and other "b\n", merged "b\n" becomes "b\na\n", "a\nb\n" becomes "b\n", and
    // hand-edited text becomes "a\n". If either is empty, side simply replaces the text.
    if (!side.empty() && !other.empty()) {
        if (merged == other)
            return other + side;
        if (merged == other + side || merged == side + other)
            return other;
        return side;
    }
    return side;
}

int32_t merged_line_ending(const lexed_merge& merge, uint8_t normalisation, uint8_t eol) {
    constexpr int32_t crlf = 0, lf = 2;
    using ostrel::eol_style;
    using ostrel::newline_normalisation;
    bool has_cr = false;
    for (const lexed_file* f : {&merge.base, &merge.ours, &merge.theirs})
        has_cr = has_cr || f->text_stats.cr_count != 0 || f->text_stats.crlf_count != 0;
    // Native is LF on this platform.
    const uint8_t style = eol == uint8_t(eol_style::native) ? uint8_t(eol_style::lf) : eol;
    uint8_t wanted = 0;
    switch (newline_normalisation(normalisation)) {
    case newline_normalisation::text_set:
    case newline_normalisation::text_auto:
    case newline_normalisation::autocrlf_true:
        wanted = style;
        break;
    case newline_normalisation::text_unset:
    case newline_normalisation::autocrlf_input:
        wanted = uint8_t(eol_style::lf);
        break;
    case newline_normalisation::none:
        break;
    }
    // One CR in any of the three texts cancels the attributes' wish, leaving the merged text's
    // newline mode to decide alone.
    if (has_cr)
        wanted = 0;
    const bool crlf_class = merge.merged.newline_mode == decoded_line_endings::normalised;
    return crlf_class || wanted == uint8_t(eol_style::crlf) ? crlf : lf;
}
