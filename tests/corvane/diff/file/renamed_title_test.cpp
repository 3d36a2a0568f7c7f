// The renamed file's title: which labels the character diff of the two paths gives.
#include "corvane/diff/file/renamed_title_builder.h"

#include "render/support/text_font_support.h"
#include "ui/widgets/labels/label_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "text|class" for every label, in order; a plain label has no "|".
std::vector<std::string> labels_of(control& line) {
    std::vector<std::string> out;
    for (control* c = line.first_child(); c; c = c->next_sibling()) {
        auto* label = dynamic_cast<label_control*>(c);
        if (!label) {
            out.push_back("?");
            continue;
        }
        out.push_back(label->class_text() ? label->text() + "|" + label->class_text() : label->text());
    }
    return out;
}

TEST(renamed_title, the_changed_characters_of_each_path_get_labels_of_their_own) {
    test_support::use_test_fonts();
    struct rename_case {
        const char* old_path;
        const char* new_path;
        std::vector<std::string> want;
    };
    const std::string arrow = " \u2192 |label_control diff_separator";
    const rename_case cases[] = {
        {"a/b/x.txt",
         "a/c/x.txt",
         {"a/", "b|label_control deleted", "/x.txt", arrow, "a/", "c|label_control inserted", "/x.txt"}},
        {"same.txt", "same.txt", {"same.txt", arrow, "same.txt"}},
        {"old.txt", "", {"old.txt|label_control deleted", arrow}},
        {"a.c", "a.cpp", {"a.c", arrow, "a.c", "pp|label_control inserted"}},
        // Split on characters, never inside one: é and ö share their first byte.
        {"d/\u00e9.txt",
         "d/\u00f6.txt",
         {"d/", "\u00e9|label_control deleted", ".txt", arrow, "d/", "\u00f6|label_control inserted",
          ".txt"}},
        // Bytes that are not UTF-8 cannot be compared by characters: both paths show whole.
        {"bad\xff.txt", "good.txt", {"bad\xff.txt", arrow, "good.txt"}},
    };
    for (const rename_case& c : cases) {
        SCOPED_TRACE(c.old_path);
        renamed_title_builder builder(c.old_path, c.new_path);
        const SP<control> made = builder.create();
        EXPECT_STREQ(made->class_text(), "renamed_file_container");
        EXPECT_EQ(labels_of(*made), c.want);
        EXPECT_TRUE(builder.can_update(made.get()));
    }
}

} // namespace
