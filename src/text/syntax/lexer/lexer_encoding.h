// The cache form of a compiled lexer: a syntax's own contexts with everything they refer to,
// read back into an empty lexer or joined to a lexer that holds another syntax.
#pragma once

#include "core/base/result.h"
#include "core/text/substring.h"

#include <string>

class binary_output_stream;
class CompiledLexer;

// Writes the contexts up to the lexer's last own context, the names, sources and table texts
// they use and the programs of their pattern sets. Contexts joined from other syntaxes, and the
// targets their embeds were resolved to, are left out.
void write_lexer(binary_output_stream& out, const CompiledLexer& lexer);

// Bytes written by write_lexer and how to read them: an empty prefix fills an empty lexer; any
// other joins the contexts under that name prefix, after the lexer's own.
struct lexer_reader {
    substring bytes;
    std::string prefix;
};

// Every id, count and reference is checked against what was read, and every Oniguruma pattern
// compiled again. Damaged bytes, or a pattern that no longer compiles, give an error and leave
// the lexer as it was; the caller then builds the syntax from its definition.
result<void> read_lexer(const lexer_reader& reader, CompiledLexer& lexer);
