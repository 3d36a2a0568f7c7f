// Tool-tip trees: one label per non-empty line in a column, one line in a themed container, nothing
// for an empty text; every part carries the asking control's theme and the tool-tip classes.
#include "ui/widgets/labels/make_tool_tip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/containers/themed_container_control.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/support/widget_test_support.h"

namespace {

// Builds tool tips from text and inspects the resulting control tree. Text containing a line break
// becomes a column and text without one a themed container, with labels as direct children in both
// cases. This helper walks the children in order, checks that each one really is a label with the
// tool-tip class name, and returns their texts for comparison. The class name is what a theme
// matches, while the class record tells the actual type.
std::vector<std::string> label_texts(control& tip) {
    std::vector<std::string> texts;
    for (control* c = tip.first_child(); c; c = c->next_sibling()) {
        EXPECT_EQ(&c->get_class_record(), &label_control::class_record());
        EXPECT_STREQ(c->class_name(), "tool_tip_label_control");
        texts.push_back(static_cast<label_control*>(c)->text());
    }
    return texts;
}

TEST(make_tool_tip, several_lines_give_a_column_with_a_label_per_non_empty_line) {
    const SP<fake_theme> theme(new fake_theme);
    struct row {
        const char* text;
        std::vector<std::string> lines;
    } rows[] = {
        {"a\n\nb", {"a", "b"}},
        {"first\nsecond\n", {"first", "second"}},
        {"\nonly", {"only"}},
    };
    for (const row& r : rows) {
        const SP<control> tip = make_tool_tip(theme.get(), r.text);
        ASSERT_NE(tip, nullptr) << r.text;
        // The line break decides the kind of container, not the number of labels: "\nonly" has a
        // single label and still gets a column.
        EXPECT_EQ(&tip->get_class_record(), &linear_container_control::class_record()) << r.text;
        EXPECT_STREQ(tip->class_name(), "tool_tip_control");
        EXPECT_EQ(tip->theme(), theme.get());
        EXPECT_EQ(static_cast<linear_container_control&>(*tip).orientation(),
                  linear_container_control::column);
        EXPECT_EQ(label_texts(*tip), r.lines) << r.text;
        // The theme is checked on each label as well as on the root, because the tip is built
        // apart from the tree of the control that asked for it.
        for (control* c = tip->first_child(); c; c = c->next_sibling())
            EXPECT_EQ(c->theme(), theme.get());
    }
}

TEST(make_tool_tip, one_line_gives_a_themed_container_and_an_empty_text_none) {
    const SP<fake_theme> theme(new fake_theme);
    const SP<control> tip = make_tool_tip(theme.get(), "Fetch from all remotes");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(&tip->get_class_record(), &themed_container_control::class_record());
    EXPECT_STREQ(tip->class_name(), "tool_tip_control");
    EXPECT_EQ(tip->theme(), theme.get());
    EXPECT_EQ(label_texts(*tip), std::vector<std::string>{"Fetch from all remotes"});
    // The result is null and not an empty container, so a caller has to test it before using the
    // tip.
    EXPECT_EQ(make_tool_tip(theme.get(), ""), nullptr);
}

} // namespace
