// Matches cut into pieces by their capture groups, pieces and text turned into tokens within a
// frame, and back-references filled from an earlier match.
#include "core/memory/memory_arena.h"
#include "text/syntax/lexer/lexer_tokens.h"
#include "text/syntax/lexer/scope_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each character is narrowed to a single char, so the pieces and tokens printed through this have
// to be ASCII.
std::string utf8(const char32_t* begin, const char32_t* end) {
    return std::string(begin, end);
}

// The arena comes first because both tables are built on it: members are constructed in this order
// and destroyed in reverse, so the arena outlives them.
struct tokens_fixture {
    memory_arena arena{4096, 4096};
    scope_name_table paths{arena};
    scope_name_table names{arena};

    // "text=path" per piece, the path without its trailing blank.
    std::string describe(const std::vector<match_piece>& pieces) {
        std::string out;
        for (const match_piece& piece : pieces) {
            std::string path = piece.path == nullptr ? "-" : piece.path->text().to_string();
            if (!path.empty() && path.back() == ' ')
                path.pop_back();
            out += (out.empty() ? "" : " | ") + utf8(piece.begin, piece.end) + "=" + path;
        }
        return out;
    }

    // Groups as (start, end) offsets into text; -1 for a group that took no part.
    std::vector<regex_span32> spans(const std::u32string& text,
                                    const std::vector<std::pair<int, int>>& offsets) {
        // The spans point into the caller's text, which must outlive them. A pair of -1 becomes
        // two null pointers, the form of a group that took no part.
        std::vector<regex_span32> out;
        for (const auto& [b, e] : offsets)
            out.emplace_back(b < 0 ? nullptr : text.data() + b, e < 0 ? nullptr : text.data() + e);
        return out;
    }

    // Runs one split with "m " as the path of the match and the whole text as its span. An empty
    // capture becomes a null scope, and the capture count comes from the list, so groups beyond it
    // carry no scope.
    std::string split(uint8_t version, const std::u32string& text, const std::vector<std::string>& captures,
                      const std::vector<std::pair<int, int>>& groups) {
        std::vector<const scope_name*> scopes;
        for (const std::string& capture : captures)
            scopes.push_back(capture.empty() ? nullptr : names.intern(capture));
        std::vector<match_piece> pieces;
        split_match_captures(version, paths, paths.intern("m "), scopes.size(), scopes.data(),
                             regex_span32{text.data(), text.data() + text.size()}, spans(text, groups),
                             pieces, 0);
        return describe(pieces);
    }
};

TEST(split_match_captures, pieces_by_group_order_and_nesting) {
    struct piece_case {
        std::string name;
        uint8_t version;
        std::u32string text;
        std::vector<std::string> captures;
        std::vector<std::pair<int, int>> groups;
        std::string expected;
    };
    // In the nested case the groups 1-4 and 2-3 cut "xabcy" at 1, 2, 3 and 4, and each piece gets
    // the scopes of the groups around it. The two swapped cases share their input: version 1 takes
    // group 1 at 1-2 first and has then passed group 2 at 0-1, so "first" is lost, while version 2
    // sorts by start and keeps both.
    const piece_case cases[] = {
        {"no scoped groups", 1, U"abc", {"", ""}, {{0, 1}, {1, 2}}, "abc=m"},
        {"groups between text", 1, U"a=b", {"l", "r"}, {{0, 1}, {2, 3}}, "a=m l | ==m | b=m r"},
        {"nested",
         1,
         U"xabcy",
         {"outer", "inner"},
         {{1, 4}, {2, 3}},
         "x=m | a=m outer | b=m outer inner | c=m outer | y=m"},
        {"an inner group ends at its enclosing group",
         1,
         U"abcd",
         {"outer", "inner"},
         {{0, 2}, {1, 4}},
         "a=m outer | b=m outer inner | cd=m"},
        {"version 1 visits groups by number",
         1,
         U"ab",
         {"second", "first"},
         {{1, 2}, {0, 1}},
         "a=m | b=m second"},
        {"version 2 visits groups by start",
         2,
         U"ab",
         {"second", "first"},
         {{1, 2}, {0, 1}},
         "a=m first | b=m second"},
        {"empty, unmatched and outside groups take no part",
         1,
         U"ab",
         {"e", "u", "o"},
         {{1, 1}, {-1, -1}, {3, 4}},
         "ab=m"},
        {"a group past the capture count", 1, U"ab", {"a"}, {{0, 1}, {1, 2}}, "a=m a | b=m"},
    };
    // A fixture per case, so that no interned name or path carries over from the case before.
    for (const piece_case& c : cases) {
        tokens_fixture f;
        EXPECT_EQ(f.split(c.version, c.text, c.captures, c.groups), c.expected) << c.name;
    }
}

TEST(split_match_captures, nesting_past_the_stack_gives_no_deeper_scopes) {
    // 33 groups, each one character shorter on both sides than the one around it.
    std::u32string text(66, U'x');
    std::vector<std::string> captures;
    std::vector<std::pair<int, int>> groups;
    // Group g + 1 spans g to 66 - g: the first covers all 66 characters, the 32nd runs from 31 to
    // 35 and the 33rd from 32 to 34, which leaves it two characters.
    for (int g = 0; g < 33; ++g) {
        captures.push_back("g" + std::to_string(g + 1));
        groups.emplace_back(g, 66 - g);
    }
    tokens_fixture f;
    const std::string pieces = f.split(1, text, captures, groups);
    std::string deepest = "m";
    for (int g = 1; g <= 32; ++g)
        deepest += " g" + std::to_string(g);
    // Cutting 4 characters removes " g32", the path one level out. The search starts inside a
    // piece, so it proves how the deepest text ends and not how long its piece is.
    EXPECT_NE(pieces.find("xx=" + deepest + " | x=" + deepest.substr(0, deepest.size() - 4) + " |"),
              std::string::npos)
        << "the 33rd group's text keeps the 32nd level's path: " << pieces;
    EXPECT_EQ(pieces.find("g33"), std::string::npos);
}

