// A small C-like lexer whose states run across lines (block comments, backtick strings), with a
// branch construct: "?<" opens a tentative region that ">?" closes and "!" fails; a failed branch
// is lexed again with "?<" alone as invalid text.
#pragma once

#include "core/memory/memory_arena.h"
#include "text/storage/lexing/syntax_lexer.h"
#include "text/storage/records/layout_params.h"

#include <string>

// Interned in one table for the whole test run, as a syntax's scope paths are.
const scope_name* test_scope(substring text);

class test_lexer : public Lexer {
public:
    test_lexer();
    const lexer_state* initial_state() const override { return &normal_; }
    const lexer_state* lex(lexer_scratch& scratch, const lexer_state* start, const char32_t* line,
                           size_t length, std::vector<token_run>& runs, int64_t position,
                           branch_record& branches, state_capture& capture) override;

    const lexer_state* comment_state() const { return &comment_; }
    const lexer_state* tentative_state() const { return &tentative_; }

    // Lines handed to lex since the counter was last reset.
    int lexed_lines = 0;

    const scope_name* top_level_scope() const override { return top; }
    // Scope texts become paths of the one test table, a blank after each scope.
    const scope_name* intern_path(substring text) override;

    const scope_name* top = test_scope("source.test");
    const scope_name* source = test_scope("source.test");
    const scope_name* comment = test_scope("comment.block.test");
    const scope_name* line_comment = test_scope("comment.line.test");
    const scope_name* string = test_scope("string.quoted.test");
    const scope_name* number = test_scope("constant.numeric.test");
    const scope_name* tentative = test_scope("meta.tentative.test");
    const scope_name* invalid = test_scope("invalid.branch.test");

private:
    lexer_state normal_;
    lexer_state comment_;
    lexer_state string_;
    lexer_state tentative_;
};

class test_syntax_loader : public SyntaxLoader {
public:
    void realiseSyntax(const SP<Syntax>& syntax) override;
    int realised = 0;
    // The lexer made last.
    test_lexer* lexer = nullptr;
};

// Every character advances 8 pixels; the line height is 16.
class fixed_advance_font : public layout_font {
public:
    float measure(const char32_t* begin, const char32_t* end) override {
        ++measured;
        return 8.0f * float(end - begin);
    }
    float measure(char32_t) override { return 8.0f; }
    float line_height() override { return 16.0f; }
    int measured = 0;
};
