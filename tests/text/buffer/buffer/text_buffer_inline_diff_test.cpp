// Modified hunks and the inline diff against a reference: the colour list, where the phantoms go
// and with what layout, showing and hiding hunks, refreshing after typing, the deleted text's
// tokens (including a branch that fails inside the old text after entering before it), and
// trimming trailing white space of modified lines only.
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/commands/trailing_whitespace.h"
#include "text/buffer/support/buffer_fixture.h"
#include "text/storage/phantoms/phantom_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stands in for a real phantom: a fixed size and nothing to refresh, so the tests depend only on
// where the buffer puts phantoms and on the tokens it hands over.
struct quiet_phantom : PhantomObject {
    phantom_size measure(double) override { return {10, 10}; }
    bool refresh() override { return false; }
};

// A null scope becomes "-", which is how uncoloured stretches show up in the expected lists.
std::string scope_text(const scope_name* scope) {
    return scope ? std::string(scope->text().begin, scope->text().size()) : std::string("-");
}

// A buffer whose initial text is also its reference, so edits made afterwards are the differences.
// The phantom factory notes each request in made, and the helpers turn the buffer's state into
// strings and pairs that can be compared whole.
struct diff_fixture : buffer_fixture {
    struct made_phantom {
        int64_t position;
        // "text|scope" per token.
        std::vector<std::string> tokens;
    };
    // Grows with each factory call and is not cleared by the fixture, so tests that check its size
    // do so right after their first toggle.
    std::vector<made_phantom> made;

    explicit diff_fixture(const std::u32string& reference) : buffer_fixture(reference) {
        buffer->set_reference();
        // The lambda captures this, so the fixture must stay where it was built. Tokens are turned
        // into strings during the call, which leaves made independent of the text their pointers
        // refer to.
        buffer->inline_diff_phantom_factory = [this](int64_t p, const std::vector<token_run>& tokens) {
            made_phantom m{p, {}};
            for (const token_run& t : tokens)
                m.tokens.push_back(utf32_to_utf8(u32_range(t.begin, t.end)) + "|" + scope_text(t.scope));
            made.push_back(std::move(m));
            return std::make_unique<quiet_phantom>();
        };
    }

    // "position:layout" for every phantom of the inline diff.
    std::vector<std::string> phantoms() {
        std::vector<std::string> out;
        for (const phantom_record& p : buffer->storage().phantoms())
            out.push_back(std::to_string(p.start) + ":" + std::to_string(int(p.kind())));
        return out;
    }
    // "end:scope" for every pair of the colour list.
    std::vector<std::string> colors() {
        // An entry carries only its end; it starts where the one before ended, the first at 0.
        std::vector<std::string> out;
        for (const auto& [end, scope] : buffer->inline_diff_color_list())
            out.push_back(std::to_string(end) + ":" + scope_text(scope));
        return out;
    }
    std::vector<std::pair<int64_t, int64_t>> shown() {
        std::vector<std::pair<int64_t, int64_t>> out;
        for (const text_region& r : buffer->shown_inline_diff().regions)
            out.emplace_back(r.a, r.b);
        return out;
    }
    void toggle(std::initializer_list<std::pair<int64_t, int64_t>> at, bool prefer_hide) {
        region_set regions;
        for (auto [a, b] : at)
            region_set_add(regions, text_region{a, b, -1.0});
        buffer->toggle_inline_diff(regions, prefer_hide);
    }
};

// The trailing space belongs to the scope text and is needed because the comparison is exact. The
// second constant adds the character scope on top of the line scope, for text that is itself new
// and not merely on a changed line.
const std::string inserted = "diff.inserted.inline ";
const std::string inserted_char = "diff.inserted.inline diff.inserted.char.inline ";

