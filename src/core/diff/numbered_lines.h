// Line diffs over texts whose lines were split and numbered once: a walk that compares each
// version of a file with the next reads every version once instead of once per comparison.
#pragma once

#include "core/memory/memory_arena.h"
#include "core/text/substring.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One line of a numbered text: its bytes (line feed included) and its number, the same for every
// line with the same bytes.
struct numbered_line {
    const char* text = nullptr;
    int64_t size = 0;
    uint64_t number = 0;
};

struct numbered_text {
    std::vector<numbered_line> lines;
};

// One hunk of a line diff without context, as line ranges (see diff_hunk for the starts).
struct line_range_change {
    uint64_t old_start = 0;
    uint64_t old_count = 0;
    uint64_t new_start = 0;
    uint64_t new_count = 0;
};

// Numbers lines by their bytes. The line bytes are copied, so a numbered text outlives the text
// it was made from (but not the numbering).
class line_numbering {
public:
    line_numbering() = default;
    line_numbering(const line_numbering&) = delete;
    line_numbering& operator=(const line_numbering&) = delete;

    numbered_text number(substring text);
    // Distinct lines seen so far: every number is below it.
    uint64_t count() const { return distinct_.size(); }
    // Bytes of the distinct lines held.
    uint64_t held_bytes() const { return held_bytes_; }
    // Forgets every line and numbers the given texts again, in place: only their lines stay held.
    // Texts numbered before and not given must not be compared afterwards.
    void renumber(const std::vector<numbered_text*>& kept);

private:
    struct distinct_line {
        const char* text;
        int64_t size;
        uint32_t hash;
    };
    uint64_t number_of(const char* text, int64_t size, uint32_t hash);
    void grow();

    memory_arena bytes_{64 * 1024, 1024 * 1024};
    std::vector<distinct_line> distinct_;
    std::vector<uint32_t> slots_; // distinct_ index + 1; 0 is empty
    // Scratch of the comparisons: per number, how often it occurs on the old and the new side.
    std::vector<int64_t> counts_;
    uint64_t held_bytes_ = 0;
    friend std::vector<line_range_change> diff_numbered_texts(line_numbering&, const numbered_text&,
                                                              const numbered_text&);
};

// A comparison without context leaves out the texts' common end in whole blocks of this many
// bytes, as git's does; the lines after the first line feed of those blocks are not compared. Blame
// hands lines on through such comparisons, and where equal lines repeat, the shorter texts can
// place a change higher than the whole texts would.
inline constexpr uint64_t zero_context_tail_block = 1024;

// How many last lines the two texts share that fall in that common end.
size_t zero_context_common_tail(const numbered_text& a, const numbered_text& b);

// The hunks of a comparison without context of the two texts, both numbered by `numbering`:
// diff_lines(old, new, false) of the texts less their zero_context_common_tail. Empty when equal,
// and also when the engine fails.
std::vector<line_range_change> diff_numbered_texts(line_numbering& numbering, const numbered_text& old_text,
                                                   const numbered_text& new_text);
