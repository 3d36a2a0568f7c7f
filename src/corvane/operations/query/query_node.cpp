// Query tree nodes and their builders.
#include "corvane/operations/query/query_node.h"

#include <utility>

// Hands over to the move assignment, so both kinds of move leave the source in the same state.
query_node::query_node(query_node&& other) noexcept {
    *this = std::move(other);
}

query_node& query_node::operator=(query_node&& other) noexcept {
    if (this == &other)
        return *this;
    // Exchange rather than a plain move gives the source a definite state: an invalid node with
    // empty fields. A moved-from optional would still hold a value, and a moved-from string has
    // unspecified content. The child pointers need no exchange, as moving a unique_ptr leaves it
    // null.
    kind = std::exchange(other.kind, query_node_kind::invalid);
    text = std::exchange(other.text, {});
    parent_count = std::exchange(other.parent_count, 0);
    pattern = std::exchange(other.pattern, std::nullopt);
    first_line = std::exchange(other.first_line, 0);
    end_line = std::exchange(other.end_line, 0);
    from = std::exchange(other.from, {});
    time = std::exchange(other.time, 0);
    left = std::move(other.left);
    right = std::move(other.right);
    return *this;
}

query_node query_node::invalid() {
    return query_node();
}

query_node query_node::text_term(query_node_kind kind, std::string text) {
    query_node node;
    node.kind = kind;
    node.text = std::move(text);
    return node;
}

query_node query_node::parent_count_term(query_node_kind kind, int32_t count) {
    query_node node;
    node.kind = kind;
    node.parent_count = count;
    return node;
}

query_node query_node::path_term(std::optional<ostrel::path_pattern> pattern) {
    query_node node;
    node.kind = query_node_kind::path;
    node.pattern = std::move(pattern);
    return node;
}

query_node query_node::file_term(std::string path, const ostrel::object_id& from) {
    query_node node;
    node.kind = query_node_kind::file;
    node.text = std::move(path);
    node.from = from;
    return node;
}

query_node query_node::file_lines_term(std::string path, int64_t first_line, int64_t end_line,
                                       const ostrel::object_id& from) {
    // Builds on file_term for the path and starting commit, then overrides the kind, so both file
    // kinds keep these in the same fields.
    query_node node = file_term(std::move(path), from);
    node.kind = query_node_kind::file_lines;
    node.first_line = first_line;
    node.end_line = end_line;
    return node;
}

query_node query_node::time_term(query_node_kind kind, ostrel::packed_time time) {
    query_node node;
    node.kind = kind;
    node.time = time;
    return node;
}

query_node query_node::not_term(query_node operand) {
    query_node node;
    node.kind = query_node_kind::not_;
    // The single operand goes in left and right stays null; query_term_cost and order_query_terms
    // rely on that.
    node.left = std::make_unique<query_node>(std::move(operand));
    return node;
}

query_node query_node::binary_term(query_node_kind kind, query_node left, query_node right) {
    query_node node;
    node.kind = kind;
    node.left = std::make_unique<query_node>(std::move(left));
    node.right = std::make_unique<query_node>(std::move(right));
    return node;
}

// Makes a deep copy: the unique_ptr children cannot be copied as members, so each is cloned into a
// new node and the copy shares nothing with the source. It recurses as deep as the tree. A field
// added to the node must be added here and in the move assignment.
query_node copy_query_tree(const query_node& node) {
    // A kind beyond or_ yields an invalid node without children, so a kind placed after or_ in the
    // enum would not be copied.
    if (node.kind > query_node_kind::or_)
        return query_node::invalid();
    query_node copy;
    copy.kind = node.kind;
    copy.text = node.text;
    copy.parent_count = node.parent_count;
    copy.pattern = node.pattern;
    copy.first_line = node.first_line;
    copy.end_line = node.end_line;
    copy.from = node.from;
    copy.time = node.time;
    if (node.left)
        copy.left = std::make_unique<query_node>(copy_query_tree(*node.left));
    if (node.right)
        copy.right = std::make_unique<query_node>(copy_query_tree(*node.right));
    return copy;
}
