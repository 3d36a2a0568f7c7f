// Edits and incremental lexing: after any edits, highlighting brought up to date equals a fresh
// lex of the final text; only the touched lines are lexed at once.
#include "text/storage/model/token_storage.h"
#include "text/storage/support/chunk_walk.h"
#include "text/storage/support/storage_fixture.h"
#include "text/storage/support/test_lexer.h"
#include "text/storage/support/test_seed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Scopes and texts of the chunks, with the line-start states named (states differ per lexer).
struct named_run {
    std::string scope;
    std::u32string text;
    std::string state;
    bool operator==(const named_run&) const = default;
};

std::vector<named_run> named_runs(storage_fixture& f) {
    std::vector<named_run> out;
    for (const run_view& r : runs_of(f.storage))
        out.push_back({r.scope, r.text, r.state ? r.state->scope->text().to_string() : std::string()});
    return out;
}

std::string describe(const std::vector<named_run>& runs) {
    std::string out;
    for (const named_run& r : runs) {
        std::string text;
        for (char32_t c : r.text)
            text += c == U'\n' ? std::string("\\n") : std::string(1, char(c));
        out += "[" + r.scope + (r.state.empty() ? "" : " @" + r.state) + " '" + text + "']";
    }
    return out;
}

void expect_fresh_lex(storage_fixture& f, const std::string& context) {
    f.storage.tokenise_to(f.storage.size());
    EXPECT_TRUE(f.storage.relex_points().empty()) << context;
    storage_fixture fresh(f.text());
    const std::vector<named_run> got = named_runs(f);
    const std::vector<named_run> want = named_runs(fresh);
    EXPECT_TRUE(got == want) << context << "\ngot:  " << describe(got) << "\nwant: " << describe(want);
}

void expect_relex_points_sorted(storage_fixture& f, const std::string& context) {
    const std::vector<int64_t>& points = f.storage.relex_points();
    EXPECT_TRUE(std::adjacent_find(points.begin(), points.end(), std::greater_equal<int64_t>()) ==
                points.end())
        << context;
    for (int64_t p : points)
        EXPECT_TRUE(p >= 0 && p <= f.storage.size()) << context << " point " << p;
}

const std::u32string fragments[] = {U"/*", U"*/",  U"`",  U"\n", U"\n",   U"\n",  U"int ",
                                    U"x",  U"42",  U"  ", U"\t", U"// c", U"?<",  U">?",
                                    U"!",  U"a b", U";",  U"{",  U"}",    U"\n\n"};

std::u32string random_text(std::mt19937& random, int pieces) {
    std::u32string text;
    for (int i = 0; i < pieces; ++i)
        text += fragments[random() % std::size(fragments)];
    return text;
}

// Positions where highlighting changes most: around comment and string marks, line starts and
// ends, the branch marks and the ends of the text.
int64_t interesting_position(std::mt19937& random, const std::u32string& text) {
    std::vector<int64_t> spots{0, int64_t(text.size())};
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == U'\n' || c == U'/' || c == U'*' || c == U'`' || c == U'?' || c == U'!' || c == U'>')
            spots.push_back(int64_t(i)), spots.push_back(int64_t(i) + 1);
    }
    return spots[random() % spots.size()];
}

