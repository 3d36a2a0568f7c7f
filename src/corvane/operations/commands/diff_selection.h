// What the diff views hand to the hunk and line operations: the chosen line ranges and the two
// decoded versions of the file they were chosen in; turning a decoded version back into the
// file's bytes, and rebuilding a file from the chosen lines of another version.
#pragma once

#include "core/text/character_encoding.h"
#include "core/text/substring.h"
#include "corvane/operations/commands/decoded_line_endings.h"
#include "ostrel/attributes/attribute_values.h"
#include "ostrel/content/text_stats.h"

#include <cstdint>
#include <memory>
#include <vector>

// One hunk, or one run of chosen lines: lines counted by LF from 0, ends exclusive. The first
// range is in the diff's old side, the second in its new side; an empty range marks the place
// between two lines.
struct diff_line_bounds {
    uint64_t first_begin = 0;
    uint64_t first_end = 0;
    uint64_t second_begin = 0;
    uint64_t second_end = 0;

    bool operator==(const diff_line_bounds&) const = default;
};

// One version of a file as the diff views decoded it.
struct decoded_text {
    // The code points, then one LF when the file did not end with one, then a 0; null when the
    // version was not loaded.
    std::shared_ptr<std::vector<uint32_t>> text;
    ostrel::text_stats stats; // of the bytes as read
    uint64_t byte_size = 0;
    character_encoding encoding = encoding_undefined;
    bool newline_added = false; // the LF before the 0 was added by decoding
    decoded_line_endings line_ending_mode = decoded_line_endings::kept;
};

// The two versions of one file for staging and discarding hunks; both null for other commands.
struct file_diff_texts {
    decoded_text new_text;
    decoded_text old_text;
    // The file's configured line end; 0 when the model has no entry for it.
    ostrel::eol_style eol{};
};

// The file's bytes: the code points without the terminator and without an LF that decoding
// added, with CR LF line ends again when decoding had removed them, in encoding (0: the text's own,
// else UTF-8) after its byte-order mark. False, with out holding what could be encoded, when there
// is no text or the encoding cannot hold every code point: a caller must not write such bytes.
bool encode_text(const decoded_text& text, std::vector<uint8_t>& out, character_encoding encoding);

// Appends to out the base with, for every bound in order, its lines first_begin to first_end
// replaced by the source's lines second_begin to second_end. Bounds are ordered and do not
// overlap; lines past either text's end stop at its end. add_cr puts a CR before every LF of the
// copied source lines; drop_cr leaves out every CR of them.
void apply_selected_hunks(substring source, substring base, const std::vector<diff_line_bounds>& bounds,
                          std::vector<uint8_t>& out, bool add_cr);
void apply_selected_lines(substring source, substring base, const std::vector<diff_line_bounds>& bounds,
                          std::vector<uint8_t>& out, bool drop_cr);
