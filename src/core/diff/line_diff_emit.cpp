// Groups the changes into hunks and writes them (headers and prefixed lines) to the sink.
#include "core/diff/line_diff_internal.h"

#include <algorithm>
#include <cstring>

// Turns a list of changes into one of three outputs, chosen in emit_hunks: the unchanged lines
// alone, callback reports of hunk ranges, or full hunks with headers and context. The last two
// walk the changes with next_hunk_end, which may move their start index forward and returns the
// index of the hunk's last change; they resume right after it. Text goes to the sink through an
// emitter, and a negative result from sink or callback ends the work with -1. Changes must be in
// ascending order, as distances are taken between neighbours.
int write_decimal(char* output, uint64_t value) {
    // The largest 64-bit value, 18446744073709551615, has exactly 20 digits.
    char digits[20];
    int count = 0;
    // Digits come out lowest first and are reversed below. Testing after the first pass lets zero
    // yield one digit.
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    for (int i = 0; i < count; ++i)
        output[i] = digits[count - 1 - i];
    // The terminator is not in the returned count, so the output needs room for one more byte.
    output[count] = 0;
    return count;
}

namespace line_diff_detail {

namespace {

constexpr char no_newline_marker[] = "\n\\ No newline at end of file\n";

class emitter {
public:
    emitter(const prepared_diff& diff, const line_diff_sink& sink) : diff_(diff), sink_(sink) {}

    bool line(const diff_side& side, int64_t index, const char* prefix) {
        const line_record& record = side.records[size_t(index)];
        text_span buffers[3] = {{prefix, int64_t(std::strlen(prefix))}, {record.text, record.size}, {}};
        int count = 2;
        // A last line without a line feed gets the marker as a third buffer, whose leading feed
        // ends that line first. The size test keeps an empty record from being read at index -1.
        if (record.size > 0 && record.text[record.size - 1] != '\n') {
            buffers[2] = {no_newline_marker, int64_t(sizeof(no_newline_marker) - 1)};
            count = 3;
        }
        return sink_.write(sink_.data, buffers, count) >= 0;
    }

    bool header(int64_t old_start, int64_t old_count, int64_t new_start, int64_t new_count) {
        // Four numbers of up to 20 digits plus the punctuation take at most 92 bytes.
        char text[128];
        int size = 0;
        auto append = [&](const char* s) {
            const size_t n = std::strlen(s);
            std::memcpy(text + size, s, n);
            size += int(n);
        };
        // An empty range names the line before it, so start 1 with count 0 prints "0,0". A count
        // of 1 is left out.
        auto range = [&](int64_t start, int64_t count) {
            size += write_decimal(text + size, uint64_t(count ? start : start - 1));
            if (count != 1) {
                append(",");
                size += write_decimal(text + size, uint64_t(count));
            }
        };
        append("@@ -");
        range(old_start, old_count);
        append(" +");
        range(new_start, new_count);
        append(" @@\n");
        const text_span buffer{text, size};
        return sink_.write(sink_.data, &buffer, 1) >= 0;
    }

