// The test lexer.
#include "text/storage/support/test_lexer.h"

#include "core/memory/memory_arena.h"

#include <algorithm>
#include <memory>

namespace {

// Lexes one line at a time into token runs and returns the state the next line starts in. The
// state is one of four member objects, compared by address; the three other than normal consume
// text up to their closer or the end of the line. Normal text is split by the character at hand.
// When "!" fails a tentative region whose mark is on the same line, the runs since the mark are
// dropped and the mark is lexed again. Otherwise the failure stays recorded in the branch record
// for the caller.
constexpr uint32_t tentative_branch = 1;

bool is_word(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_' || c >= 0x80;
}

bool is_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// Offset of needle in [from, end), or end.
size_t find(const char32_t* line, size_t from, size_t end, std::u32string_view needle) {
    // The whole needle has to fit before end, so a closer cut off by the end of the line doesn't
    // match.
    for (size_t i = from; i + needle.size() <= end; ++i)
        if (std::u32string_view(line + i, needle.size()) == needle)
            return i;
    return end;
}

// Where the newest active record of branch point b below position starts, or -1.
int64_t last_active_below(const branch_record& branches, uint32_t b, int64_t position) {
    // Walks from the back, so with several nested records of one branch point the latest one below
    // position wins.
    for (auto it = branches.active.rbegin(); it != branches.active.rend(); ++it)
        if (it->branch_point == b && it->position < position)
            return it->position;
    return -1;
}

} // namespace

const scope_name* test_scope(substring text) {
    // The arena and table are never deleted, so interned names stay valid until the process ends,
    // static destruction included.
    static memory_arena* arena = new memory_arena(4096, 4096);
    static scope_name_table* table = new scope_name_table(*arena);
    return table->intern(text);
}

const scope_name* test_lexer::intern_path(substring text) {
    std::string path;
    std::string scope;
    // The added blank flushes the last scope. Runs of blanks collapse: "a  b" becomes "a b " with
    // one blank after each scope, and a text of blanks alone gives null.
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
    // The line feed is kept out of the loop and emitted at the end. A last line without one is all
    // body.
    const size_t body = length > 0 && line[length - 1] == U'\n' ? length - 1 : length;
    auto emit = [&](size_t b, size_t e, const scope_name* scope) {
        if (e > b)
            cut_token_pieces(line + b, line + e, scope, runs);
    };
    // Branch matches of this line: where lexing goes back to when one fails on the same line.
    struct saved_branch {
        int64_t position;
        size_t run_count;
    };
    std::vector<saved_branch> saved;
    size_t i = 0;
    while (i < body) {
        if (state == &comment_) {
            const size_t close = find(line, i, body, U"*/");
            // find returns body when there is no closer, so the run then takes the rest of the
            // line and the state carries over to the next.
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
            // Both searches give body when they find nothing, so this holds only for a "!" that
            // comes before any ">?".
            if (fail < close) {
                const int64_t at = position + int64_t(fail);
                branches.fail_position = at;
                branches.fail_branch = tentative_branch;
                // Must run before retry_branch is set below, as it tests the old value: a range is
                // added only if this branch isn't already being retried.
                if (branches.retry_branch != tentative_branch)
                    branches.add_fail_range(last_active_below(branches, tentative_branch, at), at + 1);
                branches.retry_branch = tentative_branch;
                const int64_t target = branches.rewind_target();
                const auto back = std::find_if(saved.begin(), saved.end(),
                                               [&](const saved_branch& s) { return s.position == target; });
                if (back != saved.end()) {
                    // The branch began on this line: lex again from it with the next alternative.
                    branches.reopen_at(target);
                    branches.reset_transient();
                    // In "a ?<b! c" the mark is saved at 2 with two runs before it. Going back to
                    // it drops the tentative runs and sets i to 2 again.
                    runs.resize(back->run_count);
                    saved.erase(back, saved.end());
                    i = size_t(target - position);
                    // The mark is recognised only in the normal state, where enter_branch is asked
                    // again for the alternative to take.
                    state = &normal_;
                    continue;
                }
                // The branch began on an earlier line, which can't be lexed again from here. The
                // rest is emitted as tentative and the loop ends with the failure recorded.
                emit(i, body, tentative);
                i = body;
                continue;
            }
            if (close != body) {
                emit(i, close + 2, tentative);
                branches.complete_branch(position + int64_t(close) + 2, tentative_branch);
                i = close + 2;
                state = &normal_;
                continue;
            }
            emit(i, body, tentative);
            i = body;
            continue;
        }
        const char32_t c = line[i];
        // At the last character next is 0, so a "/" or "?" there can't begin a two-character mark.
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
            // Two alternatives: a tentative region, or the mark alone as invalid text.
            const int64_t at = position + int64_t(i);
            // Saved before the mark is emitted, so that run_count leaves the mark's own run out.
            saved.push_back({at, runs.size()});
            BranchPointRecord record;
            record.position = at;
            record.branch_point = tentative_branch;
            record.last_alternative = 1;
            const int alternative = branches.enter_branch(record);
            if (alternative == 0) {
                emit(i, i + 2, tentative);
                state = &tentative_;
            } else {
                emit(i, i + 2, invalid);
                // The second alternative's context ends with the mark itself.
                if (alternative == 1)
                    branches.complete_branch(at + 2, tentative_branch);
            }
            i += 2;
        } else if (is_word(c) || is_digit(c)) {
            size_t end = i;
            while (end < body && (is_word(line[end]) || is_digit(line[end])))
                ++end;
            // The first character decides for the whole run: "2ab" is a number, "ab2" is source.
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
    // The line feed takes the scope of the state that goes on, so inside an open block comment it
    // is scoped as comment.
    if (body < length)
        emit(body, length, state->scope);
    return state;
}

void test_syntax_loader::realiseSyntax(const SP<Syntax>& syntax) {
    ++realised;
    auto made = std::make_unique<test_lexer>();
    // The raw pointer is taken before the move, after which made is empty.
    lexer = made.get();
    syntax->set_lexer(std::move(made));
}
