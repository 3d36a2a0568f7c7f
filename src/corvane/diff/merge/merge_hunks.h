// The merge tool's model of a three-way merge: its hunks in the four texts (base, left, right,
// merged), the scroll mapping that aligns them, the rule by which using a side's hunk rewrites the
// merged text, and the line ending the merged file is written with.
#pragma once

#include "corvane/diff/scroll/scroll_mapping.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct lexed_merge;

// The texts in this order throughout the merge tool. A side is left or right.
enum class merge_pane : uint32_t { base = 0, left = 1, right = 2, merged = 3 };
inline constexpr std::array<merge_pane, 4> every_merge_pane = {merge_pane::base, merge_pane::left,
                                                               merge_pane::right, merge_pane::merged};

// The pane's place in the lists kept per pane: a hunk's starts and counts, the mapping's lines.
constexpr uint32_t pane_column(merge_pane pane) {
    return uint32_t(pane);
}

inline merge_pane other_merge_side(merge_pane side) {
    return side == merge_pane::left ? merge_pane::right : merge_pane::left;
}

struct merge_hunk {
    std::array<int64_t, 4> start{}; // first line in base, left, right and merged (0-based)
    std::array<int64_t, 4> count{};
    bool left_changed = false;
    bool right_changed = false;
    bool conflict = false;
};

std::vector<merge_hunk> merge_hunks_of(const lexed_merge& merge);
// The 2h + 1 segments that align the four texts.
scroll_mapping merge_scroll_mapping(const lexed_merge& merge);

// What the merged hunk becomes when a side's hunk is used: merged is the hunk's current text,
// side and other the two sides' lines. Using the same side twice takes it out again; the second
// side is added after the first; taking the first side out of both leaves the second.
std::u32string used_hunk_text(const std::u32string& merged, const std::u32string& side,
                              const std::u32string& other);

// The line-ending kind the merged text is written with (0 CR LF, 2 LF): CR LF when the three
// texts are CR LF text, or when the file's attributes ask for CR LF and no text holds a CR.
// normalisation and eol are the file's Git attributes (ostrel::newline_normalisation and
// ostrel::eol_style; 0 when unknown); the native style is LF here.
int32_t merged_line_ending(const lexed_merge& merge, uint8_t normalisation, uint8_t eol);
