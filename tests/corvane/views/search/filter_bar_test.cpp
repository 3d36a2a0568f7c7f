// The filter controls: the toggle's selected mark, the filter bar's field, placeholder, edits and
// close button as page messages, and the close button beside a selected file row.
#include "corvane/views/search/filter_bar.h"
#include "text/buffer/buffer/text_buffer.h"

#include "corvane/views/repo_view_context.h"
#include "render/support/text_font_support.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/widgets/buttons/button_control.h"

#include "corvane/views/support/control_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace resources_test {
namespace {

using views_test::controls_of;

void click(button_control& button) {
    ASSERT_TRUE(button.on_click());
    button.on_click()(0, click_source{});
}

class filter_bar_test : public resource_fixture {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
    void SetUp() override { mount({{"Packages/", dir / "p", {}}}); }
    settings_loader settings_files{loader, nullptr};
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
    std::vector<browse_page_message> posted;
    browse_page_post post = [this](browse_page_message&& m) { posted.push_back(std::move(m)); };
};

TEST_F(filter_bar_test, the_filter_button_is_selected_exactly_while_the_filter_shows) {
    int clicks = 0;
    const SP<control> button = render_filter_button(
                                   true, [&] { ++clicks; }, "toggle_files_filter")
                                   ->create();
    EXPECT_STREQ(button->class_name(), "button_control icon_button filter_button");
    EXPECT_TRUE(button->attributes() & theme_attribute::selected);
    button->add_attributes(theme_attribute::hover, false);
    auto hidden = render_filter_button(
        false, [&] { ++clicks; }, "toggle_files_filter");
    ASSERT_TRUE(hidden->can_update(button.get()));
    hidden->update(*button);
    EXPECT_FALSE(button->attributes() & theme_attribute::selected);
    EXPECT_TRUE(button->attributes() & theme_attribute::hover) << "other marks are left alone";
    auto& as_button = static_cast<button_control&>(*button);
    EXPECT_EQ(as_button.tool_tip, "Filter");
    click(as_button);
    EXPECT_EQ(clicks, 1);
}

TEST_F(filter_bar_test, the_filter_bar_posts_each_edit_and_its_close) {
    const SP<control> bar =
        render_filter_bar("main", repo_view_context{nullptr, &environment, nullptr}, post)->create();
    EXPECT_STREQ(bar->class_name(), "filter_input_container");
    ASSERT_NE(bar->first_child(), nullptr);
    EXPECT_STREQ(bar->first_child()->class_name(), "search_text_control");
    const std::vector<skyline_text_control*> fields = controls_of<skyline_text_control>(*bar);
    ASSERT_EQ(fields.size(), 1u);
    skyline_text_control& field = *fields[0];
    EXPECT_STREQ(field.class_name(), "skyline_text_control filter_input table_of_contents_filter");
    EXPECT_EQ(field.text(), "main");
    EXPECT_EQ(field.placeholder(), U"e.g., main.c");

    // Two edits, two messages, each with the whole text.
    field.view().buffer().insertCharacters(4, u32_range(std::u32string(U".")), true, true);
    field.view().buffer().insertCharacters(5, u32_range(std::u32string(U"c")), true, true);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(std::get<browse_messages::set_files_filter>(posted[0].payload).text, "main.");
    EXPECT_EQ(std::get<browse_messages::set_files_filter>(posted[1].payload).text, "main.c");
    posted.clear();

    const std::vector<button_control*> buttons = controls_of<button_control>(*bar);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_STREQ(buttons[0]->class_name(), "button_control icon_button close_filter");
    EXPECT_EQ(buttons[0]->tool_tip, "Close");
    click(*buttons[0]);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].kind(), browse_page_kind<browse_messages::toggle_files_filter>);
}

TEST_F(filter_bar_test, the_close_button_beside_a_row_clears_the_selected_file) {
    const SP<control> row = wrap_with_close_button(post, std::make_unique<label_builder>("a.c"))->create();
    const std::vector<button_control*> buttons = controls_of<button_control>(*row);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_STREQ(buttons[0]->class_name(), "close_button_control");
    click(*buttons[0]);
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_EQ(posted[0].kind(), browse_page_kind<browse_messages::set_details_view>);
    EXPECT_EQ(std::get<browse_messages::set_details_view>(posted[0].payload).target,
              (file_selection_target{section_none, -1}));
}

} // namespace
} // namespace resources_test
