// The line lexer behind the token storage: after seeded random edits every fixture syntax gives
// the tokens, scopes and line states of a fresh lex (cross-line rewinds included), and re-lexing
// after typing stops where the states meet again.
#include "text/storage/model/token_storage.h"
#include "text/storage/support/chunk_walk.h"
#include "text/storage/support/test_seed.h"
#include "text/syntax/support/fixture_syntaxes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Each syntax comes with a list of text fragments that random_text strings together into documents
// and edits. The random test applies every edit both to a TokenStorage and to a plain string, then
// has expect_fresh_lex compare the storage's runs with those of a second storage filled in one
// insert. That comparison needs both storages on one Syntax object, because states are compared by
// address. The second test counts lexed lines instead, to show that an edit costs only the lines
// whose start state changed.
struct syntax_case {
    const char* file;
    std::vector<std::u32string> fragments;
};

// The fragments are mostly openers and closers without their partners, so random joins leave
// strings, comments and brackets open across lines. Several lists hold the line feed twice to draw
// it more often: 2 of the 20 entries for the C family, thus one piece in ten.
const std::vector<syntax_case>& syntax_cases() {
    static const std::vector<syntax_case> cases = {
        {"c_family.velvane-syntax",
         {U"/*", U"*/", U"\"", U"'", U"\n",   U"\n",           U"int ",         U"x",  U"42", U"{",
          U"}",  U"(",  U")",  U";", U"// c", U"#include <a>", U"#define X \\", U"\\", U" ",  U"f(1)"}},
        {"json.velvane-syntax",
         {U"{", U"}", U"[", U"]", U"\"", U"\"k\": ", U"1", U",", U"\n", U"\n", U"true", U"// c", U"\\n",
          U" "}},
        {"shell_like.velvane-syntax",
         {U"\"", U"'", U"$(", U")", U"${", U"}", U"cat <<EOF\n", U"\nEOF\n", U"<<END\n", U"END\n", U"# c",
          U"\n", U"if ", U"x=1", U" ", U"$y"}},
        {"diff.velvane-syntax",
         {U"\n", U"+", U"-", U"@@ -1,2 +1 @@", U"diff --git a b\n", U" x", U"--- a\n", U"+++ b\n"}},
        {"rules_branch.velvane-syntax",
         {U"{", U"}", U"maybe ", U"try ", U"!", U"!!", U"?", U";", U"\n", U"\n", U"a ", U" "}},
        {"rules_embed.velvane-syntax",
         {U"<code>", U"</code>", U"~~ab", U"ab~~", U"{", U"}", U";", U"\"", U"\n", U"\n", U"x "}},
        {"rules_stack.velvane-syntax", {U"(", U")", U"[", U"]", U"<", U">", U">>", U"!", U"|", U"\n", U"w "}},
    };
    return cases;
}

// Keeps a storage together with the scratch that its insert, erase and replace calls need;
// tokenise_to takes none.
class storage_with_syntax {
public:
    explicit storage_with_syntax(const SP<Syntax>& syntax) : storage(syntax) {}
    TokenStorage storage;
    lexer_scratch scratch;
};

// A state shows only as " @", not which one it is, so two runs can print alike and still differ
// because their states are different frames. Narrowing to char loses nothing, as the fragments are
// all ASCII.
std::string describe(const std::vector<run_view>& runs) {
    std::string out;
    for (const run_view& r : runs) {
        std::string text;
        for (char32_t c : r.text)
            text += c == U'\n' ? std::string("\\n") : std::string(1, char(c));
        out += "[" + r.scope + (r.state ? " @" : "") + " '" + text + "']";
    }
    return out;
}

class line_lexer_storage_test : public syntax_test::fixture_syntax_test {
protected:
    // The Syntax receives a bare pointer, so the loader is stored in the fixture first. The lambda
    // copies the file name but uses the fixture through this.
    SP<Syntax> syntax_for(const std::string& file) {
        loaders_.push_back(
            std::make_unique<syntax_test::prepared_loader>([this, file] { return load_lexer(file); }));
        return make_sp<Syntax>(loaders_.back().get());
    }

    // The runs of the storage after it caught up, against a fresh storage of its text on the same
    // syntax; states compare by address, so equal states must be the same frames.
    void expect_fresh_lex(const SP<Syntax>& syntax, storage_with_syntax& s, const std::string& context) {
        // Catching up to the end has to come first: before it, the storage may still hold runs
        // from before the last edits.
        s.storage.tokenise_to(s.storage.size());
        EXPECT_TRUE(s.storage.relex_points().empty()) << context;
        storage_with_syntax fresh(syntax);
        const std::u32string text = s.storage.text(0, s.storage.size());
        // Erasing can leave no text at all; the fresh storage then stays as constructed and both
        // run lists are compared without an insert.
        if (!text.empty())
            fresh.storage.insert(0, u32_range(text), fresh.scratch);
        fresh.storage.tokenise_to(fresh.storage.size());
        const std::vector<run_view> got = runs_of(s.storage);
        const std::vector<run_view> want = runs_of(fresh.storage);
        EXPECT_TRUE(got == want) << context << "\ngot:  " << describe(got) << "\nwant: " << describe(want);
    }

private:
    // Owned through pointers so that a growing vector does not move the loaders that earlier
    // syntaxes point to.
    std::vector<std::unique_ptr<syntax_test::prepared_loader>> loaders_;
};

