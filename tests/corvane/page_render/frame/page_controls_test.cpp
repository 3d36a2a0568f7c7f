// The targets of the page's control effects, looked up in the page as it renders with the tab's
// text services: each names a control the render makes, of the kind its effect needs (a text field
// to select in, a button to press).
#include "../support/frame_fixture.h"
#include "corvane/client/effects/control_selector_match.h"
#include "corvane/page_render/frame/page_controls.h"
#include "render/support/text_font_support.h"
#include "render/text/font_factory.h"
#include "text/view/environment/text_control_environment.h"
#include "text/view/render/token_renderer_factory.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace resources_test {
namespace {

class page_controls : public resource_fixture {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
    void SetUp() override {
        mount({{"Packages/", dir / "p", {}}});
        environment.views.fonts = environment.font_factory.get();
        environment.views.layouts = &layouts;
        f.client.text_environment = &environment;
    }

    settings_loader settings_files{loader, nullptr};
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
    token_renderer_factory layouts;
    page_test::frame_fixture f;
};

TEST_F(page_controls, every_target_names_a_control_of_the_rendered_page) {
    f.page.working_dir = "/work/repo";
    // Locations, history and files each in a column of their own, both filters shown, and with
    // nothing selected the commit dialog in the details.
    f.page.locations_as_column = true;
    f.page.commit_graph_as_column = true;
    f.page.refs_filter_visible = true;
    f.page.table_of_contents.filter_visible = true;
    f.make_history(3);
    main_container_control& root = f.render();
    SCOPED_TRACE(page_test::dump_text(root));

    const struct {
        page_control target;
        const char* control_class; // the control's class record
    } rows[] = {
        {page_control::commit_table, "table_control"},
        {page_control::commit_message_container, "commit_message_container_control"},
        {page_control::details_panel, "themed_container_control"},
        {page_control::location_bar_tree, "flat_tree_control"},
        {page_control::table_of_contents, "flat_tree_control"},
        {page_control::table_of_contents_filter, "skyline_text_control"},
        {page_control::locations_filter, "skyline_text_control"},
        {page_control::recent_commit_messages_button, "button_control"},
    };
    for (const auto& row : rows) {
        const std::optional<control_selector> selector = page_control_selector(row.target);
        ASSERT_TRUE(selector) << int(row.target);
        control* found = find_first_match(root, *selector);
        ASSERT_NE(found, nullptr) << selector->class_words;
        EXPECT_EQ(found->get_class_record().name(), row.control_class) << selector->class_words;
    }
}

} // namespace
} // namespace resources_test
