// Mounting the fixture syntaxes and lexing whole texts with them.
#include "text/syntax/support/fixture_syntaxes.h"

#include "core/text/unicode.h"
#include "text/support/fixture_syntax_packages.h"

#include <sstream>

namespace syntax_test {

namespace {

// Mounts a directory of fixture packages, lexes a whole text line by line and renders the tokens
// as text for comparison. lex_text carries the state returned for one line into the next and goes
// back to an earlier line when the branch record asks for it. Its tokens pass through token_lines,
// and token_dump turns the resulting lines into a JSON array.
std::string quoted(const std::u32string& text) {
    std::string out = "\"";
    for (char32_t c : text) {
        if (c == U'\n')
            out += "\\n";
        else if (c == U'\t')
            out += "\\t";
        else if (c == U'"' || c == U'\\')
            out += std::string("\\") + char(c);
        else
            out += utf32_to_utf8(u32_range(&c, &c + 1));
    }
    return out + "\"";
}

// Escapes only quotes and backslashes. A newline in a token is already \n from quoted, so its
// backslash is doubled here and the JSON reads back as the same line.
std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

fixture_syntax_test::fixture_syntax_test() {
    scopes = test_support::write_fixture_syntaxes(dir / "packages");
    mount({{"Packages/", dir / "packages", {}}});
}

std::unique_ptr<CompiledLexer> fixture_syntax_test::load_lexer(const std::string& file) {
    return test_support::load_fixture_lexer(loader, scopes, file);
}

lexed_text lex_text(Lexer& lexer, const std::u32string& text) {
    // A newline that ends the text starts no further line: "a\nb\n" gives starts 0 and 2.
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == U'\n' && i + 1 < text.size())
            starts.push_back(i + 1);
    lexed_text out;
    std::vector<size_t> first_token;
    branch_record branches;
    lexer_scratch scratch;
    state_capture capture;
    const lexer_state* state = lexer.initial_state();
    int rounds = 0;
    for (size_t line = 0; line < starts.size() && !text.empty(); ++line) {
        const size_t start = starts[line];
        const size_t end = line + 1 < starts.size() ? starts[line + 1] : text.size();
        // Tokens hold pointers into these buffers. Growing a deque at its end leaves the elements
        // in place, and the buffers of rewound lines stay too.
        std::u32string& buffer = out.buffers.emplace_back(text.substr(start, end - start));
        buffer.push_back(0);
        out.line_states.push_back(state);
        first_token.push_back(out.tokens.size());
        branches.reset_transient();
        ++out.lines_lexed;
        state = lex_line(lexer, scratch, state, buffer.data(), end - start, out.tokens, int64_t(start),
                         branches, capture);
        branches.forget_unentered(int64_t(start), int64_t(end));
        // At most 64 rewinds are followed, so lexing ends even if a branch keeps asking to go
        // back.
        if (!branches.rewind_requested() || ++rounds > 64)
            continue;
        const int64_t target = branches.rewind_target();
        branches.reset_transient();
        if (target < 0)
            continue;
        size_t back = line;
        while (back > 0 && int64_t(starts[back]) > target)
            --back;
        out.tokens.resize(first_token[back]);
        // The state is read before the resize drops it; the loop pushes it again when it lexes
        // that line anew.
        state = out.line_states[back];
        out.line_states.resize(back);
        first_token.resize(back);
        branches.reopen_at(int64_t(starts[back]));
        // The loop's increment turns this into back; for back 0 the unsigned value wraps round to
        // 0.
        line = back - 1;
    }
    return out;
}

std::vector<std::string> token_lines(const std::u32string& text, const std::vector<token_run>& tokens) {
    std::vector<std::string> out;
    if (tokens.empty())
        return out;
    // Token pointers point into per-line buffers: positions are counted along the tokens.
    int64_t position = 0;
    (void)text;
    for (const token_run& token : tokens) {
        const int64_t length = token.end - token.begin;
        std::string line = "[" + std::to_string(position) + ", " + std::to_string(position + length) + ") '" +
                           (token.scope ? token.scope->text().to_string() : std::string()) + "' " +
                           quoted(std::u32string(token.begin, token.end));
        if (token.state != nullptr)
            line += token.mark ? " @!" : " @";
        if (token.branch_flag)
            line += " ~";
        out.push_back(line);
        position += length;
    }
    return out;
}

std::string token_dump(const std::vector<std::string>& lines) {
    std::string out = "[\n";
    for (size_t i = 0; i < lines.size(); ++i)
        out += "  " + json_string(lines[i]) + (i + 1 < lines.size() ? ",\n" : "\n");
    return out + "]\n";
}

} // namespace syntax_test
