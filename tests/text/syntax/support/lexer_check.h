// Checks that every pointer and id a compiled lexer holds points into that lexer, for tests and
// fuzzing of lexers read from damaged cache data.
#pragma once

#include <string>

class CompiledLexer;

namespace syntax_test {

// Empty when every context, target, table entry and pop entry is in range; otherwise what is not.
std::string lexer_problem(const CompiledLexer& lexer);

} // namespace syntax_test
