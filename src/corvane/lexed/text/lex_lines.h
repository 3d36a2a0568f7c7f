// Decoding and lexing one text into a lexed_file, and choosing the syntax of a file.
#pragma once

#include "core/text/substring.h"
#include "corvane/lexed/text/lexed_file.h"

#include <string>

class lexing_environment;

// A NUL byte in the first 8000 bytes: the text is shown as binary and not lexed.
bool has_binary_probe_nul(substring bytes);
// Every line end is CR LF (the CR, LF and CRLF counts are equal).
bool is_pure_crlf(const ostrel::text_stats& stats);

// The syntax used when neither the file name nor the first line calls for one.
inline constexpr const char* plain_text_syntax_path = "Packages/Text/Plain text.tmLanguage";

// Decodes bytes (38, UTF-8, lets the decoder detect a byte-order mark, else valid UTF-8, else
// Windows-1252), when newline_mode is normalised turns CRLF and lone CR into LF, appends a final line feed
// when missing, and lexes every line under the syntax's lock. The text_stats are the caller's.
void lex_lines(substring bytes, character_encoding encoding, decoded_line_endings newline_mode,
               uint64_t byte_size, const SP<Syntax>& syntax, lexed_file& out);

// The syntax registered for the file name; else the one whose first-line pattern matches the
// first line of the first 1024 bytes; else plain text.
std::string syntax_path_for_file(substring path, substring bytes, const lexing_environment& environment);
SP<Syntax> load_syntax_for_file(substring path, substring bytes, lexing_environment& environment);

// The scope path of token scope `path` with `scope` appended, interned in the syntax's lexer
// (the caller holds the syntax lock). Null paths stay null when the lexer keeps no paths.
const scope_name* with_scope(Syntax& syntax, const scope_name* path, substring scope);
