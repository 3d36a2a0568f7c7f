// The benchmarks' C-like lexer and the 10 MB of the project's own C++ they lay out and edit.
#pragma once

#include "core/memory/memory_arena.h"
#include "core/text/substring.h"
#include "core/text/unicode.h"
#include "text/storage/model/token_storage.h"

#include "support/project_sources.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A C-like lexer: line and block comments, strings, preprocessor lines, words, numbers.
class c_like_lexer : public Lexer {
public:
    // lex() tells the two states apart by their addresses, so a state it receives must have come
    // from this same lexer, and none may be used after it is gone.
    c_like_lexer() {
        normal_.scope = source_;
        comment_.scope = comment_scope_;
        comment_.parent = &normal_;
    }
    const lexer_state* initial_state() const override { return &normal_; }
    // Cuts one line into runs and returns the state the next line must start in. Only a block
    // comment carries over; every other token ends with its line.
    const lexer_state* lex(lexer_scratch&, const lexer_state* start, const char32_t* line, size_t length,
                           std::vector<token_run>& runs, int64_t, branch_record&, state_capture&) override {
        const lexer_state* state = start;
        const size_t body = length > 0 && line[length - 1] == U'\n' ? length - 1 : length;
        auto emit = [&](size_t b, size_t e, const scope_name* scope) {
            if (e > b)
                cut_token_pieces(line + b, line + e, scope, runs);
        };
        size_t i = 0;
        while (i < body) {
            if (state == &comment_) {
                size_t j = i;
                while (j + 1 < body && !(line[j] == U'*' && line[j + 1] == U'/'))
                    ++j;
                const bool closed = j + 1 < body;
                const size_t end = closed ? j + 2 : body;
                emit(i, end, comment_scope_);
                i = end;
                if (closed)
                    state = &normal_;
                continue;
            }
            const char32_t c = line[i];
            const char32_t next = i + 1 < body ? line[i + 1] : 0;
            size_t end = i + 1;
            const scope_name* scope = punctuation_;
            if (c == U'/' && next == U'/') {
                end = body;
                scope = line_comment_;
            } else if (c == U'/' && next == U'*') {
                emit(i, i + 2, comment_scope_);
                state = &comment_;
                i += 2;
                continue;
            } else if (c == U'#' && i == 0) {
                end = body;
                scope = preprocessor_;
            } else if (c == U'"' || c == U'\'') {
                // A backslash takes the next character with it, so an escaped quote does not close
                // the literal. That step, or a missing closing quote, can carry end past body; the
                // min brings it back.
                while (end < body && line[end] != c)
                    end += line[end] == U'\\' ? 2 : 1;
                end = std::min(end + 1, body);
                scope = string_;
            } else if (std::isalpha(int(c)) || c == U'_') {
                while (end < body && (std::isalnum(int(line[end])) || line[end] == U'_'))
                    ++end;
                scope = source_;
            } else if (std::isdigit(int(c))) {
                // `0x1F` or `10u` is one run, but `1.5` makes three: 1, the point and 5.
                while (end < body && std::isalnum(int(line[end])))
                    ++end;
                scope = number_;
            } else if (c == U' ' || c == U'\t') {
                while (end < body && line[end] == c)
                    ++end;
                scope = source_;
            }
            emit(i, end, scope);
            i = end;
        }
        // The newline takes the scope of the state the line ends in, so it belongs to the comment
        // when a block comment stays open.
        if (body < length)
            emit(body, length, state->scope);
        return state;
    }

private:
    // Members are initialised in this order: the arena before the table that uses it, and the
    // table before the names interned from it.
    memory_arena scope_arena_{4096, 4096};
    scope_name_table scopes_{scope_arena_};
    const scope_name* source_ = scopes_.intern("source.c");
    const scope_name* comment_scope_ = scopes_.intern("source.c comment.block.c");
    const scope_name* line_comment_ = scopes_.intern("source.c comment.line.c");
    const scope_name* string_ = scopes_.intern("source.c string.quoted.c");
    const scope_name* number_ = scopes_.intern("source.c constant.numeric.c");
    const scope_name* punctuation_ = scopes_.intern("source.c punctuation.c");
    const scope_name* preprocessor_ = scopes_.intern("source.c meta.preprocessor.c");
    lexer_state normal_;
    lexer_state comment_;
};

class c_like_loader : public SyntaxLoader {
public:
    void realiseSyntax(const SP<Syntax>& syntax) override {
        syntax->set_lexer(std::make_unique<c_like_lexer>());
    }
};

// The project's own sources, repeated up to 10 MB.
inline std::u32string project_text() {
    const std::string all = read_project_sources(SIZE_MAX);
    std::string bytes;
    const size_t goal = 10 * 1024 * 1024;
    // Without the emptiness test an empty source tree would loop for ever.
    while (!all.empty() && bytes.size() < goal)
        bytes += all;
    bytes.resize(goal);
    std::u32string text = utf8_to_utf32(substring(bytes.data(), bytes.data() + bytes.size()));
    // lex() would make a carriage return a punctuation run, since only a newline ends a line
    // there.
    std::erase(text, U'\r');
    return text;
}
