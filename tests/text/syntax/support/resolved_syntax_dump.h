// A ResolvedSyntax as a JSON value for golden comparisons; fields at their defaults are left out.
#pragma once

#include "text/syntax/resolve/resolved_syntax.h"

class value;

namespace syntax_test {

value dump_resolved_syntax(const ResolvedSyntax& syntax);

} // namespace syntax_test
