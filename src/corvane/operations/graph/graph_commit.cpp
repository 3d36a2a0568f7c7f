// Reading one commit for the history graph.
#include "corvane/operations/graph/graph_commit.h"

#include <utility>

graph_commit graph_commit_of(ostrel::commit parsed) {
    graph_commit out;
    out.parsed = std::move(parsed);
    // An invalid commit goes back with both signatures left as default-constructed, so callers
    // test parsed.valid before using them.
    if (!out.parsed.valid)
        return out;
    // Both signatures are parsed from out.parsed, because the parameter has been moved from.
    out.author = ostrel::parse_signature(out.parsed.author);
    out.committer = out.parsed.committer.empty() ? out.author : ostrel::parse_signature(out.parsed.committer);
    return out;
}

graph_commit read_graph_commit(ostrel::object_store& store, const ostrel::object_id& id,
                               ostrel::object_cache* cache, std::vector<uint8_t>& scratch) {
    substring content;
    auto found = store.read_object_into(id, cache, ostrel::size_limit::object, scratch, content);
    // A tree or blob id ends like a failed read, in a default graph_commit; ok() is tested before
    // value() is used.
    if (!found.ok() || found.value() != ostrel::object_type::commit)
        return graph_commit{};
    return graph_commit_of(ostrel::parse_stored_commit(store, id, content));
}
