// Re-encoding decoded file versions and rebuilding a file from chosen line ranges.
#include "corvane/operations/commands/diff_selection.h"

#include "core/text/line_endings.h"
#include "core/text/utf32_encode.h"

namespace {

// Turns an edited or decoded text back into file bytes. encode_text undoes what decoding added or
// changed and encodes the result, while the two apply functions share one merge that copies base
// and swaps chosen line ranges for lines of source. The rule here touches only the bytes taken
// from source; base bytes pass through as they are.
enum class cr_rule { keep, add, drop };

// Both cursors only move forward, so bounds must be ascending and must not overlap. Lines count
// from 0 and ends are exclusive: base "a\nb\nc\n", source "a\nX\nc\n" and the range 1 to 2 on both
// sides give "a\nX\nc\n". An empty base range inserts, an empty source range deletes. The result
// is appended to out, which is not cleared.
void apply_selected(substring source, substring base, const std::vector<diff_line_bounds>& bounds,
                    std::vector<uint8_t>& out, cr_rule rule) {
    out.reserve(out.size() + base.size());
    size_t base_at = 0;
    uint64_t base_line = 0;
    size_t source_at = 0;
    uint64_t source_line = 0;
    for (const diff_line_bounds& bound : bounds) {
        // The base lines before the range, whole.
        while (base_line < bound.first_begin && base_at < base.size()) {
            const char c = base[base_at++];
            out.push_back(static_cast<uint8_t>(c));
            base_line += c == '\n';
        }
        // The source lines of the range; those between the previous range and this one are passed.
        while (source_line < bound.second_end && source_at < source.size()) {
            const char c = source[source_at++];
            // Dropping removes each CR in the chosen lines, not just those before a line feed.
            if (source_line >= bound.second_begin && !(rule == cr_rule::drop && c == '\r')) {
                // The byte before is not looked at, so adding expects source lines that end in a
                // bare line feed.
                if (rule == cr_rule::add && c == '\n') {
                    out.push_back('\r');
                }
                out.push_back(static_cast<uint8_t>(c));
            }
            source_line += c == '\n';
        }
        // The base lines of the range are dropped.
        while (base_line < bound.first_end && base_at < base.size()) {
            base_line += base[base_at++] == '\n';
        }
    }
    out.insert(out.end(), base.begin + base_at, base.end);
}

} // namespace

bool encode_text(const decoded_text& text, std::vector<uint8_t>& out, character_encoding encoding) {
    out.clear();
    if (text.text == nullptr) {
        return false;
    }
    const std::vector<uint32_t>& points = *text.text;
    size_t length = points.size();
    // The closing 0 has to go first, as it hides the appended line feed: "a", line feed, 0 with
    // newline_added becomes "a".
    if (length > 0 && points[length - 1] == 0) {
        --length;
    }
    if (text.newline_added && length > 0 && points[length - 1] == '\n') {
        --length;
    }
    std::u32string range(points.begin(), points.begin() + static_cast<ptrdiff_t>(length));
    if (text.line_ending_mode != decoded_line_endings::kept) {
        lf_to_crlf(range);
    }
    // The caller's encoding wins, then the one the text was decoded with, then UTF-8.
    character_encoding effective = encoding != encoding_undefined ? encoding : text.encoding;
    if (effective == encoding_undefined) {
        effective = encoding_utf8;
    }
    if (effective < encoding_undefined || effective >= encoding_count) {
        return false;
    }
    // Four bytes hold the longest UTF-8 or UTF-16 form of a code point, and three more the UTF-8
    // byte-order mark.
    out.resize(range.size() * 4 + 3);
    size_t used = write_byte_order_mark(effective, out.data());
    const char32_t* begin = range.data();
    uint64_t unrepresentable = 0;
    used += encode_utf32_text(effective, begin, range.data() + range.size(), out.data() + used,
                              out.size() - used, unrepresentable);
    out.resize(used);
    // On false out may still hold the bytes encoded so far, so callers must go by the result and
    // not by whether out is empty.
    return unrepresentable == 0 && begin == range.data() + range.size();
}

void apply_selected_hunks(substring source, substring base, const std::vector<diff_line_bounds>& bounds,
                          std::vector<uint8_t>& out, bool add_cr) {
    apply_selected(source, base, bounds, out, add_cr ? cr_rule::add : cr_rule::keep);
}

void apply_selected_lines(substring source, substring base, const std::vector<diff_line_bounds>& bounds,
                          std::vector<uint8_t>& out, bool drop_cr) {
    apply_selected(source, base, bounds, out, drop_cr ? cr_rule::drop : cr_rule::keep);
}
