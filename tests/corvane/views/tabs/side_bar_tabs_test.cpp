// The side bar's columns: the tab strip's marks, separators and filter buttons, what clicking a tab
// posts, and a body whose tabs keep their controls, scroll and updates while another is shown.
#include "corvane/views/tabs/side_bar_tabs.h"

#include "corvane/views/tabs/tab_body.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/control.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/scroll/scroll_area_control.h"

#include "corvane/views/support/control_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using views_test::controls_of;
using views_test::find_control;

// Searches depth first and tests a control before its children, so the outermost match wins and c
// itself can be the result. Controls with a null class text are passed over, and nullptr means
// nothing in the subtree matched.
control* first_of_class(control& c, const std::string& name) {
    if (c.class_text() && name == c.class_text())
        return &c;
    for (control* child = c.first_child(); child; child = child->next_sibling())
        if (control* found = first_of_class(*child, name))
            return found;
    return nullptr;
}

// A tall list of labels in a scroll area, each naming the render it came from.
std::unique_ptr<control_builder> body_of(side_bar_tab_kind mode, int render) {
    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    // Each label carries the mode's number and the render, so locations built with render 2 reads
    // "0 render 2". That lets a test tell which update last reached a tab.
    for (int i = 0; i < 40; ++i)
        column->add(std::make_unique<label_builder>(std::to_string(static_cast<int>(mode)) + " render " +
                                                    std::to_string(render)));
    return std::make_unique<scroll_area_builder>(std::move(column));
}

class side_bar_tabs_test : public ::testing::Test {
protected:
    // Returns a builder, not a control: a test calls create() on it for a new column, or update()
    // to bring an existing one to a new state. The body lambda takes render by value because the
    // builder may call it after this function has returned.
    std::unique_ptr<control_builder> column(const std::vector<side_bar_tab_kind>& modes,
                                            side_bar_tabs_state state, int render = 0) {
        return render_side_bar_with_tabs(
            modes, commands, "side_bar_column", state,
            [render](side_bar_tab_kind mode) { return body_of(mode, render); }, post);
    }

    // Per tab "caption flags class filter": S selected, L left of it, R right of it; "+f" a filter
    // button, "+F" one shown active.
    std::vector<std::string> tabs_of(control& made) {
        std::vector<std::string> out;
        control* strip = first_of_class(made, "side_bar_tabs");
        EXPECT_TRUE(strip);
        for (control* child = strip->first_child(); child; child = child->next_sibling()) {
            auto* tab = dynamic_cast<button_control*>(child);
            if (!tab)
                continue;
            // The first label found inside the tab is its caption.
            std::string line = find_control<label_control>(*tab)->text();
            const uint64_t a = tab->attributes();
            // This space is added even when no flag follows, and the class part brings its own, so
            // an unmarked tab reads "Locations  (tab)" with two spaces.
            line += " ";
            line += (a & theme_attribute::selected) ? "S" : "";
            line += (a & theme_attribute::left_of_selected) ? "L" : "";
            line += (a & theme_attribute::right_of_selected) ? "R" : "";
            line += std::string(" (") + tab->class_text() + ")";
            // The search counts the tab itself as the first button, so a filter button exists only
            // when there are at least two, and it sits at index 1.
            const std::vector<button_control*> inner = controls_of<button_control>(*tab);
            if (inner.size() > 1)
                line += (inner[1]->attributes() & theme_attribute::selected) ? " +F" : " +f";
            out.push_back(line);
        }
        return out;
    }

    std::string separators_of(control& made) {
        std::string out;
        control* strip = first_of_class(made, "side_bar_tabs");
        // Adds one character for each strip child that holds a separator: '|' when it is visible,
        // '.' when it is there but hidden. Three tabs therefore give two characters, and a single
        // tab gives an empty string.
        for (control* child = strip->first_child(); child; child = child->next_sibling())
            if (control* icon = first_of_class(*child, "tab_separator"))
                out += icon->visible() ? '|' : '.';
        return out;
    }

