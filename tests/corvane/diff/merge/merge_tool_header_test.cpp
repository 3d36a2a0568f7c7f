// The bar above the merge tool: its status text, Cancel asking for a second click while the merged
// text is unsaved, and Save highlighted once every conflict is resolved.
#include "corvane/diff/merge/merge_tool_header.h"

#include "ui/builders/controls/hazard_button.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/control.h"
#include "ui/widgets/buttons/button_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The status fields are the unsaved flag, the number of conflicts and the number resolved. The
// text counts what remains: {true, 3, 1} gives 3 - 1 = 2, and a remainder of one takes the
// singular. Without conflicts the title stands alone, and an empty title drops the separator too.
TEST(merge_tool_header, the_status_text) {
    const struct {
        std::string title;
        merge_status status;
        std::string text;
    } cases[] = {
        {"a.txt", {false, 0, 0}, "a.txt"},
        {"a.txt", {true, 3, 1}, "a.txt - 2 conflicts remaining"},
        {"a.txt", {true, 3, 3}, "a.txt - all conflicts resolved"},
        {"a.txt", {false, 2, 1}, "a.txt - 1 conflict remaining"},
        {"", {false, 1, 0}, "1 conflict remaining"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(merge_status_text(c.title, c.status), c.text) << c.text;
}

// Visits the root before its children, depth first.
void each_control(control& root, const std::function<void(control&)>& visit) {
    visit(root);
    for (control* child = root.first_child(); child; child = child->next_sibling())
        each_control(*child, visit);
}

struct header_parts {
    int hazard_buttons = 0;
    bool save_highlighted = false;
    bool has_save = false;
};

// The bar lives only as long as this call, so the findings leave as plain values and no control
// pointer escapes.
header_parts parts_of(const merge_status& status) {
    SP<control> bar = create_merge_tool_header_builder(
                          "a.txt", status, nullptr, nullptr, [] {}, false)
                          ->create();
    header_parts parts;
    each_control(*bar, [&](control& c) {
        if (dynamic_cast<hazard_button_control*>(&c))
            ++parts.hazard_buttons;
        auto* button = dynamic_cast<button_control*>(&c);
        // Save is recognised by the command its tip refers to. Buttons without such a command are
        // passed over before the dereference.
        if (button && button->tool_tip_command && *button->tool_tip_command == "save") {
            parts.has_save = true;
            parts.save_highlighted = (button->attributes() & theme_attribute::highlighted) != 0;
        }
    });
    return parts;
}

TEST(merge_tool_header, cancel_asks_twice_while_dirty_and_save_lights_up_when_all_are_resolved) {
    const header_parts clean = parts_of({false, 2, 1});
    EXPECT_EQ(clean.hazard_buttons, 0);
    ASSERT_TRUE(clean.has_save);
    EXPECT_FALSE(clean.save_highlighted);
    const header_parts dirty = parts_of({true, 2, 2});
    EXPECT_EQ(dirty.hazard_buttons, 1);
    EXPECT_TRUE(dirty.save_highlighted);
    // Zero of zero resolved would satisfy a plain comparison of the two counts, so the highlight
    // also needs at least one conflict.
    EXPECT_FALSE(parts_of({true, 0, 0}).save_highlighted) << "nothing to resolve";
}

} // namespace
