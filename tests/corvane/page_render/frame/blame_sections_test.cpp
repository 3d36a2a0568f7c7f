// The page's blame details: the file's header names it at the selected commit with a Close button
// that leaves the blame, and below it nothing while the file's text has not arrived.
#include "../support/frame_fixture.h"
#include "corvane/diff/file/file_diff_header.h"
#include "corvane/page_render/frame/header_body_container.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/scroll/scroll_area_control.h"

#include <gtest/gtest.h>

namespace {

using page_test::find_control;
using page_test::frame_fixture;

TEST(blame_sections, the_header_names_the_file_at_the_commit_and_closes_the_blame) {
    frame_fixture f;
    f.make_history(4);
    f.page.mode = ui_mode::blame;
    f.page.filtered_history.rows = f.page.history.rows;
    f.page.blame = {f.row_id(2), "src/a.c", 3, 0};
    f.select_rows(0, 1);
    f.load_commit(0);
    f.render();
    SCOPED_TRACE(page_test::dump_text(*f.made));
    auto* container = dynamic_cast<header_body_container*>(f.details_content());
    ASSERT_NE(container, nullptr);
    auto* header = dynamic_cast<file_diff_header_control*>(container->header());
    ASSERT_NE(header, nullptr);
    auto* title = find_control<label_control>(*header->title());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "src/a.c at commit " + ostrel::to_hex(f.row_id(0)));
    EXPECT_EQ(find_control<scroll_area_control>(*container->body()), nullptr)
        << "no text of the file yet: no lines below the header";

    auto* close = dynamic_cast<button_control*>(header->right_action());
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(find_control<label_control>(*close)->text(), "Close");
    close->on_click()(0, click_source::mouse);
    ASSERT_EQ(f.posted.size(), 1u);
    EXPECT_EQ(f.posted[0].kind(), browse_page_kind<browse_messages::exit_blame>);
}

} // namespace
