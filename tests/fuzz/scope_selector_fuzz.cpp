// Fuzz target: the bytes before the first NUL are a selector, the rest a scope path. Parsing
// never fails, and the compiled program scores every path as the tree does.
#include "text/scopes/selectors/scope_selector.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string selector = input.substr(0, split);
    const std::string path = split == std::string::npos ? "source.c string.quoted" : input.substr(split + 1);
    atom_table atoms;
    memory_arena nodes(4096, 4096);
    const scope_selector_node* tree = parse_scope_selector(selector, nodes, atoms);
    const scope_selector compiled(selector, atoms);
    if (compiled.match_text(path) != tree->match_text(path, atoms))
        std::abort();
    return 0;
}