TEST(text_buffer_inline_diff, colours_and_phantoms_of_modified_inserted_and_deleted_hunks) {
    diff_fixture f(U"a\nb\nc\nd\ne\nf\ng\n");
    // Positions refer to the text as the earlier edits left it. The "d" is at 6 in the reference
    // and at 7 once the "X" is in; the new line goes to 11, where "g" begins by then.
    f.insert(3, U"X");      // "bX": a modified line
    f.erase(7, 9);          // "d\n" goes: a deletion before "e"
    f.insert(11, U"new\n"); // an inserted line after "f"
    ASSERT_EQ(f.text(), U"a\nbX\nc\ne\nf\nnew\ng\n");

    region_set hunks;
    std::vector<hunk_record> records;
    f.buffer->modified_hunks({0, f.buffer->size(), -1.0}, hunks, &records);
    ASSERT_EQ(hunks.size(), 3u);
    EXPECT_EQ(hunks[0].a, 2);
    EXPECT_EQ(hunks[0].b, 4);
    EXPECT_EQ(hunks[1].a, 7) << "the deletion is an empty hunk at the start of the next line";
    EXPECT_EQ(hunks[1].b, 7);
    EXPECT_TRUE(records[1].deleted_only_end);
    EXPECT_EQ(hunks[2].a, 11);
    EXPECT_EQ(hunks[2].b, 15) << "an inserted line takes its line feed";

    f.toggle({{0, f.buffer->size()}}, false);
    EXPECT_EQ(f.shown().size(), 3u);
    // The line "bX" splits at 3, since "b" was there before and "X" is new. The deletion covers no
    // text but still ends an entry at 7, so two uncoloured entries follow each other.
    EXPECT_EQ(f.colors(), (std::vector<std::string>{"2:-", "3:" + inserted, "4:" + inserted_char, "7:-",
                                                    "11:-", "15:" + inserted_char, "17:-"}));
    EXPECT_EQ(f.phantoms(), (std::vector<std::string>{"4:2", "7:3", "16:2"}))
        << "after the modified line, before the line after a deletion, after the inserted line";
    ASSERT_EQ(f.made.size(), 3u);
    EXPECT_EQ(f.made[0].tokens, (std::vector<std::string>{"b|source.test diff.deleted.inline "}));
    EXPECT_EQ(f.made[1].tokens,
              (std::vector<std::string>{"d|source.test diff.deleted.inline diff.deleted.char.inline "}))
        << "the deleted line without its line feed";
    // An inserted hunk has no old text, yet the factory is called for it, with an empty token
    // list.
    EXPECT_TRUE(f.made[2].tokens.empty());

    // Modifications are reported by character and not by line, so the first is only the "X" at [3,
    // 4), where the hunk spans [2, 4).
    std::vector<std::pair<int64_t, int64_t>> reported;
    f.buffer->for_each_modification([&](text_region r) { reported.emplace_back(r.a, r.b); });
    EXPECT_EQ(reported, (std::vector<std::pair<int64_t, int64_t>>{{3, 4}, {7, 7}, {11, 15}}));
}

// Carets and regions select the hunks they touch. The modified lines are [2, 4] and [7, 9], and
// the text is 12 characters long.
TEST(text_buffer_inline_diff, toggling_shows_and_hides_hunks) {
    diff_fixture f(U"a\nb\nc\nd\ne\n");
    f.insert(3, U"1");
    f.insert(8, U"2");
    ASSERT_EQ(f.text(), U"a\nb1\nc\nd2\ne\n");
    const std::vector<std::pair<int64_t, int64_t>> both{{2, 4}, {7, 9}};

    // With nothing shown, prefer_hide has nothing to hide and the hunk under the caret appears.
    // The same call again finds it shown and removes it, with its phantom and colours.
    f.toggle({{2, 2}}, true);
    EXPECT_EQ(f.shown(), (std::vector<std::pair<int64_t, int64_t>>{{2, 4}}));
    f.toggle({{2, 2}}, true);
    EXPECT_TRUE(f.shown().empty()) << "prefer_hide on the whole shown set switches it off";
    EXPECT_TRUE(f.phantoms().empty());
    EXPECT_TRUE(f.colors().empty());

    f.toggle({{0, 12}}, false);
    EXPECT_EQ(f.shown(), both);
    // The touched hunk is already shown, so it hides even though prefer_hide is false.
    f.toggle({{7, 7}}, false);
    EXPECT_EQ(f.shown(), (std::vector<std::pair<int64_t, int64_t>>{{2, 4}})) << "only the toggled hunk hides";
    EXPECT_EQ(f.phantoms(), (std::vector<std::string>{"4:2"}));

    f.buffer->toggle_inline_diff({}, false);
    EXPECT_TRUE(f.shown().empty()) << "no regions hide everything";
}

