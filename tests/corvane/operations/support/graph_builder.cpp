// Test graphs: numbered commits filled through the graph's own fill_commit.
#include "corvane/operations/support/graph_builder.h"

namespace test_support {

// Turns small numbers into commit ids and puts the matching nodes into a graph. commit and node
// both look the id up under the graph's lock, so a number leads to the same node whichever is
// called first. numbers goes the other way and reads bytes 16 to 19 back, so it has to keep the
// byte order numbered_id writes.
ostrel::object_id numbered_id(uint32_t n) {
    ostrel::object_id id;
    // The product is cut to one byte: 7 gives 260, stored as 4. Number 0 gives 1, so its id is not
    // the zero id.
    id.bytes[0] = static_cast<uint8_t>(n * 37 + 1);
    id.bytes[1] = static_cast<uint8_t>(n >> 8);
    for (int i = 0; i < 4; ++i)
        id.bytes[16 + i] = static_cast<uint8_t>(n >> (24 - 8 * i));
    return id;
}

commit_summary* graph_builder::commit(uint32_t n, const std::vector<uint32_t>& parents, int64_t seconds) {
    mutex_lock hold(graph_.lock);
    commit_summary* node = graph_.get_or_add_commit(numbered_id(n));
    std::vector<ostrel::object_id> ids;
    for (uint32_t p : parents)
        ids.push_back(numbered_id(p));
    commit_fields fields;
    fields.author = graph_.intern_author("A U Thor", "author@example.com");
    fields.commit_time = ostrel::pack_time(seconds, 60);
    fields.author_time = fields.commit_time;
    graph_.fill_commit(node, fields, ids.data(), static_cast<uint32_t>(ids.size()), nullptr);
    return node;
}

commit_summary* graph_builder::node(uint32_t n) {
    mutex_lock hold(graph_.lock);
    return graph_.get_or_add_commit(numbered_id(n));
}

std::vector<uint32_t> graph_builder::numbers(const std::vector<commit_summary*>& nodes) const {
    std::vector<uint32_t> out;
    for (const commit_summary* node : nodes) {
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i)
            n = (n << 8) | node->id.bytes[16 + i];
        out.push_back(n);
    }
    return out;
}

} // namespace test_support
