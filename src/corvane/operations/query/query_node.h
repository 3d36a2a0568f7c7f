// The tree a commit search query parses into. Nodes own their children and move, never copy.
#pragma once

#include "ostrel/objects/object_id.h"
#include "ostrel/objects/packed_time.h"
#include "ostrel/patterns/path_pattern.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

enum class query_node_kind : uint32_t {
    text = 0,
    author = 1,
    commit = 2, // hexadecimal digits as typed, a prefix of any length
    tree = 3,
    max_parents = 4,
    min_parents = 5,
    path = 6,
    file = 7,
    file_lines = 8,
    branch = 9,
    contents = 10,
    before = 11,
    after = 12,
    not_ = 13, // one child, in left
    and_ = 14,
    or_ = 15,
    invalid = 16, // an empty query, a missing operand or a failed parse
};

struct query_node {
    query_node_kind kind = query_node_kind::invalid;
    // text, author, commit, tree, branch, contents; the file path (internal form) of file terms.
    std::string text;
    int32_t parent_count = 0;                    // max_parents, min_parents
    std::optional<ostrel::path_pattern> pattern; // path
    int64_t first_line = 0;                      // file_lines: 0-based, never negative
    int64_t end_line = 0;                        // file_lines: as typed
    ostrel::object_id from;                      // file, file_lines: zero when absent
    ostrel::packed_time time = 0;                // before, after
    std::unique_ptr<query_node> left;            // not, and, or
    std::unique_ptr<query_node> right;           // and, or

    query_node() = default;
    // A move leaves the source an invalid node with nothing in it.
    query_node(query_node&& other) noexcept;
    query_node& operator=(query_node&& other) noexcept;

    static query_node invalid();
    // text, author, commit, tree, branch or contents.
    static query_node text_term(query_node_kind kind, std::string text);
    // max_parents or min_parents.
    static query_node parent_count_term(query_node_kind kind, int32_t count);
    static query_node path_term(std::optional<ostrel::path_pattern> pattern);
    static query_node file_term(std::string path, const ostrel::object_id& from);
    static query_node file_lines_term(std::string path, int64_t first_line, int64_t end_line,
                                      const ostrel::object_id& from);
    // before or after.
    static query_node time_term(query_node_kind kind, ostrel::packed_time time);
    static query_node not_term(query_node operand);
    // and or or.
    static query_node binary_term(query_node_kind kind, query_node left, query_node right);
};

// A deep copy: payloads, the compiled pattern and the operands of not, and and or. A kind past or
// copies as an invalid node.
query_node copy_query_tree(const query_node& node);
