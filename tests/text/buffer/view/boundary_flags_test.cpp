// Boundary classes and grapheme steps: words, sub-words, separators with and without white space,
// brackets and commas, markup tags, flag pairs, combining marks, joiners and folds.
#include "text/buffer/support/view_fixture.h"
#include "text/buffer/view/boundary_flags.h"
#include "text/buffer/view/grapheme_cursor.h"

#include <gtest/gtest.h>

namespace {

using namespace boundary;

// Checks which boundary flags a position gets, and where carets and words end up. Each row of this
// type becomes a view of its own in check_rows, which compares the flags at one position; later
// tests step through text by grapheme, step over a fold, and ask for the word around a position.
// Offsets count code points and lie between characters, so position 3 of "fooBar" is between "o"
// and "B".
struct flag_row {
    std::u32string text;
    int64_t pos;
    boundary_flags must;
    boundary_flags must_not;
};

// All bits of must have to be set and none of must_not; bits in neither are left open, so a row
// states just what it is about. With separators null the fixture's own list stays in force.
void check_rows(const std::vector<flag_row>& rows, const std::u32string* separators = nullptr) {
    for (const flag_row& r : rows) {
        view_fixture f(r.text);
        if (separators)
            f.buffer->word_separators = *separators;
        const boundary_flags got = boundary_class(*f.view, r.pos);
        EXPECT_EQ(got & r.must, r.must)
            << "text of " << r.text.size() << " at " << r.pos << " flags 0x" << std::hex << got;
        EXPECT_EQ(got & r.must_not, 0u)
            << "text of " << r.text.size() << " at " << r.pos << " flags 0x" << std::hex << got;
    }
}

const boundary_flags sub = sub_word_begin | sub_word_end;

} // namespace

TEST(boundary_flags, words_sub_words_and_the_outside) {
    // A run of capitals breaks before its last one when a small letter follows: "XMLParser" splits
    // at 3, into "XML" and "Parser", not at 2. The ends of the text act like punctuation, so "abc"
    // has punct_end at 0 and punct_begin at 3.
    check_rows({
        {U"fooBar", 3, sub | inside_word, 0},
        {U"fooBar", 2, inside_word, sub},
        {U"XMLParser", 3, sub, 0},
        {U"XMLParser", 2, 0, sub},
        {U"ABC1", 3, sub, 0},
        {U"Ab", 1, 0, sub},
        {U"abc", 0, word_begin | punct_end | sub_word_begin | line_begin, word_end | sub_word_end},
        {U"abc", 3, word_end | punct_begin | line_end | sub_word_end, word_begin},
        {U"", 0, line_begin | line_end | empty_line, 0},
        {U"a\n\nb", 2, line_begin | line_end | empty_line, 0},
        {U"a\nb", 2, line_begin, line_end | empty_line},
        {U"a.b", 1, word_end | punct_begin, punct_end},
        {U"a.b", 2, word_begin | punct_end, punct_begin},
    });
    // Sub-word separators split words of their own.
    view_fixture f(U"snake_case");
    f.buffer->sub_word_separators = U"_";
    // The underscore is left out here, so "snake_case" stays one word and position 6 begins a
    // sub-word without beginning a word.
    f.buffer->word_separators = U" ";
    EXPECT_TRUE(boundary_class(*f.view, 5) & sub_word_end);
    EXPECT_TRUE(boundary_class(*f.view, 6) & sub_word_begin);
    EXPECT_FALSE(boundary_class(*f.view, 6) & word_begin);
}

TEST(boundary_flags, white_space_in_and_out_of_the_separators) {
    // "x = y" with white space left out of the list.
    const std::u32string no_space = U"=";
    check_rows(
        {
            {U"x = y", 1, word_end, punct_begin | space_then_punct},
            {U"x = y", 2, punct_begin | space_then_punct, punct_then_space},
            {U"x = y", 3, punct_end | punct_then_space, space_then_punct},
            {U"x = y", 4, word_begin, punct_end},
        },
        &no_space);
    // With the default list every position inside a run of spaces carries both.
    check_rows({
        {U"x   y", 2, space_then_punct | punct_then_space, 0},
        {U"x   y", 3, space_then_punct | punct_then_space, 0},
        {U"x   y", 1, word_end | punct_begin, space_then_punct},
        {U"x   y", 4, word_begin | punct_end, punct_then_space},
    });
}

TEST(boundary_flags, brackets_and_commas) {
    // A comma closes what is before it and opens what follows: "a,b" has closing_stop at 1 and
    // opening_stop at 2. A space after the comma takes the opening stop away from position 2, and
    // an empty pair of brackets has no stop between them.
    check_rows({
        {U"f()", 2, 0, opening_stop | closing_stop},
        {U"f()", 1, opening_stop, closing_stop},
        {U"f()", 3, closing_stop, opening_stop},
        {U"(,", 1, opening_stop | closing_stop, 0},
        {U"[a]", 1, opening_stop, closing_stop},
        {U"[a]", 2, closing_stop, opening_stop},
        {U"a,b", 1, closing_stop, opening_stop},
        {U"a,b", 2, opening_stop, closing_stop},
        {U"a, b", 2, 0, opening_stop},
        {U",,", 1, 0, opening_stop | closing_stop},
        // Inside source code tags are not stops.
        {U"a><b", 2, 0, opening_stop | closing_stop},
    });
}

