// Turning a resolved syntax into the ordered context descriptions the lexer is compiled from:
// unreferenced generated contexts dropped, "main" first, targets resolved, texts interned.
#pragma once

#include "core/text/substring.h"
#include "text/syntax/lexer/compiled_lexer.h"
#include "text/syntax/resolve/resolved_syntax.h"

#include <string_view>
#include <vector>

// "main" before every other name; the others bytewise, a prefix before the longer name.
bool context_order(std::string_view left, std::string_view right);

// Fills out (empty) with one description per kept context, in lexer order; texts go into
// strings. Throws ParseException ("<path>: no such target <name>") for a target naming no
// context; out then holds what was made so far.
void build_lexer_contexts(const ResolvedSyntax& syntax, lexer_spec_strings& strings,
                          std::vector<LexerContextSpec>& out, substring syntax_path);
