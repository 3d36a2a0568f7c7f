// The test lexer.
#include "text/storage/support/test_lexer.h"

#include "core/memory/memory_arena.h"

#include <iterator>
#include <memory>

namespace {

constexpr uint32_t tentative_branch = 1;

bool is_word(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_' || c >= 0x80;
}

bool is_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// Offset of needle in [from, end), or end.
size_t find(const char32_t* line, size_t from, size_t end, std::u32string_view needle) {
    for (size_t i = from; i + needle.size() <= end; ++i)
        if (std::u32string_view(line + i, needle.size()) == needle)
            return i;
    return end;
}

branch_point* point_at(branch_record& branches, int64_t position) {
    for (branch_point& point : branches.points)
        if (point.branch_id == tentative_branch && point.position == position)
            return &point;
    return nullptr;
}

} // namespace

const scope_name* test_scope(substring text) {
    static memory_arena* arena = new memory_arena(4096, 4096);
    static scope_name_table* table = new scope_name_table(*arena);
    return table->intern(text);
}

const scope_name* test_lexer::intern_path(substring text) {
    std::string path;
    std::string scope;
    for (const char c : text.to_string() + " ") {
        if (c != ' ') {
            scope += c;
        } else if (!scope.empty()) {
            path += scope + " ";
            scope.clear();
        }
    }
    return path.empty() ? nullptr : test_scope(path);
}

test_lexer::test_lexer() {
    normal_.scope = source;
    comment_.scope = comment;
    comment_.parent = &normal_;
    string_.scope = string;
    string_.parent = &normal_;
    tentative_.scope = tentative;
    tentative_.parent = &normal_;
    tentative_.branch_id = tentative_branch;
    tentative_.branch_flag = 1;
}

const lexer_state* test_lexer::lex(lexer_scratch&, const lexer_state* start, const char32_t* line,
                                   size_t length, std::vector<token_run>& runs, int64_t position,
                                   branch_record& branches, state_capture&) {
    ++lexed_lines;
    const lexer_state* state = start;
    const size_t body = length > 0 && line[length - 1] == U'\n' ? length - 1 : length;
    auto emit = [&](size_t b, size_t e, const scope_name* scope) {
        if (e > b)
            cut_token_pieces(line + b, line + e, scope, runs);
    };
    size_t i = 0;
    while (i < body) {
        if (state == &comment_) {
            const size_t close = find(line, i, body, U"*/");
            const size_t end = close == body ? body : close + 2;
            emit(i, end, comment);
            i = end;
            if (close != body)
                state = &normal_;
            continue;
        }
        if (state == &string_) {
            const size_t close = find(line, i, body, U"`");
            const size_t end = close == body ? body : close + 1;
            emit(i, end, string);
            i = end;
            if (close != body)
                state = &normal_;
            continue;
        }
        if (state == &tentative_) {
            const size_t close = find(line, i, body, U">?");
            const size_t fail = find(line, i, body, U"!");
            if (fail < close) {
                // The branch fails: ask to lex again from its point with the other alternative.
                // The open branch is the newest point neither failed nor closed.
                branch_point* newest = nullptr;
                for (branch_point& point : branches.points)
                    if (point.branch_id == tentative_branch && point.decided < 0 &&
                        point.position <= position + int64_t(fail))
                        newest = &point;
                if (newest) {
                    newest->attempts = 2;
                    newest->decided = position + int64_t(fail);
                }
                branches.fail_position = newest ? newest->position : position + int64_t(fail);
                branches.fail_branch = tentative_branch;
                emit(i, body, tentative);
                i = body;
                continue;
            }
            if (close != body) {
                emit(i, close + 2, tentative);
                for (branch_region& region : branches.regions)
                    if (region.end < 0)
                        region.end = position + int64_t(close) + 2;
                for (auto it = branches.points.rbegin(); it != branches.points.rend(); ++it) {
                    if (it->branch_id == tentative_branch && it->decided < 0) {
                        branches.settled.push_back(*it);
                        branches.points.erase(std::next(it).base());
                        break;
                    }
                }
                i = close + 2;
                state = &normal_;
                continue;
            }
            emit(i, body, tentative);
            i = body;
            continue;
        }
        const char32_t c = line[i];
        const char32_t next = i + 1 < body ? line[i + 1] : 0;
        if (c == U'/' && next == U'*') {
            emit(i, i + 2, comment);
            state = &comment_;
            i += 2;
        } else if (c == U'/' && next == U'/') {
            emit(i, body, line_comment);
            i = body;
        } else if (c == U'`') {
            emit(i, i + 1, string);
            state = &string_;
            ++i;
        } else if (c == U'?' && next == U'<') {
            const int64_t at = position + int64_t(i);
            branch_point* point = point_at(branches, at);
            if (point && point->attempts >= 2) {
                emit(i, i + 2, invalid);
                branches.add_region(at, point->decided + 1);
            } else {
                if (!point)
                    branches.points.push_back({at, tentative_branch, 1, true, -1});
                branches.add_region(at, -1);
                emit(i, i + 2, tentative);
                state = &tentative_;
            }
            i += 2;
        } else if (is_word(c) || is_digit(c)) {
            size_t end = i;
            while (end < body && (is_word(line[end]) || is_digit(line[end])))
                ++end;
            emit(i, end, is_digit(c) ? number : source);
            i = end;
        } else if (c == U' ') {
            size_t end = i;
            while (end < body && line[end] == U' ')
                ++end;
            emit(i, end, source);
            i = end;
        } else {
            emit(i, i + 1, source);
            ++i;
        }
    }
    if (body < length)
        emit(body, length, state->scope);
    return state;
}

void test_syntax_loader::realiseSyntax(const SP<Syntax>& syntax) {
    ++realised;
    auto made = std::make_unique<test_lexer>();
    lexer = made.get();
    syntax->set_lexer(std::move(made));
}