    // Matched to tabs by position in the column, not by mode.
    std::vector<std::string> commands = {R"(select_sidebar_tab {"tab": 0})",
                                         R"(select_sidebar_tab {"tab": 1})",
                                         R"(select_sidebar_tab {"tab": 2})"};
    std::vector<browse_page_message> posted;
    // Only records the messages. A click therefore leaves the column's selection as it was, and
    // one strip can be clicked through tab by tab.
    browse_page_post post = [this](browse_page_message&& m) { posted.push_back(std::move(m)); };
};

// The captions differ from the mode names: history is shown as "Commits" and table_of_contents as
// "Files".
const std::vector<side_bar_tab_kind> all_modes = {side_bar_tab_kind::locations, side_bar_tab_kind::history,
                                                  side_bar_tab_kind::table_of_contents};

TEST_F(side_bar_tabs_test, strip_marks_separators_and_filter_buttons) {
    const struct {
        std::vector<side_bar_tab_kind> modes;
        // The last flag is the Files filter: true gives "+F" in the second case, while in the
        // fourth the other flag is true and Files still shows "+f". Commits has no filter button
        // even with both flags set.
        side_bar_tabs_state state;
        std::vector<std::string> tabs;
        // A separator is visible only between two tabs that are both unselected. With Files
        // selected, the one between Locations and Commits shows and the one beside Files is
        // hidden, giving "|.".
        std::string separators;
    } cases[] = {
        {all_modes,
         {side_bar_tab_kind::history, true, true},
         {"Locations L (tab)", "Commits S (tab)", "Files R (tab end)"},
         ".."},
        {all_modes,
         {side_bar_tab_kind::table_of_contents, false, true},
         {"Locations  (tab)", "Commits L (tab)", "Files S (tab end) +F"},
         "|."},
        {all_modes,
         {side_bar_tab_kind::locations, false, false},
         {"Locations S (tab) +f", "Commits R (tab)", "Files  (tab end)"},
         ".|"},
        // A mode the column lacks selects its first tab.
        {{side_bar_tab_kind::table_of_contents, side_bar_tab_kind::locations},
         {side_bar_tab_kind::history, true, false},
         {"Files S (tab) +f", "Locations R (tab end)"},
         "."},
        {{side_bar_tab_kind::history},
         {side_bar_tab_kind::history, false, false},
         {"Commits S (tab end)"},
         ""},
    };
    for (const auto& c : cases) {
        const SP<control> made = column(c.modes, c.state)->create();
        EXPECT_EQ(tabs_of(*made), c.tabs);
        EXPECT_EQ(separators_of(*made), c.separators);
        // The class name handed to the builder ends up on the column's root control.
        EXPECT_STREQ(made->class_text(), "side_bar_column");
    }
}

TEST_F(side_bar_tabs_test, clicking_a_tab_selects_its_mode) {
    const SP<control> made = column(all_modes, {side_bar_tab_kind::history, false, false})->create();
    control* strip = first_of_class(*made, "side_bar_tabs");
    std::vector<size_t> kinds;
    for (control* child = strip->first_child(); child; child = child->next_sibling())
        if (auto* tab = dynamic_cast<button_control*>(child)) {
            // Cleared before each click so that the size check counts this click's messages alone.
            posted.clear();
            tab->click();
            ASSERT_EQ(posted.size(), 1u);
            kinds.push_back(posted[0].payload.index());
            // The kind was pushed just above, so size() - 1 is this tab's position: the first tab
            // expects commands[0].
            EXPECT_EQ(tab->tool_tip_command, std::optional<std::string>(commands[kinds.size() - 1]));
        }
    // These are positions of alternatives in the message's payload variant, in tab order. Adding
    // or moving an alternative ahead of them shifts the numbers, here and in the filter check
    // below.
    EXPECT_EQ(kinds, (std::vector<size_t>{38, 36, 37}));

    // A column of one tab has nothing to switch to.
    const SP<control> single =
        column({side_bar_tab_kind::table_of_contents}, {side_bar_tab_kind::table_of_contents, false, false})
            ->create();
    posted.clear();
    auto* tab = dynamic_cast<button_control*>(first_of_class(*single, "side_bar_tabs")->first_child());
    ASSERT_TRUE(tab);
    tab->click();
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(tab->tool_tip_command, std::nullopt);

    // The Files tab's filter button toggles that filter.
    const SP<control> files =
        column(all_modes, {side_bar_tab_kind::table_of_contents, false, false})->create();
    control* strip_files = first_of_class(*files, "side_bar_tabs");
    // Files is the last entry of all_modes, so its tab is the strip's last child.
    control* last = strip_files->last_child();
    const std::vector<button_control*> inner = controls_of<button_control>(*last);
    ASSERT_EQ(inner.size(), 2u);
    posted.clear();
    inner[1]->click();
    // Exactly one message shows that the click on the inner button did not also post the tab's own
    // selection.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].payload.index(), 67u);
}

