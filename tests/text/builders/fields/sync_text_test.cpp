// A text field's buffer brought to a page's text by line diff: one undo group, carets on unchanged
// lines kept, read-only buffers changed too, and random texts always ending equal.
#include "text/buffer/support/buffer_fixture.h"
#include "text/builders/fields/sync_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::string utf8(const std::u32string& text) {
    return utf32_to_utf8(u32_range(text));
}

TEST(sync_text, replaces_changed_lines_in_one_group_and_keeps_carets) {
    buffer_fixture f(U"one\ntwo\nthree\nfour\nfive");
    f.buffer->clear_undo();
    SP<TextBufferSelection> selection = f.buffer->add_selection();
    // A caret inside "four" (line 4), which the new text keeps.
    selection->regions().regions = {{16, 16, -1.0}};
    f.buffer->read_only = true;
    sync_buffer_text(*f.buffer, "one\n2a\n2b\nthree\nfour\n");
    EXPECT_EQ(utf8(f.text()), "one\n2a\n2b\nthree\nfour\n");
    EXPECT_TRUE(f.buffer->read_only) << "the flag comes back";
    EXPECT_EQ(f.buffer->undo_history().size(), 1u) << "one undoable edit";
    EXPECT_EQ(selection->regions().regions[0].b, 18) << "still before 'four'";
    f.buffer->read_only = false;
    f.buffer->undo(nullptr);
    EXPECT_EQ(utf8(f.text()), "one\ntwo\nthree\nfour\nfive");
}

TEST(sync_text, random_texts_end_equal) {
    std::mt19937 random(77);
    const char* words[] = {"a", "b", "c", "", "ünï", "long line"};
    auto make_text = [&] {
        std::string text;
        const int lines = int(random() % 8);
        for (int i = 0; i < lines; ++i) {
            text += words[random() % 6];
            if (i + 1 < lines || random() % 2)
                text += '\n';
        }
        return text;
    };
    for (int round = 0; round < 300; ++round) {
        const std::string before = make_text();
        const std::string after = make_text();
        buffer_fixture f(utf8_to_utf32(substring(before)));
        sync_buffer_text(*f.buffer, substring(after));
        ASSERT_EQ(utf8(f.text()), after) << "from \"" << before << "\"";
    }
}

} // namespace