// Draws with replacement. The list must not be empty, since its size is the divisor.
std::u32string random_text(std::mt19937& random, const std::vector<std::u32string>& fragments, int pieces) {
    std::u32string text;
    for (int i = 0; i < pieces; ++i)
        text += fragments[random() % fragments.size()];
    return text;
}

TEST_F(line_lexer_storage_test, random_edits_equal_a_fresh_lex_for_every_fixture_syntax) {
    const uint32_t seed = test_seed("line lexer differential");
    for (const syntax_case& c : syntax_cases()) {
        // Seeded anew for each syntax, so one syntax's edits do not depend on the cases before it;
        // the rounds go on with the same generator and therefore differ.
        std::mt19937 random(seed);
        const SP<Syntax> syntax = syntax_for(c.file);
        for (int round = 0; round < 3; ++round) {
            storage_with_syntax s(syntax);
            std::u32string expected = random_text(random, c.fragments, 40);
            s.storage.insert(0, u32_range(expected), s.scratch);
            for (int step = 0; step < 40; ++step) {
                const std::string context = std::string(c.file) + " seed " + std::to_string(seed) +
                                            " round " + std::to_string(round) + " step " +
                                            std::to_string(step);
                const int64_t a = int64_t(random() % (expected.size() + 1));
                const int kind = int(random() % 3);
                // The range is 1 to 4 long three times out of four, otherwise up to 30, and is cut
                // at the end of the text: with a = 10, a draw of 3 and 12 characters, 14 becomes
                // 12. At a equal to the size it is empty.
                const int64_t b =
                    kind == 0 ? a
                              : std::min<int64_t>(int64_t(expected.size()),
                                                  a + 1 + int64_t(random() % (random() % 4 ? 4 : 30)));
                const std::u32string text =
                    kind == 1 ? std::u32string() : random_text(random, c.fragments, 1 + int(random() % 3));
                if (kind == 0)
                    s.storage.insert(a, u32_range(text), s.scratch);
                else if (kind == 1)
                    s.storage.erase({a, b}, s.scratch);
                else
                    s.storage.replace({a, b}, u32_range(text), s.scratch);
                // One call mirrors all three kinds: an insert has b equal to a, an erase has an
                // empty text.
                expected.replace(size_t(a), size_t(b - a), text);
                ASSERT_EQ(s.storage.text(0, s.storage.size()), expected) << context;
                // Catching up to a random place leaves later edits to land before, in and after
                // the part that is already lexed.
                if (random() % 3 == 0)
                    s.storage.tokenise_to(int64_t(random() % (expected.size() + 1)));
                if (random() % 3 == 0)
                    expect_fresh_lex(syntax, s, context);
                // expect_fresh_lex only records failures, so the test stops here, and the context
                // printed is that of the first bad step.
                if (::testing::Test::HasFailure())
                    return;
            }
            expect_fresh_lex(syntax, s, std::string(c.file) + " seed " + std::to_string(seed) + " end");
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

TEST_F(line_lexer_storage_test, relexing_stops_where_the_states_meet) {
    const SP<Syntax> syntax = syntax_for("c_family.velvane-syntax");
    storage_with_syntax s(syntax);
    std::u32string text;
    for (int i = 0; i < 200; ++i)
        text += U"int f" + std::u32string(1, char32_t(U'0' + i % 10)) + U"(x); // n\n";
    // Five characters of "int f", one digit and ten of "(x); // n" with its line feed.
    const int64_t line_length = 16;
    s.storage.insert(0, u32_range(text), s.scratch);
    s.storage.tokenise_to(s.storage.size());
    auto* lexer = static_cast<syntax_test::counting_lexer*>(syntax->lexer());
    ASSERT_NE(lexer, nullptr);

    // A typed character lexes its line; catching up a little further stops at the next line,
    // whose stored state the new end state is.
    lexer->lines = 0;
    s.storage.insert(100 * line_length + 4, u32_range(std::u32string(U"y")), s.scratch);
    EXPECT_EQ(lexer->lines, 1);
    s.storage.tokenise_to(102 * line_length);
    EXPECT_LE(lexer->lines, 4);
    EXPECT_TRUE(s.storage.relex_points().empty());

    // An opened block comment changes every later line: only as far as a reader asks.
    lexer->lines = 0;
    s.storage.insert(50 * line_length + 17, u32_range(std::u32string(U"/*")), s.scratch);
    s.storage.tokenise_to(60 * line_length);
    EXPECT_LE(lexer->lines, 12);
    EXPECT_FALSE(s.storage.relex_points().empty());
    // Closed again before the rest was lexed: the next lines meet their old states at once.
    lexer->lines = 0;
    s.storage.insert(50 * line_length + 19, u32_range(std::u32string(U"*/")), s.scratch);
    s.storage.tokenise_to(62 * line_length);
    EXPECT_LE(lexer->lines, 14);
    EXPECT_TRUE(s.storage.relex_points().empty());
    expect_fresh_lex(syntax, s, "after typing");
}

} // namespace
