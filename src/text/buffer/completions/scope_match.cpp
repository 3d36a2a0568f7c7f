// Selector scoring through the selector library.
#include "text/buffer/completions/scope_match.h"

#include "text/scopes/selectors/scope_selector_node.h"

uint64_t score_selector_text(substring selector, substring scope_path) {
    return match_scope_selector_text(selector, scope_path);
}
