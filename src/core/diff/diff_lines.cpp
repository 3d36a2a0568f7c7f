// Runs the line-diff engine without context and reads its output back into hunk records.
#include "core/diff/diff_lines.h"

#include "core/diff/line_diff.h"

namespace {

struct hunk_reader {
    std::vector<diff_hunk> hunks;
    bool ok = true;
};

bool is_decimal_digit(char c) {
    return c >= '0' && c <= '9';
}

// Skips to the next decimal digit and reads the number there; false when there is none.
bool read_number(const char*& p, const char* end, uint64_t& value) {
    while (p < end && !is_decimal_digit(*p))
        ++p;
    if (p == end)
        return false;
    value = 0;
    for (; p < end && is_decimal_digit(*p); ++p)
        value = value * 10 + uint64_t(*p - '0');
    return true;
}

// "@@ -a[,b] +c[,d] @@": a count of 1 is written without its comma.
bool parse_header(const text_span& buffer, diff_hunk& hunk) {
    const char* p = buffer.data;
    const char* end = buffer.data + buffer.size;
    if (buffer.size <= 0 || *p != '@')
        return false;
    uint64_t a = 0, b = 1, c = 0, d = 1;
    if (!read_number(p, end, a))
        return false;
    if (p < end && *p == ',' && !read_number(p, end, b))
        return false;
    if (!read_number(p, end, c))
        return false;
    if (p < end && *p == ',' && !read_number(p, end, d))
        return false;
    if (p == end)
        return false;
    // The start of an empty side is printed as the number of lines before it.
    hunk.old_start = b ? a - 1 : a;
    hunk.old_count = b;
    hunk.new_start = d ? c - 1 : c;
    hunk.new_count = d;
    return true;
}

void extend(substring& range, const text_span& line) {
    if (range.empty())
        range.begin = line.data;
    range.end = line.data + line.size;
}

int read_piece(void* data, const text_span* buffers, int count) {
    auto& reader = *static_cast<hunk_reader*>(data);
    if (!reader.ok)
        return 0;
    if (count == 1) {
        reader.hunks.emplace_back();
        reader.ok = parse_header(buffers[0], reader.hunks.back());
        return 0;
    }
    if (reader.hunks.empty() || count < 2) {
        reader.ok = false;
        return 0;
    }
    // The third buffer, when present, is the no-newline marker: never part of a range.
    diff_hunk& hunk = reader.hunks.back();
    const bool removed = buffers[0].size > 0 && buffers[0].data[0] == '-';
    extend(removed ? hunk.old_text : hunk.new_text, buffers[1]);
    return 0;
}

} // namespace

std::vector<diff_hunk> diff_lines(substring old_text, substring new_text, bool ignore_whitespace) {
    const uint32_t flags = ignore_whitespace ? line_diff_flags::whitespace_mask : 0;
    hunk_reader reader;
    const line_diff_sink sink{&reader, read_piece};
    const int status = compute_line_diff({old_text.begin, int64_t(old_text.length())},
                                         {new_text.begin, int64_t(new_text.length())}, flags, {}, sink);
    // A failed run may have emitted only some hunks; callers must never see a partial list.
    if (status < 0 || !reader.ok)
        return {};
    return std::move(reader.hunks);
}