TEST_F(side_bar_tabs_test, switching_away_and_back_keeps_the_tab_and_its_scroll) {
    const SP<control> made = column(all_modes, {side_bar_tab_kind::locations, false, false}, 1)->create();
    auto* body = find_control<tab_body_control>(*made);
    ASSERT_TRUE(body);
    // attached() is the index of the shown tab. The body holds controls for the other tabs too,
    // but only the shown one has the body as its parent.
    ASSERT_EQ(body->attached(), 0);
    control* locations = body->tab(0);
    control* commits = body->tab(1);
    ASSERT_TRUE(locations && commits);
    EXPECT_EQ(locations->parent(), body);
    EXPECT_EQ(commits->parent(), nullptr);
    auto* area = dynamic_cast<scroll_area_control*>(locations);
    ASSERT_TRUE(area);
    area->scroll_to({0, 120}, false, false);
    // Read back instead of assuming 120, so the later check compares with the position the area
    // really took.
    const vec2 scrolled = area->scroll_offset(false);

    // A fresh builder updates the same column, as a new render would. The raw pointers taken above
    // stay usable because the body keeps its tab controls across the switch.
    column(all_modes, {side_bar_tab_kind::history, false, false}, 2)->update(*made);
    EXPECT_EQ(body->attached(), 1);
    EXPECT_EQ(body->tab(1), commits);
    EXPECT_EQ(commits->parent(), body);
    EXPECT_EQ(locations->parent(), nullptr);
    // The detached tab was brought up to date all the same.
    EXPECT_EQ(find_control<label_control>(*locations)->text(), "0 render 2");

    column(all_modes, {side_bar_tab_kind::locations, false, false}, 3)->update(*made);
    EXPECT_EQ(body->attached(), 0);
    EXPECT_EQ(body->tab(0), locations);
    EXPECT_EQ(locations->parent(), body);
    // The offset survives both the detachment and two updates, because the scroll area is the same
    // control throughout.
    EXPECT_EQ(area->scroll_offset(false).y, scrolled.y);
    EXPECT_EQ(find_control<label_control>(*locations)->text(), "0 render 3");
}

// Checks when a body can be updated in place: the number of tabs must match, while a single tab
// that no longer fits is replaced on its own.
TEST_F(side_bar_tabs_test, a_body_of_another_shape_is_made_anew) {
    tab_body_builder two;
    two.add_child(std::make_unique<label_builder>("a"));
    two.add_child(std::make_unique<label_builder>("b"));
    const SP<control> made = two.create();
    tab_body_builder three;
    for (const char* text : {"a", "b", "c"})
        three.add_child(std::make_unique<label_builder>(text));
    EXPECT_TRUE(two.can_update(made.get()));
    EXPECT_FALSE(three.can_update(made.get()));
    // A slot whose builder can no longer update its control gets a new one, attached in its place.
    tab_body_builder replaced;
    replaced.add_child(std::make_unique<linear_container_builder>(linear_container_control::row));
    replaced.add_child(std::make_unique<label_builder>("b"));
    // Kept only for comparing addresses; it must not be dereferenced after the update, which
    // replaces that control.
    control* before = static_cast<tab_body_control&>(*made).tab(0);
    replaced.update(*made);
    auto& body = static_cast<tab_body_control&>(*made);
    EXPECT_NE(body.tab(0), before);
    // Slot 0 was the attached tab, so its replacement must be attached as well, and as the body's
    // first child.
    EXPECT_EQ(body.tab(0)->parent(), made.get());
    EXPECT_EQ(made->first_child(), body.tab(0));
}

} // namespace