    // Both members are references, so the diff and the sink must outlive the emitter.
    const prepared_diff& diff_;
    const line_diff_sink& sink_;
};

int emit_common_lines(const prepared_diff& diff, const line_diff_sink& sink) {
    emitter out(diff, sink);
    const char* changed = diff.new_side.changed();
    for (int64_t i = 0; i < diff.new_side.count(); ++i)
        if (!changed[i] && !out.line(diff.new_side, i, ""))
            return -1;
    return 0;
}

int report_hunks(const std::vector<line_change>& changes, const line_diff_emit_config& config,
                 void* sink_data) {
    int64_t first = 0;
    while (first < int64_t(changes.size())) {
        const int64_t last = next_hunk_end(changes, first, config);
        if (last < 0)
            break;
        // The range includes the unchanged lines between the changes but no context: changes at
        // old index 4 (count 2) and 8 (count 1) report start 4, count 5. Starts stay 0-based here.
        const line_change& a = changes[size_t(first)];
        const line_change& z = changes[size_t(last)];
        if (config.hunk_callback(a.old_start, z.old_start + z.old_count - a.old_start, a.new_start,
                                 z.new_start + z.new_count - a.new_start, sink_data) < 0)
            return -1;
        first = last + 1;
    }
    return 0;
}

} // namespace

int64_t next_hunk_end(const std::vector<line_change>& changes, int64_t& first,
                      const line_diff_emit_config& config) {
    // The context of two neighbours may touch without overlapping: with 3 context lines and no
    // inter-hunk context, a gap of 6 joins two changes and a gap of 7 splits them.
    const int64_t max_common = 2 * int64_t(config.context_lines) + config.inter_hunk_context;
    const int64_t max_ignorable = config.context_lines;
    const int64_t count = int64_t(changes.size());

    // Ignorable changes too far before the next change do not open a hunk.
    for (int64_t i = first; i < count && changes[size_t(i)].ignorable; ++i) {
        const line_change& c = changes[size_t(i)];
        // An ignorable change close to its successor stays for now, but if a later one in the same
        // run is too far from what follows, first jumps past both.
        if (i + 1 == count || changes[size_t(i + 1)].old_start - (c.old_start + c.old_count) >= max_ignorable)
            first = i + 1;
    }
    if (first >= count)
        return -1;

    int64_t last = first;
    int64_t ignored = 0; // lines added by ignorable changes since the last kept change
    for (int64_t i = first + 1; i < count; ++i) {
        const line_change& p = changes[size_t(i - 1)];
        const line_change& c = changes[size_t(i)];
        const int64_t distance = c.old_start - (p.old_start + p.old_count);
        if (distance > max_common)
            break;
        const line_change& l = changes[size_t(last)];
        // Near changes join at once, except an ignorable one that follows other ignorable changes
        // still pending after last.
        if (distance < max_ignorable && (!c.ignorable || last == i - 1)) {
            last = i;
            ignored = 0;
        } else if (distance < max_ignorable) {
            ignored += c.new_count;
        } else if (last != i - 1 && c.old_start + ignored - (l.old_start + l.old_count) > max_common) {
            break;
        } else if (!c.ignorable) {
            last = i;
            ignored = 0;
        } else {
            ignored += c.new_count;
        }
    }
    // Ignorable changes pending after last stay outside the hunk; the caller meets them again as
    // leading changes of its next search.
    return last;
}

int emit_hunks(const prepared_diff& diff, const std::vector<line_change>& changes,
               const line_diff_emit_config& config, const line_diff_sink& sink) {
    if (config.emit_flags & line_diff_emit_flags::emit_common_lines)
        return emit_common_lines(diff, sink);
    if (config.hunk_callback)
        return report_hunks(changes, config, sink.data);

    emitter out(diff, sink);
    const int64_t context = std::max<int64_t>(config.context_lines, 0);
    const int64_t old_lines = diff.old_side.count();
    const int64_t new_lines = diff.new_side.count();
    int64_t first = 0;
    while (first < int64_t(changes.size())) {
        const int64_t last_index = next_hunk_end(changes, first, config);
        if (last_index < 0)
            break;
        const line_change& head = changes[size_t(first)];
        const line_change& last = changes[size_t(last_index)];

        const int64_t s1 = std::max<int64_t>(head.old_start - context, 0);
        int64_t s2 = std::max<int64_t>(head.new_start - context, 0);
        // One trailing length serves both sides, cut to the shorter remainder so that neither
        // range runs past its text.
        const int64_t trailing = std::min({context, old_lines - (last.old_start + last.old_count),
                                           new_lines - (last.new_start + last.new_count)});
        const int64_t e1 = last.old_start + last.old_count + trailing;
        const int64_t e2 = last.new_start + last.new_count + trailing;
        // Indices are 0-based, the header 1-based. A change at index 10 on both sides, old count
        // 1, new count 2, with 3 context lines available around it, gives s1 = 7, e1 = 14, e2 = 15
        // and "@@ -8,7 +8,8 @@".
        if (!out.header(s1 + 1, e1 - s1, s2 + 1, e2 - s2))
            return -1;

        // Context lines always come from the new text: under the white-space flags they may differ
        // from the old text's lines.
        for (; s2 < head.new_start; ++s2)
            if (!out.line(diff.new_side, s2, " "))
                return -1;
        int64_t p1 = head.old_start, p2 = head.new_start;
        for (int64_t i = first; i <= last_index; ++i) {
            const line_change& c = changes[size_t(i)];
            // Writes the unchanged lines between two changes. It does nothing for the first
            // change, where p1 and p2 already stand at its start.
            for (; p1 < c.old_start && p2 < c.new_start; ++p1, ++p2)
                if (!out.line(diff.new_side, p2, " "))
                    return -1;
            for (int64_t k = c.old_start; k < c.old_start + c.old_count; ++k)
                if (!out.line(diff.old_side, k, "-"))
                    return -1;
            for (int64_t k = c.new_start; k < c.new_start + c.new_count; ++k)
                if (!out.line(diff.new_side, k, "+"))
                    return -1;
            p1 = c.old_start + c.old_count;
            p2 = c.new_start + c.new_count;
        }
        for (int64_t k = last.new_start + last.new_count; k < e2; ++k)
            if (!out.line(diff.new_side, k, " "))
                return -1;
        first = last_index + 1;
    }
    return 0;
}

} // namespace line_diff_detail
