// The file header row: where its children go, what its disclosure button does and how an update
// reconciles its children.
#include "corvane/diff/file/file_diff_header.h"

#include "render/support/text_font_support.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/controls/support/sized_control.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/label_control.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The test fonts are set once, before the first test of the suite, because titles and buttons are
// measured with text.
class file_diff_header : public testing::Test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

// The left and right edge of a child in the row.
struct span {
    double x0 = 0;
    double x1 = 0;
    bool operator==(const span&) const = default;
};

// Lets a failed comparison print the two edges instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const span& s) {
    return out << "[" << s.x0 << ", " << s.x1 << "]";
}

// A missing child gives [-1, -1], so the table can state absence in the same way as a place.
span span_of(control* c) {
    return c ? span{c->bounds().x0, c->bounds().x1} : span{-1, -1};
}

// Widths of the six children (0: the child is missing) and the spans they get in a row 500 wide
// with the default spacing 4.
struct layout_case {
    const char* name;
    double button, first, second, right, second_right, title;
    // The wanted spans name the title second, while the widths above name it last; a new case has
    // to follow both orders.
    span want_button, want_title, want_first, want_second, want_right, want_second_right;
};

TEST_F(file_diff_header, children_take_their_places_in_the_row) {
    // In the first case the title starts at 10 + 4 = 14. The actions are placed from the right:
    // 500 - 40 = 460, then 460 - 4 - 50 = 406. The title's box ends at 406 - 4 - (30 + 4) - (20 +
    // 4) = 344. The annotations follow the title's own width, not its box: 14 + 100 + 8 = 122,
    // then 142 + 4 = 146.
    const layout_case cases[] = {
        {"everything",
         10,
         20,
         30,
         40,
         50,
         100,
         {0, 10},
         {14, 344},
         {122, 142},
         {146, 176},
         {460, 500},
         {406, 456}},
        {"title and one action",
         10,
         0,
         0,
         40,
         0,
         100,
         {0, 10},
         {14, 456},
         {-1, -1},
         {-1, -1},
         {460, 500},
         {-1, -1}},
        {"no button", 0, 0, 0, 40, 0, 100, {-1, -1}, {4, 456}, {-1, -1}, {-1, -1}, {460, 500}, {-1, -1}},
        // The title is cut to the room the others leave; the annotation after it stops at the actions.
        {"long title", 10, 20, 0, 40, 0, 900, {0, 10}, {14, 432}, {440, 456}, {-1, -1}, {460, 500}, {-1, -1}},
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.name);
        SP<file_diff_header_control> header(new file_diff_header_control);
        // A width of 0 gives a null pointer, and the setter is then called with null. The returned
        // SP is a temporary that ends with its statement, so the header has to hold the child
        // itself for the later reads.
        auto child = [](double w, double h) { return w > 0 ? sized({0, 0}, {w, h}) : SP<sized_control>(); };
        header->set_disclosure_button(child(c.button, 10).get());
        header->set_first_annotation(child(c.first, 12).get());
        header->set_second_annotation(child(c.second, 12).get());
        header->set_right_action(child(c.right, 24).get());
        header->set_second_right_action(child(c.second_right, 24).get());
        header->set_title(child(c.title, 17).get());
        // Every case has the right action, 24 high, which is taller than the button, the
        // annotations and the title, so the row's height is the same in all of them.
        const double height = header->measure({500, 100}).preferred.y;
        EXPECT_EQ(height, 24) << "the tallest child";
        header->set_bounds({0, 0, 500, height});
        header->on_layout();
        EXPECT_EQ(span_of(header->disclosure_button()), c.want_button);
        EXPECT_EQ(span_of(header->title()), c.want_title);
        EXPECT_EQ(span_of(header->first_annotation()), c.want_first);
        EXPECT_EQ(span_of(header->second_annotation()), c.want_second);
        EXPECT_EQ(span_of(header->right_action()), c.want_right);
        EXPECT_EQ(span_of(header->second_right_action()), c.want_second_right);
        // Centred on whole pixels, halves towards the top: (24 - 17) / 2 = 3.5 gives 3.
        EXPECT_EQ(header->title()->bounds().y0, 3);
        // 3 plus the title's own height of 17: centring moves the title without stretching it.
        EXPECT_EQ(header->title()->bounds().y1, 20);
        // (24 - 10) / 2 = 7 for the button. Without a button the expression yields 7 itself, so
        // the check passes for that case.
        EXPECT_EQ(header->disclosure_button() ? header->disclosure_button()->bounds().y0 : 7, 7);
    }
}

