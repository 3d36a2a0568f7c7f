// The fixture syntaxes of tests/text/support/syntaxes mounted as the package "Fixtures", their
// compiled lexers, and whole texts lexed line by line as the token storage does, rewinds included.
#pragma once

#include "text/storage/lexing/syntax_lexer.h"
#include "text/syntax/lexer/compiled_lexer.h"
#include "ui/resources/support/resource_fixture.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace syntax_test {

// A lexer that counts the lines it is given and passes them on to a compiled lexer.
class counting_lexer final : public Lexer {
public:
    explicit counting_lexer(std::unique_ptr<CompiledLexer> inner) : inner_(std::move(inner)) {}
    const lexer_state* initial_state() const override { return inner_->initial_state(); }
    const scope_name* intern_path(substring text) override { return inner_->intern_path(text); }
    const lexer_state* lex(lexer_scratch& scratch, const lexer_state* start, const char32_t* line,
                           size_t length, std::vector<token_run>& runs, int64_t position,
                           branch_record& branches, state_capture& capture) override {
        ++lines;
        return inner_->lex(scratch, start, line, length, runs, position, branches, capture);
    }
    CompiledLexer& inner() { return *inner_; }
    int lines = 0;

private:
    std::unique_ptr<CompiledLexer> inner_;
};

// Hands out one prepared lexer (wrapped in a counting_lexer) to every syntax it realises.
class prepared_loader final : public SyntaxLoader {
public:
    explicit prepared_loader(std::function<std::unique_ptr<CompiledLexer>()> make) : make_(std::move(make)) {}
    void realiseSyntax(const SP<Syntax>& syntax) override {
        auto made = std::make_unique<counting_lexer>(make_());
        last = made.get();
        syntax->set_lexer(std::move(made));
    }
    counting_lexer* last = nullptr;

private:
    std::function<std::unique_ptr<CompiledLexer>()> make_;
};

class fixture_syntax_test : public resources_test::resource_fixture {
protected:
    fixture_syntax_test();

    // The compiled lexer of a fixture file ("c_family.velvane-syntax"); embeds of other fixture
    // syntaxes are realised through the same packages.
    std::unique_ptr<CompiledLexer> load_lexer(const std::string& file);

    // Fixture scope -> resource path.
    std::map<std::string, std::string> scopes;
};

// The tokens of a whole text lexed from the lexer's initial state, with the state at each line
// start; a fail whose branch began on an earlier line sends the lexing back to that line.
struct lexed_text {
    std::vector<token_run> tokens;
    std::vector<const lexer_state*> line_states;
    // Lines handed to the lexer, rewound ones included.
    int lines_lexed = 0;
    // The lines the tokens point into.
    std::deque<std::u32string> buffers;
};
lexed_text lex_text(Lexer& lexer, const std::u32string& text);

// One line per token: "[start, end) 'scope path' text", with the state-carrying tokens marked
// "@" (and "!" for a mark byte) and branch-flagged ones "~".
std::vector<std::string> token_lines(const std::u32string& text, const std::vector<token_run>& tokens);
// The lines as a JSON array, one string per line.
std::string token_dump(const std::vector<std::string>& lines);

} // namespace syntax_test