// The shown hunk has to follow the edit and its colours have to be worked out anew. After the "Y"
// at 6, the old "t" lies between two new characters, so the line [4, 9] splits at 5, 6 and 7.
TEST(text_buffer_inline_diff, typing_inside_a_shown_hunk_keeps_and_recolours_it) {
    diff_fixture f(U"one\ntwo\n");
    f.insert(4, U"X");
    f.toggle({{4, 4}}, false);
    ASSERT_EQ(f.colors(), (std::vector<std::string>{"4:-", "5:" + inserted_char, "8:" + inserted, "9:-"}));
    f.buffer->begin_edit("insert");
    f.insert(6, U"Y");
    f.buffer->end_edit();
    EXPECT_EQ(f.text(), U"one\nXtYwo\n");
    EXPECT_EQ(f.shown(), (std::vector<std::pair<int64_t, int64_t>>{{4, 9}}));
    EXPECT_EQ(f.colors(), (std::vector<std::string>{"4:-", "5:" + inserted_char, "6:" + inserted,
                                                    "7:" + inserted_char, "9:" + inserted, "10:-"}));
    EXPECT_EQ(f.phantoms(), (std::vector<std::string>{"9:2"}));

    f.buffer->begin_edit("revert");
    // The later character goes first, so the "X" is still at 4 for the second erasure.
    f.erase(6, 7);
    f.erase(4, 5);
    f.buffer->end_edit();
    EXPECT_TRUE(f.shown().empty()) << "a hunk typed back to the reference is gone";
    EXPECT_TRUE(f.phantoms().empty());
}

// Uses the plain fixture because diff_fixture would set a reference. Passing no list for the
// records is allowed.
TEST(text_buffer_inline_diff, nothing_without_a_reference) {
    buffer_fixture f(U"a\nb\n");
    f.insert(0, U"x");
    region_set hunks;
    f.buffer->modified_hunks({0, f.buffer->size(), -1.0}, hunks, nullptr);
    EXPECT_TRUE(hunks.empty());
    f.buffer->toggle_inline_diff(region_set_from_region({0, 3, -1.0}), false);
    EXPECT_TRUE(f.buffer->shown_inline_diff().empty());
    EXPECT_TRUE(f.buffer->inline_diff_color_list().empty());
}

TEST(text_buffer_inline_diff, a_branch_entered_before_the_old_text_is_lexed_from_its_line) {
    // The current text holds a tentative region across three lines; the old second line failed it.
    diff_fixture f(U"?< a\nb!\nc >?\n");
    // Removes the "!" that made the branch fail, so the current text and the reference are lexed
    // differently from the first line on.
    f.erase(6, 7);
    ASSERT_EQ(f.text(), U"?< a\nb\nc >?\n");
    f.toggle({{5, 5}}, false);
    ASSERT_EQ(f.made.size(), 1u);
    // The "b" survives in the current text and gets only the line scope, while the erased "!" gets
    // the character scope as well.
    EXPECT_EQ(f.made[0].tokens,
              (std::vector<std::string>{"b|source.test diff.deleted.inline ",
                                        "!|source.test diff.deleted.inline diff.deleted.char.inline "}))
        << "lexed again from the first line, where the failed branch is taken as plain text";
}

// Only the second line differs from the reference, so the first pass trims "xb" and leaves the
// spaces after "a" and "c". With the flag off, the second pass trims those lines too.
TEST(text_buffer_inline_diff, trimming_only_modified_lines) {
    diff_fixture f(U"a  \nb  \nc  \n");
    f.insert(4, U"x");
    trim_buffer_trailing_whitespace(*f.buffer, true);
    EXPECT_EQ(f.text(), U"a  \nxb\nc  \n");
    trim_buffer_trailing_whitespace(*f.buffer, false);
    EXPECT_EQ(f.text(), U"a\nxb\nc\n");
}

} // namespace