// Rounds of seeded random edits, the highlighting checked against a fresh lex along the way.
void random_edits_equal_a_fresh_lex(uint32_t seed) {
    std::mt19937 random(seed);
    for (int round = 0; round < 6; ++round) {
        storage_fixture f(random_text(random, 40));
        std::u32string expected = f.text();
        for (int step = 0; step < 60; ++step) {
            const std::string context = "seed " + std::to_string(seed) + " round " + std::to_string(round) +
                                        " step " + std::to_string(step);
            auto pick = [&] {
                return random() % 2 ? interesting_position(random, expected)
                                    : int64_t(random() % (expected.size() + 1));
            };
            int64_t a = pick();
            int64_t b = a;
            const int kind = int(random() % 3);
            if (kind != 0) {
                // Erase or replace, sometimes across several lines.
                b = std::min<int64_t>(int64_t(expected.size()),
                                      a + 1 + int64_t(random() % (random() % 4 ? 4 : 40)));
            }
            const std::u32string text =
                kind == 1 ? std::u32string() : random_text(random, 1 + int(random() % 3));
            if (kind == 0)
                f.insert(a, text);
            else if (kind == 1)
                f.storage.erase({a, b}, f.scratch);
            else
                f.replace(a, b, text);
            expected.replace(size_t(a), size_t(b - a), text);
            ASSERT_EQ(f.text(), expected) << context;
            expect_relex_points_sorted(f, context);
            if (random() % 3 == 0) {
                const int64_t target = int64_t(random() % (expected.size() + 1));
                f.storage.tokenise_to(target);
            }
            if (random() % 2 == 0) {
                expect_fresh_lex(f, context);
            }
            if (::testing::Test::HasFailure())
                return;
        }
        expect_fresh_lex(f, "seed " + std::to_string(seed) + " round " + std::to_string(round) + " end");
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(token_storage_edits, random_edits_then_tokenise_equal_a_fresh_lex) {
    random_edits_equal_a_fresh_lex(test_seed("incremental lexing differential"));
}

// Seeds whose edits once went wrong: branch records left for marks that re-lexed lines no longer
// hold, a retry taken by another branch on the restart line, a restart that met the stored states
// before the fail, and fail marks lost when their lines were lexed again on their own.
TEST(token_storage_edits, seeds_that_found_branch_faults_equal_a_fresh_lex) {
    for (const uint32_t seed :
         {61u, 64u, 97u, 157u, 163u, 2u, 28u, 35u, 116u, 134u, 135u, 278598428u, 609647973u}) {
        random_edits_equal_a_fresh_lex(seed);
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(token_storage_edits, edits_on_the_marks_and_line_ends) {
    struct edit_case {
        const char* name;
        std::u32string text;
        int64_t a, b;
        std::u32string with;
    };
    const std::u32string base = U"int a;\n/* one\ntwo */ b\n`s\nt` c\nend\n";
    const edit_case cases[] = {
        {"open a comment at a line start", base, 0, 0, U"/*"},
        {"erase a comment opener", base, 7, 9, U""},
        {"erase a comment closer", base, 18, 20, U""},
        {"split a closer", base, 19, 19, U" "},
        {"join two lines", base, 6, 7, U""},
        {"open a string on the empty last line", base, int64_t(base.size()), int64_t(base.size()), U"`x"},
        {"replace across lines", base, 3, 25, U"x */\n/*"},
        {"erase everything", base, 0, int64_t(base.size()), U""},
        {"type into an empty text", U"", 0, 0, U"/* a\nb"},
        {"fail a branch", U"?< a\nb\nc\n", 7, 7, U"!"},
        {"unfail a branch", U"?< a\nb\nc ! d\ne\n", 9, 10, U""},
        {"close a branch", U"?< a\nb\nc\n", 8, 8, U">?"},
        {"fail a branch opened lines before", U"x\n?< a\nb\nc\nd\ne\n", 13, 13, U"!"},
        {"open a branch before a failure", U"a\nb\nc ! d\ne\n", 0, 0, U"?<"},
    };
    for (const edit_case& c : cases) {
        storage_fixture f(c.text);
        f.replace(c.a, c.b, c.with);
        std::u32string expected = c.text;
        expected.replace(size_t(c.a), size_t(c.b - c.a), c.with);
        ASSERT_EQ(f.text(), expected) << c.name;
        expect_fresh_lex(f, c.name);
    }
}

// Edit sequences the seeded runs reduced to: each leaves highlighting equal to a fresh lex only
// if a fail many lines after its branch point retries the right branch.
TEST(token_storage_edits, edit_sequences_around_branches_equal_a_fresh_lex) {
    struct step {
        int64_t a, b;
        std::u32string with;
        // Brings highlighting up to a (b and with unused) instead of editing.
        bool tokenise = false;
    };
    struct sequence_case {
        const char* name;
        std::u32string text;
        std::vector<step> steps;
    };
    const sequence_case cases[] = {
        {"a range reset left by an edit whose lines the next edit lexes",
         U"nt",
         {{0, 0, U"?<\n"}, {5, 5, U"!"}, {5, 5, U"\n"}, {3, 4, U""}, {2, 2, U"\n"}}},
        {"a rewind without a record that meets the stored states before the fail",
         U"nt",
         {{0, 0, U"?<\n"},
          {5, 5, U"  !?<"},
          {5, 5, U"\n"},
          {11, 11, U"!"},
          {3, 5, U""},
          {2, 2, U"\n"},
          {5, 5, U"\n"}}},
        {"a fail after a closed branch whose record stayed open",
         U"  \ni>??</\n!",
         {{8, 8, U"\n"}, {0, 4, U""}, {0, 0, U"?<\n\n"}, {12, 0, U"", true}, {9, 10, U""}, {0, 0, U"\n"}}},
        // The typed "!" fails the branch with no record of it; the line after it is not lexed, and
        // once the fail line opens a branch of its own that line's stored state agrees with it.
        {"a line left unlexed after a fail, in the state a new branch ends with",
         U"?<\n\n",
         {{3, 3, U"!?<\n!"}}},
        {"a line left unlexed after a fail, reached once later edits moved it",
         U"``?<``\n\n",
         {{0, 0, U"*"},
          {8, 8, U"!"},
          {10, 10, U"!"},
          {0, 0, U"`"},
          {0, 0, U"`"},
          {11, 11, U"?<"},
          {0, 0, U"`"},
          {0, 0, U"`"}}},
    };
    for (const sequence_case& c : cases) {
        storage_fixture f(c.text);
        std::u32string expected = c.text;
        for (const step& s : c.steps) {
            if (s.tokenise) {
                f.storage.tokenise_to(s.a);
                continue;
            }
            f.replace(s.a, s.b, s.with);
            expected.replace(size_t(s.a), size_t(s.b - s.a), s.with);
        }
        ASSERT_EQ(f.text(), expected) << c.name;
        expect_fresh_lex(f, c.name);
    }
}

std::string scope_of(storage_fixture& f, const std::u32string& text) {
    for (const named_run& r : named_runs(f))
        if (r.text == text)
            return r.scope;
    return "(none)";
}

TEST(token_storage_edits, a_failed_branch_is_lexed_again_as_plain_text) {
    storage_fixture f(U"int a;\n?< x\ny\nz ! w\nq\n");
    EXPECT_EQ(scope_of(f, U"?<"), "invalid.branch.test") << describe(named_runs(f));
    EXPECT_EQ(scope_of(f, U"y"), "source.test") << describe(named_runs(f));

    // Without the failure the branch holds to the end of the text.
    f.replace(16, 17, U"");
    expect_fresh_lex(f, "failure erased");
    EXPECT_EQ(scope_of(f, U"?<"), "meta.tentative.test") << describe(named_runs(f));
    EXPECT_EQ(scope_of(f, U"q"), "meta.tentative.test") << describe(named_runs(f));
    f.replace(16, 16, U"!");
    expect_fresh_lex(f, "failure typed again");
    EXPECT_EQ(scope_of(f, U"?<"), "invalid.branch.test") << describe(named_runs(f));
}

std::u32string numbered_lines(int count) {
    std::u32string text;
    for (int i = 0; i < count; ++i)
        text += U"int a = " + std::u32string(1, char32_t(U'0' + i % 10)) + U";\n";
    return text;
}

TEST(token_storage_edits, typing_lexes_its_line_and_later_lines_up_to_convergence) {
    storage_fixture f(numbered_lines(50));
    const int64_t line_length = 11;
    f.lexer().lexed_lines = 0;
    f.insert(10 * line_length + 4, U"x");
    EXPECT_EQ(f.lexer().lexed_lines, 1) << "one typed character lexes its line";
    EXPECT_EQ(f.storage.relex_points(), (std::vector<int64_t>{11 * line_length + 1}));

    // Highlighting up to a few lines further stops where the states agree again.
    f.lexer().lexed_lines = 0;
    f.storage.tokenise_to(13 * line_length + 1);
    EXPECT_LE(f.lexer().lexed_lines, 5);
    EXPECT_TRUE(f.storage.relex_points().empty());

    // A comment opener changes every later line, but only as far as a reader asks.
    f.lexer().lexed_lines = 0;
    f.insert(20 * line_length + 1, U"/*");
    f.storage.tokenise_to(24 * line_length + 3);
    EXPECT_LE(f.lexer().lexed_lines, 8);
    EXPECT_FALSE(f.storage.relex_points().empty()) << "the rest is still to do";
    expect_fresh_lex(f, "after the opener");
}

TEST(token_storage_edits, highlighting_to_the_end_after_typing_stops_where_the_states_agree) {
    storage_fixture f(numbered_lines(400));
    f.storage.tokenise_to(f.storage.size());
    f.lexer().lexed_lines = 0;
    f.insert(200 * 11 + 4, U"x");
    f.storage.tokenise_to(f.storage.size());
    EXPECT_LE(f.lexer().lexed_lines, 3) << "not every line after the typed one";
    EXPECT_TRUE(f.storage.relex_points().empty());
    expect_fresh_lex(f, "after typing");

    // A comment opener still changes everything after it.
    f.lexer().lexed_lines = 0;
    f.insert(300 * 11 + 1, U"/*");
    f.storage.tokenise_to(f.storage.size());
    EXPECT_GE(f.lexer().lexed_lines, 99);
    expect_fresh_lex(f, "after the opener");
}

TEST(token_storage_edits, tokenise_short_of_the_first_relex_point_changes_nothing) {
    storage_fixture f(numbered_lines(30));
    f.insert(200, U"/*");
    const std::vector<chunk*> before = all_chunks(f.storage.tree());
    const std::vector<int64_t> points = f.storage.relex_points();
    ASSERT_FALSE(points.empty());
    f.lexer().lexed_lines = 0;
    f.storage.tokenise_to(points.front() - 1);
    EXPECT_EQ(f.lexer().lexed_lines, 0);
    EXPECT_EQ(all_chunks(f.storage.tree()), before);
    EXPECT_EQ(f.storage.relex_points(), points);
}

TEST(token_storage_edits, impossible_edits_change_nothing) {
    storage_fixture f(U"ab\ncd\n");
    const std::vector<chunk*> before = all_chunks(f.storage.tree());
    f.insert(-1, U"x");
    f.insert(7, U"x");
    f.storage.erase({2, 2}, f.scratch);
    f.insert(2, U"");
    EXPECT_EQ(all_chunks(f.storage.tree()), before);
    EXPECT_TRUE(f.storage.relex_points().empty());
}

TEST(token_storage_edits, mark_relex_at_a_line_start_and_at_the_end) {
    storage_fixture f(U"int a;\nb\n");
    f.storage.mark_relex(7);
    EXPECT_EQ(f.storage.relex_points(), (std::vector<int64_t>{8})) << "just after the line's first chunk";
    f.storage.mark_relex(f.storage.size());
    EXPECT_EQ(f.storage.relex_points(), (std::vector<int64_t>{8}));
}

TEST(token_storage_edits, a_long_last_line_is_not_lexed) {
    const std::u32string long_line(20000, U'a');
    {
        storage_fixture f(U"/*\n" + long_line);
        const test_lexer& lexer = f.lexer();
        const std::vector<chunk*> chunks = all_chunks(f.storage.tree());
        EXPECT_EQ(chunks[2]->scope, lexer.comment) << "the start state's scope";
        EXPECT_EQ(chunks[2]->state(), lexer.comment_state());
        EXPECT_FALSE(chunks[2]->flags & chunk_flag::lexed_line);

        f.lexer().lexed_lines = 0;
        f.insert(f.storage.size(), U"a\nb");
        f.storage.tokenise_to(f.storage.size());
        EXPECT_EQ(f.lexer().lexed_lines, 1) << "only the new line";
        const std::vector<chunk*> after = all_chunks(f.storage.tree());
        EXPECT_EQ(after.back()->scope, lexer.comment);
        EXPECT_EQ(after.back()->state(), lexer.comment_state()) << "lexed from the long line's start state";
        EXPECT_TRUE(after.back()->flags & chunk_flag::lexed_line);
        EXPECT_EQ(f.text(), U"/*\n" + long_line + U"a\nb");
        for (size_t i = 2; i + 2 < after.size(); ++i)
            EXPECT_EQ(after[i]->scope, lexer.comment) << i;
    }
    {
        storage_fixture f(U"/*\n" + long_line);
        f.lexer().lexed_lines = 0;
        f.insert(f.storage.size(), U"ab");
        EXPECT_EQ(f.lexer().lexed_lines, 0) << "appending without a line feed lexes nothing";
        EXPECT_EQ(all_chunks(f.storage.tree()).back()->scope, f.lexer().source)
            << "the initial state's scope";
        EXPECT_EQ(f.text(), U"/*\n" + long_line + U"ab");
    }
}

} // namespace

TEST(token_storage_edits, typing_after_the_final_line_feed_keeps_the_fail_marks_of_the_line_before) {
    // The fail on the second line sent lexing back to the mark on the first; typing at the very
    // end lexes the second line again, and removing the fail afterwards must retry the branch.
    storage_fixture f(U"?< a\nb ! c\n");
    f.storage.tokenise_to(f.storage.size());
    f.insert(f.storage.size(), U"x");
    expect_fresh_lex(f, "after typing at the end");
    f.storage.erase({7, 8}, f.scratch);
    expect_fresh_lex(f, "after the fail went");
}

// A view lexes the lines it shows from the states stored before them, and the rest in slices.
TEST(token_storage_edits, shown_lines_are_lexed_without_the_stretch_above_them) {
    storage_fixture f(numbered_lines(400));
    f.storage.tokenise_to(f.storage.size());
    const int64_t line_length = 11;
    // A comment opener on line 10 changes every later line; lines 300 to 320 are then typed in.
    f.insert(10 * line_length + 1, U"/*");
    const int64_t shown_from = 300 * line_length + 2;
    f.insert(300 * line_length + 5, U"y");
    const int64_t shown_to = 320 * line_length + 2;
    f.lexer().lexed_lines = 0;
    f.storage.tokenise_lines(shown_from + 1, shown_to);
    EXPECT_LE(f.lexer().lexed_lines, 25) << "only the shown lines, not the 290 above them";
    ASSERT_FALSE(f.storage.relex_points().empty());
    EXPECT_LT(f.storage.relex_points().front(), 12 * line_length) << "the opener's lines still wait";

    // Slices lex on from the first waiting line, each within its budget, until nothing waits.
    int slices = 0;
    int64_t end = 0;
    while (f.storage.lexing_pending() && slices < 1000) {
        f.lexer().lexed_lines = 0;
        const text_region done = f.storage.lex_slice(20 * line_length);
        EXPECT_LE(f.lexer().lexed_lines, 21) << "slice " << slices;
        EXPECT_GE(done.a, end - line_length) << "slices move forward";
        end = done.b;
        ++slices;
    }
    EXPECT_GT(slices, 10);
    EXPECT_FALSE(f.storage.lexing_pending());
    EXPECT_EQ(f.storage.lex_slice(100).a, -1) << "nothing waits";
    expect_fresh_lex(f, "after the slices");
}

namespace {

// Edits of a batch that has lexed its share leave their lines to later lexing; whatever is then
// lexed, by shown lines, slices or readers, ends equal to a fresh lex.
// long_line: the text holds a line of some thousand chunks, so that lines reach over several nodes
// and whole nodes hold no line break.
// at_each: the keystroke goes in as one insert_at_each, whose relex points move once at the end.
// readers: after each keystroke a few scopes are read right away, each of which must be the scope
// of a fresh lex (from a generator of their own, so that the other runs keep their edits).
void deferred_edits_equal_a_fresh_lex(uint32_t seed, bool long_line = false, bool at_each = false,
                                      bool readers = false) {
    std::mt19937 random(seed);
    std::mt19937 reader_random(seed ^ 0x5eed);
    const std::u32string typed[] = {U"a", U"(", U"x1", U"/*", U"*/", U"`", U" ", U"\t", U"}", U"?<", U"!"};
    for (int round = 0; round < 8; ++round) {
        std::u32string start = random_text(random, 60);
        if (long_line) {
            std::u32string line = U"\n";
            for (int i = 0; i < 1200; ++i)
                line += i % 100 == 99 ? U"/* c */ " : U"x1 ";
            start.insert(start.size() / 2, line + U"\n");
        }
        storage_fixture f(start);
        std::u32string expected = f.text();
        for (int step = 0; step < 40; ++step) {
            const std::string context = "seed " + std::to_string(seed) + " round " + std::to_string(round) +
                                        " step " + std::to_string(step);
            // A keystroke at several carets, the last first, in one batch that has lexed its share.
            edit_batch batch;
            batch.lexed = int64_t(1) << 40;
            std::vector<int64_t> carets;
            for (int c = int(random() % 6); c >= 0; --c)
                carets.push_back(int64_t(random() % (expected.size() + 1)));
            std::sort(carets.begin(), carets.end());
            carets.erase(std::unique(carets.begin(), carets.end()), carets.end());
            const std::u32string& text = typed[random() % std::size(typed)];
            if (at_each)
                f.storage.insert_at_each(carets, u32_range(text), batch);
            for (size_t c = carets.size(); c-- > 0;) {
                if (!at_each)
                    f.storage.insert(carets[c], u32_range(text), batch);
                expected.insert(size_t(carets[c]), text);
            }
            ASSERT_EQ(f.text(), expected) << context;
            expect_relex_points_sorted(f, context);
            if (readers) {
                storage_fixture fresh(expected);
                for (int r = 0; r < 4; ++r) {
                    const int64_t at = int64_t(reader_random() % (expected.size() + 1));
                    const substring got = f.storage.scope_name(at);
                    const substring want = fresh.storage.scope_name(at);
                    ASSERT_EQ(std::string(got.begin, got.end), std::string(want.begin, want.end))
                        << context << " read at " << at;
                }
            }
            const int read = int(random() % 4);
            if (read == 0) {
                const int64_t from = int64_t(random() % (expected.size() + 1));
                f.storage.tokenise_lines(from, from + int64_t(random() % 60));
            } else if (read == 1) {
                f.storage.lex_slice(1 + int64_t(random() % 80));
            } else if (read == 2 && random() % 3 == 0) {
                expect_fresh_lex(f, context);
            }
            if (::testing::Test::HasFailure())
                return;
        }
        expect_fresh_lex(f, "seed " + std::to_string(seed) + " round " + std::to_string(round) + " end");
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace

TEST(token_storage_edits, batched_edits_with_deferred_lexing_equal_a_fresh_lex) {
    deferred_edits_equal_a_fresh_lex(test_seed("deferred lexing differential"));
}

TEST(token_storage_edits, batched_edits_on_a_line_over_several_nodes_equal_a_fresh_lex) {
    deferred_edits_equal_a_fresh_lex(test_seed("deferred lexing on a long line"), true);
}

TEST(token_storage_edits, scopes_read_right_after_deferred_edits_equal_a_fresh_lex) {
    deferred_edits_equal_a_fresh_lex(test_seed("reading deferred lexing"), false, false, true);
    deferred_edits_equal_a_fresh_lex(test_seed("reading insert_at_each"), false, true, true);
}

TEST(token_storage_edits, insertions_at_many_carets_at_once_equal_a_fresh_lex) {
    deferred_edits_equal_a_fresh_lex(test_seed("insert_at_each lexing differential"), false, true);
    deferred_edits_equal_a_fresh_lex(test_seed("insert_at_each on a long line"), true, true);
}

// Seeds whose batches once went wrong: lines after a fail kept unlexed tokens when lexing met
// them in the state they carried.
TEST(token_storage_edits, seeds_that_found_deferred_lexing_faults_equal_a_fresh_lex) {
    for (const uint32_t seed : {2254u}) {
        deferred_edits_equal_a_fresh_lex(seed);
        if (::testing::Test::HasFailure())
            return;
    }
}

// Shown lines lexed ahead of a waiting line above: their branch fails and is retried there, and
// that retry must not be handed to the branch point of the same kind on the line above when the
// lexing from the top reaches it ("?<x>?" closes on its own line, so it stays tentative).
TEST(token_storage_edits, a_retry_made_lexing_shown_lines_stays_with_them) {
    storage_fixture f(U"a ?<x>? b\nc\n?<\n!\n");
    f.storage.tokenise_to(f.storage.size());
    edit_batch batch;
    batch.lexed = int64_t(1) << 40;
    f.storage.insert(0, u32_range(std::u32string(U"z")), batch);
    f.storage.insert(13, u32_range(std::u32string(U"y")), batch);
    ASSERT_EQ(f.text(), U"za ?<x>? b\nc\ny?<\n!\n");
    f.storage.tokenise_lines(13, 19);
    EXPECT_TRUE(f.storage.lexing_pending()) << "the first line still waits";
    expect_fresh_lex(f, "after the shown lines and the rest");
}

TEST(token_storage_edits, a_deferred_insertion_keeps_its_line_state_and_marks_the_line) {
    storage_fixture f(U"int a;\n/* b\nc */ d;\n");
    f.storage.tokenise_to(f.storage.size());
    edit_batch batch;
    batch.lexed = int64_t(1) << 40;
    f.lexer().lexed_lines = 0;
    // Inside a chunk, after one, and at the start of a line whose state the new text takes over.
    f.storage.insert(15, u32_range(std::u32string(U"q")), batch);
    f.storage.insert(6, u32_range(std::u32string(U"z")), batch);
    f.storage.insert(13, u32_range(std::u32string(U"w")), batch);
    EXPECT_EQ(f.lexer().lexed_lines, 0) << "nothing lexed at once";
    EXPECT_EQ(f.text(), U"int a;z\n/* b\nwc *q/ d;\n");
    EXPECT_EQ(f.storage.line_state(f.storage.locate(13)), f.lexer().comment_state())
        << "the line keeps its start state";
    EXPECT_FALSE(f.storage.relex_points().empty());
    expect_fresh_lex(f, "after the deferred insertions");
}

// Typing at many carets on a line that starts inside a branch lexes that line at once: a fail
// typed there takes back the branch lines above it, which a reader above does not wait for.
TEST(token_storage_edits, typing_at_many_carets_inside_a_branch_lexes_the_fail_at_once) {
    storage_fixture f(U"?< a\nb\nc d\ne\n");
    f.storage.tokenise_to(f.storage.size());
    ASSERT_EQ(scope_of(f, U"?<"), "meta.tentative.test") << describe(named_runs(f));
    edit_batch batch;
    batch.lexed = int64_t(1) << 40;
    // In "b" and in "c d": both lines start inside the branch.
    f.storage.insert_at_each({6, 9}, u32_range(std::u32string(U"!")), batch);
    ASSERT_EQ(f.text(), U"?< a\nb!\nc !d\ne\n");
    EXPECT_EQ(scope_of(f, U"?<"), "invalid.branch.test") << describe(named_runs(f));
    expect_fresh_lex(f, "after typing the fails");
}

// A reader inside a branch that an edit further down left open gets what lexing the whole text
// gives: lexing goes on from the edit until the branch is decided, here by a fail lines later.
TEST(token_storage_edits, a_reader_inside_an_undecided_branch_sees_it_decided) {
    struct reader_case {
        const char* name;
        std::u32string text;
        int64_t at;
        std::u32string typed;
        int64_t read;
    };
    const reader_case cases[] = {
        // "a" breaks the closer: the branch now runs on to the fail, which turns "`" into a string.
        {"a closer broken above a fail", U"?<\nab\n`x\ncd >? e\nf\n! g\n", 13, U"a", 6},
        {"read on the broken line", U"?<\nab\n`x\ncd >? e\nf\n! g\n", 13, U"a", 10},
        // The typed opener's branch fails two lines down.
        {"a branch opened above a fail", U"x `\ny\nz ! w\nq\n", 0, U"?<", 4},
        // Without a fail the branch holds to the end of the text: tentative is the answer.
        {"a branch that holds to the end", U"?<\nab\n`x\ncd >? e\nf\ng\n", 13, U"a", 6},
    };
    for (const reader_case& c : cases) {
        storage_fixture f(c.text);
        f.storage.tokenise_to(f.storage.size());
        f.insert(c.at, c.typed);
        storage_fixture fresh(f.text());
        const substring got = f.storage.scope_name(c.read);
        const substring want = fresh.storage.scope_name(c.read);
        EXPECT_EQ(std::string(got.begin, got.end), std::string(want.begin, want.end)) << c.name;
        expect_fresh_lex(f, c.name);
    }
}
