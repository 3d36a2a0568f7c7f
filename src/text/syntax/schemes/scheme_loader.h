// Reading colour-scheme files, JSON or property list with JSON files extending it, into one
// merged document and from it into a SelectorStyler.
#pragma once

#include "text/syntax/schemes/scheme_values.h"

#include <string>
#include <vector>

class resource_loader;

// A scheme that styles an old scope name but not its new one gets a copy of that rule under the
// new name, so that syntaxes emitting the new scopes look the same.
struct scope_fallback {
    std::string new_scope;
    std::string old_scope;
    bool defined = false;
    int32_t found = 0;
    scheme_rule rule;
};

std::vector<scope_fallback> make_scope_fallbacks();

// Reads one JSON scheme file into the document; throws ParseException.
void read_color_scheme_json(resource_loader& loader, const std::string& path, scheme_document& document,
                            std::vector<scope_fallback>& fallbacks);
