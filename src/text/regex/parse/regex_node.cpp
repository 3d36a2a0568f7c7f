// Labelling a tree with its pattern's id.
#include "text/regex/parse/regex_node.h"

#include <vector>

void label_pattern_id(regex_node* tree, uint32_t id) {
    // An explicit stack: a long sequence is a chain of concats as deep as the pattern is long.
    std::vector<regex_node*> pending{tree};
    while (!pending.empty()) {
        regex_node* node = pending.back();
        pending.pop_back();
        node->pattern_id = id;
        switch (node->kind) {
        case regex_node_kind::concat:
        case regex_node_kind::alternation:
            pending.push_back(node->b.second);
            pending.push_back(node->a.first);
            break;
        case regex_node_kind::literal:
        case regex_node_kind::any:
        case regex_node_kind::any_but_newline:
        case regex_node_kind::set:
        case regex_node_kind::empty:
        case regex_node_kind::assertion:
            break;
        default:
            pending.push_back(node->a.first);
            break;
        }
    }
}
