// Plain-text lexing environments, dumps of lexed texts and blocks, and golden files.
#include "corvane/lexed/support/lexed_dump.h"

#include "core/text/unicode.h"
#include "corvane/lexed/display/diff_lines.h"
#include "support/temp_dir.h"
#include "text/syntax/discovery/meta_info_manager.h"
#include "text/syntax/loading/syntax_loader.h"
#include "text/syntax/symbols/symbol_index.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lexed_test {

namespace {

// Line ends written as escapes, so a dump line is one line of text.
std::string utf8_of(const char32_t* begin, const char32_t* end) {
    std::string out;
    for (const char32_t* at = begin; at < end; ++at) {
        if (*at == U'\n')
            out += "\\n";
        else if (*at == U'\r')
            out += "\\r";
        else
            out += utf32_to_utf8(u32_range(at, at + 1));
    }
    return out;
}

// A null scope reads as "-". Otherwise the leading "text.plain " goes, so "text.plain meta.x "
// becomes "meta.x", and "text.plain " alone becomes empty, which makes describe_tokens leave out
// the "=".
std::string scope_text(const scope_name* scope) {
    std::string text = scope ? scope->text().to_string() : "-";
    const std::string plain = "text.plain ";
    if (text.rfind(plain, 0) == 0)
        text = text.substr(plain.size());
    // Trimming has to follow the cut: done first, it would turn "text.plain " into "text.plain",
    // which no longer matches the prefix with its space.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The tokens of one displayed row each: a row ends with the token that ends in a line feed.
std::vector<std::pair<size_t, size_t>> rows_of(const std::vector<lexed_token>& tokens) {
    // Pairs are half-open token ranges. If the last two of three tokens end lines, the rows are
    // (0, 2) and (2, 3); tokens after the last line end get no row.
    std::vector<std::pair<size_t, size_t>> rows;
    size_t first = 0;
    for (size_t at = 0; at < tokens.size(); ++at)
        if (tokens[at].ends_line()) {
            rows.emplace_back(first, at + 1);
            first = at + 1;
        }
    return rows;
}

std::string number_text(int32_t number) {
    std::string text = number < 0 ? "-" : std::to_string(number);
    // Pads to three columns: 7 gets two spaces, the "-" of a negative number too, and 1234 stays
    // as it is. The size check keeps the unsigned subtraction from wrapping on longer numbers.
    return std::string(text.size() < 3 ? 3 - text.size() : 0, ' ') + text;
}

std::string utf8_of(const std::u32string& text) {
    return utf8_of(text.data(), text.data() + text.size());
}

} // namespace

std::u32string code_points(const lexed_text& text, uint64_t begin, uint64_t end) {
    // Needs begin <= end, since the unsigned difference sizes the buffer that copy then fills.
    std::u32string out(end - begin, U'\0');
    text.copy(begin, end, out.data());
    return out;
}

std::u32string token_text(const lexed_token& token) {
    return code_points(*token.text, token.begin, token.end);
}

plain_environment::plain_environment() : syntax(make_plain_text_syntax()) {}

std::string plain_environment::syntax_for_file_name(substring path) const {
    const std::string text = path.to_string();
    // Only what follows the last slash is looked up, so "dir/build.mk" is found under "build.mk";
    // a path without a slash is used whole.
    const std::string name = text.substr(text.rfind('/') == std::string::npos ? 0 : text.rfind('/') + 1);
    auto found = by_name.find(name);
    return found == by_name.end() ? std::string() : found->second;
}

std::string plain_environment::syntax_for_first_line(const char32_t* begin, const char32_t* end) const {
    // Counted before the search, so a probe that matches nothing counts too.
    ++first_line_probes;
    const std::string line = utf8_of(begin, end);
    // The map yields its prefixes in sorted order and the first match wins, so "#!" would win over
    // "#!/bin/sh". The line is compared in its escaped UTF-8 form.
    for (const auto& [prefix, path] : by_first_line)
        if (line.rfind(prefix, 0) == 0)
            return path;
    return std::string();
}

SP<Syntax> plain_environment::get_syntax(substring) {
    return syntax;
}

std::unique_ptr<symbol_index_settings> plain_environment::make_symbol_settings() const {
    return std::make_unique<symbol_index_settings>(std::vector<meta_info_file>{},
                                                   std::map<std::string, std::string>{});
}

std::string describe_tokens(const std::vector<lexed_token>& tokens, size_t first, size_t last) {
    // Neighbouring tokens of one scope read as one piece.
    std::string out;
    for (size_t at = first; at < last;) {
        // A run grows only while scope pointer, text and offsets all continue: tokens 0-3 and 3-7
        // of one scope become 0-7. The run is read from its first token's text, where another
        // text's offsets would pick the wrong characters.
        size_t end = at + 1;
        while (end < last && tokens[end].scope == tokens[at].scope && tokens[end].text == tokens[at].text &&
               tokens[end].begin == tokens[end - 1].end)
            ++end;
        const std::string scope = scope_text(tokens[at].scope);
        out += (at == first ? "" : " | ") +
               utf8_of(code_points(*tokens[at].text, tokens[at].begin, tokens[end - 1].end)) +
               (scope.empty() ? "" : "=" + scope);
        at = end;
    }
    return out;
}

std::string dump_file(const lexed_file& file) {
    std::string out;
    // describe_tokens indexes a plain vector, so the file's token list is copied out once, in
    // order; the lines' token indexes hold for the copy.
    const std::vector<lexed_token> tokens(file.tokens.begin(), file.tokens.end());
    for (const lexed_line& line : file.lines)
        out += describe_tokens(tokens, line.first_token, line.end_token) + "\n";
    return out;
}

std::string dump_blocks(const lexed_diff& diff) {
    std::string out;
    for (size_t index = 0; index < diff.inline_blocks.size(); ++index) {
        const inline_diff_block& block = diff.inline_blocks[index];
        const std::vector<lexed_token> tokens = inline_block_tokens(diff, index);
        out += "inline hunks " + std::to_string(block.first_hunk) + "+" + std::to_string(block.hunk_count) +
               " symbol at " + std::to_string(block.symbol_position) + "\n";
        const auto rows = rows_of(tokens);
        // Line numbers decide how many rows are printed. Token rows are matched to them by
        // position, and a row beyond the last token row still shows its numbers.
        for (size_t row = 0; row < block.new_line_numbers.size(); ++row) {
            out += "  " + number_text(block.old_line_numbers[row]) + " " +
                   number_text(block.new_line_numbers[row]) + " ";
            if (row < rows.size())
                out += describe_tokens(tokens, rows[row].first, rows[row].second);
            out += "\n";
        }
    }
    for (size_t index = 0; index < diff.side_by_side_blocks.size(); ++index) {
        const side_by_side_diff_block& block = diff.side_by_side_blocks[index];
        const side_by_side_tokens columns = side_by_side_block_tokens(diff, index);
        out += "side by side hunks " + std::to_string(block.first_hunk) + "+" +
               std::to_string(block.hunk_count) + " symbols at " + std::to_string(block.old_symbol_position) +
               ", " + std::to_string(block.new_symbol_position) + "\n";
        const auto old_rows = rows_of(columns.old_tokens), new_rows = rows_of(columns.new_tokens);
        // Both columns advance together, so the old and new kind and number lists all need an
        // entry per row. A side that has run out of token rows prints its kind and number with no
        // text.
        for (size_t row = 0; row < block.old_line_kinds.size(); ++row) {
            out += "  " + std::to_string(block.old_line_kinds[row]) +
                   number_text(block.old_line_numbers[row]) + " " +
                   (row < old_rows.size()
                        ? describe_tokens(columns.old_tokens, old_rows[row].first, old_rows[row].second)
                        : std::string()) +
                   "  ||  " + std::to_string(block.new_line_kinds[row]) +
                   number_text(block.new_line_numbers[row]) + " " +
                   (row < new_rows.size()
                        ? describe_tokens(columns.new_tokens, new_rows[row].first, new_rows[row].second)
                        : std::string()) +
                   "\n";
        }
    }
    out += "deleted " + std::to_string(diff.deleted_line_count) + ", inserted " +
           std::to_string(diff.inserted_line_count) + "\n";
    return out;
}

void expect_golden(const std::string& name, const std::string& text) {
    const std::string path = std::string(CORVANE_SOURCE_DIR) + "/tests/corvane/lexed/golden/" + name;
    // Any set value switches to rewriting, and the early return skips the comparison, so such a
    // run can't fail on a difference in text.
    if (std::getenv("CORVANE_UPDATE_GOLDEN")) {
        test_support::write_file(path, text);
        return;
    }
    EXPECT_EQ(text, test_support::read_file(path))
        << "golden " << name << " (CORVANE_UPDATE_GOLDEN=1 rewrites it)";
}

} // namespace lexed_test
