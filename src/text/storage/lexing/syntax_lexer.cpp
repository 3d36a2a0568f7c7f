// The token piece rule, the branch record's operations and the line rules every lexer shares.
#include "text/storage/lexing/syntax_lexer.h"

#include <algorithm>
#include <cassert>

namespace {

bool is_letter_or_digit(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_' ||
           c >= 0x80;
}

bool is_bracket_or_slash(char32_t c) {
    return c == U'(' || c == U')' || c == U'[' || c == U']' || c == U'{' || c == U'}' || c == U'/';
}

// A bracket or slash with a letter or digit on both sides is a piece of its own.
bool stands_alone(const char32_t* p, const char32_t* begin, const char32_t* end) {
    return is_bracket_or_slash(*p) && p > begin && p + 1 < end && is_letter_or_digit(p[-1]) &&
           is_letter_or_digit(p[1]);
}

} // namespace

void cut_token_pieces(const char32_t* begin, const char32_t* end, const scope_name* scope,
                      std::vector<token_run>& runs) {
    const char32_t* p = begin;
    while (p < end) {
        const char32_t* start = p;
        if (*p == U'\n' || stands_alone(p, begin, end)) {
            ++p;
        } else if (*p == U'\t') {
            while (p < end && *p == U'\t' && size_t(p - start) < token_piece_limit)
                ++p;
        } else {
            while (p < end && size_t(p - start) < token_piece_limit) {
                if (*p == U'\n' || *p == U'\t' || (p != start && stands_alone(p, begin, end)))
                    break;
                if (*p == U' ') {
                    while (p < end && *p == U' ' && size_t(p - start) < token_piece_limit)
                        ++p;
                    break;
                }
                ++p;
            }
        }
        token_run run;
        run.begin = start;
        run.end = p;
        run.scope = scope;
        runs.push_back(run);
    }
}

bool branch_record::contains(int64_t position) {
    for (branch_region& region : regions) {
        if (region.start < 0)
            region.start = points.empty() ? 0 : points.back().position;
        if (position >= region.start && (region.end < 0 || position < region.end))
            return true;
    }
    return false;
}

void branch_record::add_region(int64_t start, int64_t end) {
    regions.push_back({start, end});
}

void branch_record::line_started(int64_t position) {
    // Points the lexer will record again go; failures found since the edit stay, or lexing the
    // same text again would take the failed alternative once more.
    if (pending_relex >= 0 && position >= pending_relex)
        std::erase_if(points, [&](const branch_point& p) { return p.position >= position && p.decided < 0; });
    // Past the rewind position the regions carried from before the edit are obsolete; those the
    // lexer opened since stay.
    if (rewind_position >= 0 && position >= rewind_position && !rewind_requested() && counter > 0) {
        regions.erase(regions.begin(), regions.begin() + std::min<size_t>(counter, regions.size()));
        counter = 0;
    }
}

void branch_record::rewind(int64_t position) {
    std::erase_if(settled, [&](const branch_point& p) { return p.position >= position; });
    std::erase_if(regions, [&](const branch_region& r) { return r.start >= position; });
    reset_transient();
}

void branch_record::truncate(size_t count) {
    if (points.size() > count)
        points.resize(count);
}

void branch_record::reset_scratch() {
    points.clear();
    settled.clear();
    regions.clear();
    reset_transient();
    counter = 0;
}

void Syntax::set_lexer(std::unique_ptr<Lexer> lexer) {
    owned_lexer_ = std::move(lexer);
    lexer_.store(owned_lexer_.get(), std::memory_order_release);
}

Syntax::~Syntax() = default;

Lexer& realised_lexer(Syntax& syntax) {
    if (!syntax.lexer() && syntax.loader())
        syntax.loader()->realiseSyntax(SP<Syntax>(&syntax));
    assert(syntax.lexer() && "a syntax loader always leaves a lexer");
    return *syntax.lexer();
}

const lexer_state* lex_line(Lexer& lexer, lexer_scratch& scratch, const lexer_state* start,
                            const char32_t* line, size_t length, std::vector<token_run>& runs,
                            int64_t position, branch_record& branches, state_capture& capture) {
    if (capture.position >= position && capture.position < position + int64_t(length))
        capture.state = start;
    const size_t first = runs.size();
    if (length >= unlexed_line_length) {
        cut_token_pieces(line, line + length, start->scope, runs);
        if (runs.size() > first)
            runs[first].state = start;
        return start;
    }
    const lexer_state* end_state = lexer.lex(scratch, start, line, length, runs, position, branches, capture);
    if (runs.size() > first) {
        runs[first].state = start;
        runs[first].lexed_line = 1;
    }
    return end_state;
}
