// The token piece rule, the branch record's operations and the line rules every lexer shares.
#include "text/storage/lexing/syntax_lexer.h"

#include <algorithm>
#include <cassert>

namespace {

// An ASCII letter or digit, or any character above 127.
bool is_word_character(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c > 0x7F;
}

bool is_bracket_or_slash(char32_t c) {
    return c == U'(' || c == U')' || c == U'/' || c == U'<' || c == U'>' || c == U'[' || c == U']';
}

} // namespace

// For non-empty text the result lies past begin, which the loop in cut_token_pieces needs to
// finish. "foo/bar " is cut into "foo", "/" and "bar ", while "a</b" stays whole because the slash
// follows no word character.
const char32_t* split_token_text(const char32_t* begin, const char32_t* end) {
    const char32_t* limit = begin + std::min<size_t>(size_t(end - begin), token_piece_limit);
    for (const char32_t* p = begin; p < limit; ++p) {
        const char32_t c = *p;
        if (c == U'\t') {
            if (p != begin)
                return p;
            while (p < limit && *p == U'\t')
                ++p;
            return p;
        }
        if (c == U'\n')
            return p == begin ? p + 1 : p;
        if (c == U' ') {
            while (p < limit && *p == U' ')
                ++p;
            return p;
        }
        // Both neighbours are looked at only inside the window, so a bracket on its last place is
        // not split off.
        if (is_bracket_or_slash(c) && p + 1 < limit && is_word_character(p[1])) {
            if (p == begin)
                return p + 1;
            if (is_word_character(p[-1]))
                return p;
        }
    }
    return limit;
}

void cut_token_pieces(const char32_t* begin, const char32_t* end, const scope_path* scope,
                      std::vector<token_run>& runs) {
    for (const char32_t* p = begin; p < end;) {
        const char32_t* next = split_token_text(p, end);
        token_run run;
        run.begin = p;
        run.end = next;
        run.scope = scope;
        runs.push_back(run);
        p = next;
    }
}

// The edit floor, restart and range reset positions are left as they are.
void branch_record::reset_scratch() {
    active.clear();
    completed.clear();
    fail_ranges.clear();
    retry_branch = 0;
    entered.clear();
    reset_transient();
}

void Syntax::set_lexer(std::unique_ptr<Lexer> lexer) {
    owned_lexer_ = std::move(lexer);
    // The release store pairs with the acquire load in lexer(), so a thread that sees the pointer
    // also sees the finished lexer.
    lexer_.store(owned_lexer_.get(), std::memory_order_release);
}

Syntax::~Syntax() = default;

// A syntax without a loader must already have its lexer, since nothing here could make one.
Lexer& realised_lexer(Syntax& syntax) {
    if (!syntax.lexer() && syntax.loader())
        syntax.loader()->realiseSyntax(SP<Syntax>(&syntax));
    assert(syntax.lexer() && "a syntax loader always leaves a lexer");
    return *syntax.lexer();
}

const lexer_state* lex_line(Lexer& lexer, lexer_scratch& scratch, const lexer_state* start,
                            const char32_t* line, size_t length, std::vector<token_run>& runs,
                            int64_t position, branch_record& branches, state_capture& capture) {
    // The span is half-open, so a position right after the line feed belongs to the next line.
    if (capture.position >= position && capture.position < position + int64_t(length))
        capture.state = start;
    // An index, because runs may already hold earlier lines and appending can move its storage.
    const size_t first = runs.size();
    if (length >= unlexed_line_length) {
        cut_token_pieces(line, line + length, start->scope, runs);
        if (runs.size() > first)
            runs[first].state = start;
        // The line counts as leaving the state unchanged, so the following line starts in the same
        // one.
        return start;
    }
    const lexer_state* end_state = lexer.lex(scratch, start, line, length, runs, position, branches, capture);
    // Guards against a lexer that appended nothing, where there is no first run to mark.
    if (runs.size() > first) {
        runs[first].state = start;
        runs[first].lexed_line = 1;
    }
    return end_state;
}
