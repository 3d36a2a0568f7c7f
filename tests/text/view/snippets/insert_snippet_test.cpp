// Snippet insertion at every selection: fields across carets, whitespace rules, variables,
// erasing before the caret, nesting in the current field and one undo for all of it.
#include "text/view/snippets/insert_snippet.h"

#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/view/support/editing_script.h"

#include <gtest/gtest.h>

namespace {

using test_support::editing_fixture;

// Gives a buffer a path and nothing else: reading and cancelling do nothing, and progress is
// complete from the start. The file variables are worked out from this one path, as "main.cpp" and
// "/home/u/proj".
struct fake_source : BufferSource {
    std::string path() const override { return "/home/u/proj/main.cpp"; }
    void set_encoding(uint32_t) override {}
    void start_reading(TextBuffer&, std::unique_ptr<TokenStorage>) override {}
    void cancel() override {}
    float progress() const override { return 1; }
};

void insert(editing_fixture& f, const std::u32string& content, int32_t erase_before = 0,
            const snippet_variables& variables = {}) {
    insert_snippet(f.view, erase_before, u32_range(content), variables, nullptr);
}

// In the marked texts "|" is a caret and a pair of brackets a selection, both in what load() reads
// and in what marked() returns.
TEST(insert_snippet, inserts_at_every_selection_with_the_whitespace_and_variable_rules) {
    struct row {
        const char* name;
        const char* before;
        std::u32string content;
        const char* after;
        // Characters removed before the caret: 3 takes away "abc" and leaves only the snippet.
        int32_t erase_before = 0;
        snippet_variables variables = {};
        // Each tab becomes four spaces whatever its column: the one after "x" starts at column 5
        // and still adds four, not the three that reach the next stop.
        bool soft_tabs = false;
    };
    const std::vector<row> table{
        {"two carets share one field", "a|\nb|", U"x${1:y}z", "ax[y]z\nbx[y]z"},
        {"no fields: the caret ends after the text", "ab|", U"xyz", "abxyz|"},
        {"erase before replaces the trigger", "abc|", U"Q$0", "Q|", 3},
        {"selection replaced, the caller's SELECTION overridden",
         "[hello]",
         U"<$SELECTION|$TM_SELECTED_TEXT>",
         "<hello|hello>|",
         0,
         {{U"SELECTION", U"caller"}}},
        {"caller variables", "|", U"$who", "me|", 0, {{U"who", U"me"}}},
        {"soft tabs", "|", U"\tx\t", "    x    |", 0, {}, true},
        {"hard tabs stay", "|", U"\tx", "\tx|"},
        {"lines take the two-tab indentation", "\t\tfoo|", U"a\nb\n$1c", "\t\tfooa\n\t\tb\n\t\t|c"},
        {"no file: file variables fall back", "|", U"${TM_FILENAME:untitled}", "untitled|"},
        {"line index and number", "ab\ncd|", U"$TM_LINE_NUMBER:$TM_LINE_INDEX", "ab\ncd2:2|"},
        {"content that does not parse changes nothing", "a|", U"${1:x", "a|"},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.name);
        // A new fixture for each row, so no fields or settings carry over.
        editing_fixture f;
        f.buffer->settings.translate_tabs_to_spaces = r.soft_tabs;
        f.load(r.before);
        insert(f, r.content, r.erase_before, r.variables);
        EXPECT_EQ(f.marked(), r.after);
    }
}

TEST(insert_snippet, file_variables_come_from_the_buffer_source) {
    editing_fixture f;
    f.buffer->set_source(std::make_unique<fake_source>());
    f.load("|");
    // The buffer has a path here, so the fallback "none" must not appear.
    insert(f, U"$TM_FILENAME $TM_DIRECTORY ${TM_FILEPATH:none}");
    EXPECT_EQ(f.marked(), "main.cpp /home/u/proj /home/u/proj/main.cpp|");
}

TEST(insert_snippet, fields_follow_edits_nest_and_undo_in_one_step) {
    editing_fixture f;
    f.load("x |y");
    insert(f, U"(${1:a}, ${2:b})");
    EXPECT_EQ(f.marked(), "x ([a], b)y");
    EXPECT_EQ(f.last_group(), "Insert Snippet");
    TextBufferSelection& selection = *f.view->selection();
    EXPECT_EQ(selection.snippet_area().size(), 2u) << "every field but the last";

    // The outer brackets in the expected text are literal characters of the snippet; the inner
    // pair marks the selected field.
    insert(f, U"[${1:n}]");
    EXPECT_EQ(f.marked(), "x ([[n]], b)y") << "the new snippet takes the current field's place";
    // The new field and the new snippet's end, then "b" and the outer end, which makes four.
    ASSERT_EQ(selection.fields().fields.size(), 4u);
    EXPECT_EQ(selection.fields().current, 0u);
    // The first step goes to the end of the inner snippet, the second to "b".
    selection.fields().next();
    selection.fields().next();
    selection.select_current_field();
    EXPECT_EQ(f.marked(), "x ([n], [b])y") << "the outer snippet's fields stay after the new ones";

    // One undo for each of the two insertions, although the second also replaced the selected "a".
    f.buffer->undo(f.view.get());
    f.buffer->undo(f.view.get());
    EXPECT_EQ(f.marked(), "x |y");
}

TEST(insert_snippet, mirrors_update_as_the_field_is_typed) {
    editing_fixture f;
    f.load("|");
    insert(f, U"${1:ab} ${1/a/A/}");
    EXPECT_EQ(f.marked(), "[ab] Ab");
    // Typing replaces the selected "ab", and the mirror applies its substitution to the new text,
    // so "xa" shows as "xA".
    f.run(R"(insert {"characters": "xa"})");
    EXPECT_EQ(f.marked(), "xa| xA");
}

} // namespace
