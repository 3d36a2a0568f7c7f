// Query trees as text for golden comparisons.
#include "corvane/operations/support/query_tree_text.h"

#include <ctime>

namespace test_support {

namespace {

// Writes a query tree as one line by walking it from the root. query_tree_text picks the form by
// node kind, writes leaves as a kind and a value, and calls itself for the children of not, and,
// and or. The helpers above it write the values: texts go between quotes as they stand, without
// escapes, and times are written in UTC.
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The offset is only appended and does not shift the time: 1500000 microseconds at offset 60 give
// "1970-01-01T00:00:01Z+500000us offset 60".
std::string utc_text(ostrel::packed_time time) {
    const int64_t microseconds = ostrel::packed_time_microseconds(time);
    const time_t seconds = time_t(microseconds / 1000000);
    tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[64];
    strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string text = buffer;
    if (microseconds % 1000000)
        text += "+" + std::to_string(microseconds % 1000000) + "us";
    return text + " offset " + std::to_string(ostrel::packed_time_offset_minutes(time));
}

std::string file_text(const query_node& node) {
    std::string text = "file:" + quoted(node.text);
    if (node.kind == query_node_kind::file_lines)
        text += " lines " + std::to_string(node.first_line) + ".." + std::to_string(node.end_line);
    // A zero id means that no commit was given, so the "from" part is left out.
    if (!ostrel::object_id_is_zero(node.from))
        text += " from " + ostrel::to_hex(node.from);
    return text;
}

} // namespace

std::string query_tree_text(const query_node& node) {
    // There is no default label, so a compiler can warn when a new kind has no case. A value
    // outside the enumeration reaches the return after the switch.
    switch (node.kind) {
    case query_node_kind::text:
        return "text:" + quoted(node.text);
    case query_node_kind::author:
        return "author:" + quoted(node.text);
    case query_node_kind::commit:
        return "commit:" + quoted(node.text);
    case query_node_kind::tree:
        return "tree:" + quoted(node.text);
    case query_node_kind::branch:
        return "branch:" + quoted(node.text);
    case query_node_kind::contents:
        return "contents:" + quoted(node.text);
    case query_node_kind::max_parents:
        return "max-parents:" + std::to_string(node.parent_count);
    case query_node_kind::min_parents:
        return "min-parents:" + std::to_string(node.parent_count);
    case query_node_kind::path:
        return node.pattern ? "path:" + quoted(node.pattern->text) : "path:none";
    case query_node_kind::file:
    case query_node_kind::file_lines:
        return file_text(node);
    case query_node_kind::before:
        return "before:" + utc_text(node.time);
    case query_node_kind::after:
        return "after:" + utc_text(node.time);
    case query_node_kind::not_:
        // Only left is read for a negation, while and_ and or_ need both children; none of the
        // three checks for null.
        return "not(" + query_tree_text(*node.left) + ")";
    case query_node_kind::and_:
        return "and(" + query_tree_text(*node.left) + ", " + query_tree_text(*node.right) + ")";
    case query_node_kind::or_:
        return "or(" + query_tree_text(*node.left) + ", " + query_tree_text(*node.right) + ")";
    case query_node_kind::invalid:
        return "invalid";
    }
    return "kind " + std::to_string(uint32_t(node.kind));
}

} // namespace test_support