TEST(emit_match_pieces, paths_after_clearing_the_frame_and_cached_per_frame) {
    tokens_fixture f;
    lexer_frame frame;
    // The two paths differ by "content", which shows that match pieces build on frame_path: the
    // word appears in none of the expected scopes.
    frame.frame_path = f.paths.intern("a b c ");
    frame.scope = f.paths.intern("a b c content ");
    frame.branch_flag = 1;
    const std::u32string text = U"one two(three";
    const char32_t* p = text.data();
    const scope_name* piece_path = f.paths.intern("piece ");
    // The last field is how many scopes to clear from the end of the frame's path before the
    // piece's own path is added. From "a b c ", 2 leaves "a ", 1 with a piece path gives "a b
    // piece ", and -1 clears everything.
    const std::vector<match_piece> pieces = {
        {p, p + 4, nullptr, 0},         {p + 4, p + 7, nullptr, -1},    {p + 7, p + 8, nullptr, 2},
        {p + 8, p + 13, piece_path, 1}, {p + 8, p + 13, piece_path, 0},
    };
    std::vector<token_run> tokens;
    emit_match_pieces(f.paths, frame, pieces, tokens);
    std::vector<std::string> got;
    for (const token_run& token : tokens) {
        got.push_back(utf8(token.begin, token.end) + "=" + token.scope->text().to_string());
        EXPECT_EQ(token.branch_flag, 1);
        EXPECT_EQ(token.state, nullptr);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"one =a b c ", "two=", "(=a ", "three=a b piece ",
                                             "three=a b c piece "}));
    // Five different pairs of path and clear count leave three cached paths, so not every piece
    // needs an entry.
    EXPECT_EQ(frame.capture_paths.size(), 3u);
    tokens.clear();
    emit_match_pieces(f.paths, frame, {pieces[3]}, tokens);
    EXPECT_EQ(frame.capture_paths.size(), 3u) << "the second use is read from the cache";
    EXPECT_EQ(tokens.at(0).scope->text(), substring("a b piece "));
}

TEST(emit_text_tokens, content_path_chunks_and_line_start_marks) {
    tokens_fixture f;
    lexer_frame frame;
    frame.scope = f.paths.intern("content ");
    const std::u32string text = U"ab\ncd\n\nx";
    std::vector<token_run> tokens;
    state_capture probe;
    // The text starts at position 100, so 103 is offset 3, the "c" of the second line. A probe
    // within the text receives the frame, while the tokens themselves carry no state.
    probe.position = 103;
    emit_text_tokens(100, text.data(), text.data() + text.size(), frame, tokens, &probe);
    EXPECT_EQ(probe.state, &frame);
    EXPECT_EQ(tokens.size(), 6u);
    for (const token_run& token : tokens) {
        EXPECT_EQ(token.scope, frame.scope);
        EXPECT_EQ(token.state, nullptr);
    }
    state_capture outside;
    // Position 108 is one past the last of the 8 characters. The range is half-open, so this probe
    // stays empty.
    outside.position = 100 + static_cast<int64_t>(text.size());
    emit_text_tokens(100, text.data(), text.data() + text.size(), frame, tokens, &outside);
    EXPECT_EQ(outside.state, nullptr);

    // The second call above appended its tokens to the first call's, so they have to go before the
    // marks are collected.
    tokens.clear();
    emit_line_start_tokens(frame, text.data(), text.data() + text.size(), tokens);
    std::string marks;
    for (const token_run& token : tokens)
        marks +=
            utf8(token.begin, token.end) + (token.state == &frame && token.lexed_line == 1 ? "*" : "") + ",";
    // A star marks a token that starts a line. The newlines at offsets 2 and 5 end their lines and
    // get none, but the one at 6 is an empty line of its own and is starred.
    EXPECT_EQ(marks, "ab*,\n,cd*,\n,\n*,x*,");
}

TEST(substitute_backreferences, group_texts_escaped_for_a_regex) {
    struct substitute_case {
        std::string pattern;
        std::string expected;
    };
    const std::u32string subject = U"a.b(x)+é";
    // Group 1 is the whole subject, group 2 the letter x, group 3 took no part.
    const substitute_case cases[] = {
        {"^\\1$", "^a\\.b\\(x\\)\\+é$"},  {"\\2\\2", "xx"},
        {"<\\0|\\4|\\12>", "<||>"},       {"[\\3]", "[]"},
        {"\\\\1 \\\\\\2", "\\\\1 \\\\x"}, {"\\d\\1", "\\da\\.b\\(x\\)\\+é"},
    };
    for (const substitute_case& c : cases) {
        tokens_fixture f;
        const std::vector<regex_span32> groups = f.spans(subject, {{0, 8}, {4, 5}, {-1, -1}});
        EXPECT_EQ(substitute_backreferences(f.paths, c.pattern, groups)->text(), substring(c.expected))
            << c.pattern;
    }
}

} // namespace
