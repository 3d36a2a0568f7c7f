// Resolution of a syntax definition into flat contexts of match rules.
#pragma once

#include "core/text/substring.h"
#include "text/syntax/resolve/resolved_syntax.h"

#include <map>
#include <string>
#include <vector>

class definition_source;

// Loads the definition through build and fills out (empty). With header_only only the header
// fields and the empty branch point are filled. Throws ParseException at the first error.
void resolve_syntax(definition_source& build, substring path, ResolvedSyntax& out, bool header_only);

// Appends the rules to context with includes inlined; depth counts nested inlinings.
void flatten_rules(definition_source& build, const std::vector<ParsedRule>& rules, resolution_work& work,
                   ResolvedContext& context, std::map<std::string, int32_t>& branch_points,
                   const std::string& syntax_path, int depth);
