// Labelling a tree with its pattern's id.
#include "text/regex/parse/regex_node.h"

#include <vector>

// Labels nodes in a loop and does not recurse. tree and the children it reaches must be non-null,
// since they are read unchecked; trees from parse_sequence have both sides of their alternations
// filled in.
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
        // In these kinds a holds a code point, an assertion word, a set hash or nothing, so
        // following a.first would take a number for a pointer.
        case regex_node_kind::literal:
        case regex_node_kind::any:
        case regex_node_kind::any_but_newline:
        case regex_node_kind::set:
        case regex_node_kind::empty:
        case regex_node_kind::assertion:
            break;
        case regex_node_kind::lookahead:
        case regex_node_kind::negative_lookahead:
        case regex_node_kind::optional:
        case regex_node_kind::lazy_optional:
        case regex_node_kind::star:
        case regex_node_kind::lazy_star:
        case regex_node_kind::plus:
        case regex_node_kind::lazy_plus:
        case regex_node_kind::repeat:
        case regex_node_kind::lazy_repeat:
        case regex_node_kind::capture:
            // Only a is a child here: b holds repeat bounds, a capture index or null.
            pending.push_back(node->a.first);
            break;
        }
    }
}