TEST_F(file_diff_header, an_empty_row_is_not_high_and_the_margin_counts_only_with_children) {
    SP<file_diff_header_control> header(new file_diff_header_control);
    EXPECT_EQ(header->measure({300, 100}).preferred.y, 0);
    // The title is 50 wide and 0 high: a child without height adds none to the row, and the width
    // reported below is the offered 300, not the 50.
    header->set_title(sized({0, 0}, {50, 0}).get());
    EXPECT_EQ(header->measure({300, 100}).preferred.y, 0);
    EXPECT_EQ(header->measure({300, 100}).preferred.x, 300) << "the header fills its width";
}

TEST_F(file_diff_header, a_hidden_disclosure_button_keeps_the_title_where_a_collapsible_header_has_it) {
    file_diff_header_builder collapsible(
        "src/main.cpp", [](bool) {}, "file_diff_header collapsible");
    // The null toggle is what makes this header a fixed one.
    file_diff_header_builder fixed("src/main.cpp", nullptr, "file_diff_header");
    const SP<control> a = collapsible.create();
    const SP<control> b = fixed.create();
    for (const SP<control>& c : {a, b}) {
        // Both headers get the same width and their own measured height, so their titles can be
        // compared after the layout.
        c->set_bounds({0, 0, 400, c->measure({400, 100}).preferred.y});
        c->on_layout();
    }
    auto& shown = static_cast<file_diff_header_control&>(*a);
    auto& hidden = static_cast<file_diff_header_control&>(*b);
    EXPECT_TRUE(shown.disclosure_button()->visible());
    // The button still exists as a child and is merely invisible, which is how its room stays
    // reserved.
    EXPECT_FALSE(hidden.disclosure_button()->visible());
    // Rules out that the equality below holds just because both titles start at 0.
    EXPECT_GT(shown.title()->bounds().x0, 0);
    EXPECT_EQ(hidden.title()->bounds().x0, shown.title()->bounds().x0);
    EXPECT_EQ(a->layer(), -1) << "drawn over the body it is pinned above";
}

TEST_F(file_diff_header, the_disclosure_button_asks_to_collapse_and_names_its_command_unless_closing) {
    // The optional keeps "not asked" apart from "asked with false", which a plain bool could not.
    std::optional<bool> asked;
    file_diff_header_builder builder(
        "a.txt", [&](bool flag) { asked = flag; }, "file_diff_header collapsible");
    const SP<control> made = builder.create();
    auto& header = static_cast<file_diff_header_control&>(*made);
    auto* button = dynamic_cast<button_control*>(header.disclosure_button());
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->class_text(), "disclosure_button_control");
    // The handler is checked first, because calling an empty one would end the test run instead of
    // failing the test.
    ASSERT_TRUE(button->on_click());
    button->on_click()(0, click_source{});
    EXPECT_EQ(asked, std::optional<bool>(false)) << "a click never force-expands";
    EXPECT_EQ(button->tool_tip_command, std::optional<std::string>("toggle_collapsed"));

    // With no toggle and the closing class the button is still made, but its tip names no command.
    file_diff_header_builder closing("a.txt", nullptr, "file_diff_header close");
    const SP<control> other = closing.create();
    auto* plain =
        dynamic_cast<button_control*>(static_cast<file_diff_header_control&>(*other).disclosure_button());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->tool_tip_command, std::nullopt);
}

TEST_F(file_diff_header, an_update_keeps_the_children_it_can_and_drops_the_missing_ones) {
    file_diff_header_builder first("a.txt", nullptr, "file_diff_header");
    first.right_action = std::make_unique<button_builder>("Close", std::function<void()>([] {}));
    first.first_annotation = std::make_unique<button_builder>("M", std::function<void()>([] {}));
    const SP<control> made = first.create();
    auto& header = static_cast<file_diff_header_control&>(*made);
    // The addresses are kept to tell a child that was updated in place from one that was made anew
    // with the same content.
    control* const title = header.title();
    control* const action = header.right_action();

    // This builder has no first annotation, so the update has to remove the one the header already
    // holds.
    file_diff_header_builder second("b.txt", nullptr, "file_diff_header close");
    second.right_action = std::make_unique<button_builder>("Close", std::function<void()>([] {}));
    ASSERT_TRUE(second.can_update(&header));
    second.update(header);
    EXPECT_EQ(header.title(), title);
    EXPECT_EQ(header.right_action(), action);
    EXPECT_EQ(header.first_annotation(), nullptr);
    EXPECT_EQ(static_cast<label_control*>(header.title())->text(), "b.txt");
    EXPECT_STREQ(header.class_text(), "file_diff_header close");
    // Walking the sibling list shows that the dropped annotation has left the tree, not merely
    // that its accessor returns null. The disclosure button counts although the header has no
    // toggle.
    int children = 0;
    for (control* c = header.first_child(); c; c = c->next_sibling())
        ++children;
    EXPECT_EQ(children, 3) << "button, title, action";
}

} // namespace
