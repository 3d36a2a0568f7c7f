// Reading a storage's chunks back in text order, for comparisons in tests.
#pragma once

#include "text/storage/model/token_storage.h"

#include <string>
#include <vector>

inline std::vector<chunk*> all_chunks(chunk_tree& tree) {
    std::vector<chunk*> out;
    for (chunk_node* node = tree.first(); node; node = node->next)
        out.insert(out.end(), node->chunks, node->chunks + node->count);
    return out;
}

// One chunk as the highlighting sees it.
struct run_view {
    std::string scope;
    std::u32string text;
    const lexer_state* state;
    bool operator==(const run_view&) const = default;
};

inline std::vector<run_view> runs_of(TokenStorage& storage) {
    std::vector<run_view> out;
    for (const chunk* c : all_chunks(storage.tree()))
        out.push_back({c->scope ? c->scope->text().to_string() : std::string(),
                       std::u32string(c->characters(), c->count), c->state()});
    return out;
}
