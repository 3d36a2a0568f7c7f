// Plain-text lexing environments for the lexed tests, readable dumps of lexed texts and display
// blocks, and golden files rewritten with CORVANE_UPDATE_GOLDEN=1.
#pragma once

#include "corvane/lexed/display/lexed_diff.h"
#include "corvane/lexed/environment/lexing_environment.h"

#include <atomic>
#include <map>
#include <string>

namespace lexed_test {

// Every path lexes with one plain-text syntax; file names and first-line prefixes map to syntax
// paths the test names, and the environment counts the first-line probes.
class plain_environment final : public lexing_environment {
public:
    plain_environment();
    std::string syntax_for_file_name(substring path) const override;
    std::string syntax_for_first_line(const char32_t* begin, const char32_t* end) const override;
    SP<Syntax> get_syntax(substring path) override;
    std::unique_ptr<symbol_index_settings> make_symbol_settings() const override;

    std::map<std::string, std::string> by_name;       // file name -> syntax path
    std::map<std::string, std::string> by_first_line; // line prefix -> syntax path
    SP<Syntax> syntax;
    mutable std::atomic<int> first_line_probes{0};
};

// Code points [begin, end) of a lexed text, and a token's own.
std::u32string code_points(const lexed_text& text, uint64_t begin, uint64_t end);
std::u32string token_text(const lexed_token& token);

// "text=scope path" per run of tokens of one scope, the shared leading scope ("text.plain") dropped.
std::string describe_tokens(const std::vector<lexed_token>& tokens, size_t first, size_t last);
// The lines of a lexed file, one per line.
std::string dump_file(const lexed_file& file);
// Every inline and side-by-side block: one row per line with its numbers, kinds and tokens.
std::string dump_blocks(const lexed_diff& diff);

// Compares text with tests/corvane/lexed/golden/<name>; rewrites the file when
// CORVANE_UPDATE_GOLDEN is set.
void expect_golden(const std::string& name, const std::string& text);

} // namespace lexed_test