TEST(boundary_flags, tags_stop_outside_source_code) {
    view_fixture f;
    const std::u32string text = U"<p>hi</p>";
    token_run run;
    run.begin = text.data();
    run.end = text.data() + text.size();
    // The scope makes the tags count: position 3 follows "<p>", 5 precedes "</p>", and 4 lies
    // inside "hi".
    run.scope = test_scope("text.markup ");
    run.state = f.loader.lexer ? f.loader.lexer->initial_state() : nullptr;
    f.buffer->set_storage(TokenStorage::create_from_runs(f.syntax, &run, 1));
    ASSERT_EQ(f.buffer->size(), int64_t(text.size()));
    EXPECT_TRUE(boundary_class(*f.view, 3) & closing_stop);
    EXPECT_TRUE(boundary_class(*f.view, 5) & opening_stop);
    EXPECT_FALSE(boundary_class(*f.view, 4) & (opening_stop | closing_stop));
}

TEST(boundary_flags, grapheme_steps) {
    struct row {
        std::u32string text;
        std::vector<int64_t> forward;
    };
    const char32_t flag_a = 0x1F1E9, flag_b = 0x1F1EA, acute = 0x301, ring = 0x30A, zwj = 0x200D;
    // Four flag characters pair up from the left, giving stops at 2 and 4. A joiner with nothing
    // after it does not hold to the letter before, so the fourth row stops at 1 as well as 2.
    const std::vector<row> rows = {
        {std::u32string{flag_a, flag_b, flag_a, flag_b, U'x'}, {2, 4, 5}},
        {std::u32string{U'e', acute, ring, U'x'}, {3, 4}},
        {std::u32string{U'A', zwj, U'B', zwj, U'C', U'x'}, {5, 6}},
        {std::u32string{U'a', zwj}, {1, 2}},
        {std::u32string{U'a', U'b'}, {1, 2}},
    };
    for (const row& r : rows) {
        view_fixture f(r.text);
        std::vector<int64_t> steps;
        for (int64_t pos = 0; pos < f.buffer->size();)
            steps.push_back(pos = next_caret_position(*f.view, pos));
        EXPECT_EQ(steps, r.forward) << r.text.size();
        // Backward visits the same boundaries in reverse.
        std::vector<int64_t> back;
        for (int64_t pos = f.buffer->size(); pos > 0;)
            back.push_back(pos = step_character(*f.view, pos, false));
        // Leaves out the text's size, where the backward walk starts, and adds 0, where it ends:
        // {2, 4, 5} becomes {4, 2, 0}.
        std::vector<int64_t> expected(r.forward.rbegin() + 1, r.forward.rend());
        expected.push_back(0);
        EXPECT_EQ(back, expected) << r.text.size();
    }
}

TEST(boundary_flags, steps_go_over_folds_and_stop_at_the_ends) {
    view_fixture f(U"0123456789");
    text_region fold = make_region(3, 7);
    ASSERT_TRUE(f.view->fold(fold));
    EXPECT_EQ(next_caret_position(*f.view, 3), 7);
    EXPECT_EQ(next_caret_position(*f.view, 2), 3);
    EXPECT_EQ(step_character(*f.view, 7, false), 3);
    EXPECT_EQ(step_character(*f.view, 8, false), 7);
    EXPECT_EQ(step_character(*f.view, 10, true), 10);
    // At either end step_character stays put, whereas previous_caret_position answers -1 at 0.
    EXPECT_EQ(step_character(*f.view, 0, false), 0);
    EXPECT_EQ(previous_caret_position(*f.view, 7), 3);
    EXPECT_EQ(previous_caret_position(*f.view, 5), 3);
    EXPECT_EQ(previous_caret_position(*f.view, 4), 3);
    EXPECT_EQ(previous_caret_position(*f.view, 9), 8);
    EXPECT_EQ(previous_caret_position(*f.view, 0), -1);
    // One code point back, not one grapheme.
    view_fixture marks(std::u32string{U'e', 0x301});
    EXPECT_EQ(previous_caret_position(*marks.view, 2), 1);
    // A fold counts as one step of a boundary search too.
    EXPECT_EQ(find_boundary(*f.view, 2, true, word_end), 10);
}

TEST(boundary_flags, words_around_a_position) {
    struct row {
        std::u32string text;
        int64_t pos;
        std::pair<int64_t, int64_t> word, inner;
    };
    // view_inner_word gives the word for a position strictly inside one; at an edge, or among
    // operators or blanks, it gives an empty region at the position. So in "foo bar" position 1
    // gives {0, 3} but 4 gives {4, 4}, while view_word also takes runs such as "==" or the two
    // blanks.
    const std::vector<row> rows = {
        {U"foo bar", 1, {0, 3}, {0, 3}},  {U"foo bar", 4, {4, 7}, {4, 4}}, {U"foo bar", 3, {0, 3}, {3, 3}},
        {U"a == b", 3, {2, 4}, {3, 3}},   {U"a\n\nb", 2, {2, 2}, {2, 2}},  {U"x  (y", 2, {1, 3}, {2, 2}},
        {U"fooBar.x", 2, {0, 6}, {0, 6}},
    };
    for (const row& r : rows) {
        view_fixture f(r.text);
        const text_region w = view_word(*f.view, r.pos);
        const text_region inner = view_inner_word(*f.view, r.pos);
        EXPECT_EQ((std::pair<int64_t, int64_t>{w.a, w.b}), r.word) << r.text.size() << " at " << r.pos;
        EXPECT_EQ((std::pair<int64_t, int64_t>{inner.a, inner.b}), r.inner)
            << r.text.size() << " at " << r.pos;
    }
    view_fixture f(U"alpha beta gamma");
    // The region runs from "beta" back into "alpha"; the cover takes in both words and comes back
    // with its smaller end first.
    const text_region cover = word_cover(*f.view, make_region(8, 2));
    EXPECT_EQ(cover.a, 0);
    EXPECT_EQ(cover.b, 10);
}
