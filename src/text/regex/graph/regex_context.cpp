// Graph cache lookups and the process-wide context.
#include "text/regex/graph/regex_context.h"

#include "core/concurrency/locks.h"
#include "text/regex/graph/build_graph.h"

// Looks up and builds graphs cached under their tree's address, and holds the process-wide context
// with its lock. A graph without a start state counts as absent: lookups return null for it, and
// build_graph_for builds again into the same entry.
const pattern_graph* regex_context::find_graph(const regex_node* tree) const {
    const auto* entry = graphs.find(tree);
    if (entry == nullptr || entry->value == nullptr || entry->value->graph.start == nullptr) {
        return nullptr;
    }
    return entry->value.get();
}

pattern_graph* regex_context::find_graph(const regex_node* tree) {
    return const_cast<pattern_graph*>(static_cast<const regex_context*>(this)->find_graph(tree));
}

bool regex_context::build_graph_for(const regex_node* tree) {
    auto [entry, made] = graphs.find_or_insert(tree);
    if (!made && entry->value != nullptr && entry->value->graph.start != nullptr) {
        return true;
    }
    if (entry->value == nullptr) {
        entry->value = std::make_unique<pattern_graph>();
    }
    // No error string is passed, so the caller learns of the failure but not the reason.
    return build_pattern_graph(*entry->value, tree, arena, nullptr);
}

// Constructed on the first call; the language makes that step thread-safe, but not later use.
regex_context& global_regex_context() {
    static regex_context context;
    return context;
}

mutex& global_regex_mutex() {
    static mutex lock;
    return lock;
}
