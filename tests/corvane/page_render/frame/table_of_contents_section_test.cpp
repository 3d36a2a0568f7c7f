// The page's choice of table of contents: the working directory's groups under the working
// directory's details key, else the commit's list in its lazy container without that key.
#include "../support/frame_fixture.h"
#include "corvane/page_render/frame/page_keys.h"
#include "corvane/page_render/frame/table_of_contents_section.h"
#include "corvane/views/contents/table_of_contents.h"
#include "ui/builders/lazy/lazy_pixel_container_control.h"

#include <gtest/gtest.h>

namespace {

using page_test::frame_fixture;
using page_test::key_of;

TEST(table_of_contents_section, the_working_directory_and_a_commit_get_their_own_lists) {
    frame_fixture f;
    const browse_page_post post = f.post();
    auto render = [&] {
        const page_render_call call{
            f.page,
            f.client,
            f.changes,
            post,
            make_browse_page_context(f.page, f.client, f.changes, post, file_diff_style::inline_hunks),
            nullptr};
        return render_table_of_contents(call)->create();
    };
    ASSERT_TRUE(working_directory_shown(f.page));
    const SP<control> working = render();
    ASSERT_TRUE(key_of<details_key>(working.get()));
    EXPECT_EQ(*key_of<details_key>(working.get()), details_key{});
    EXPECT_FALSE(
        page_test::find_control<lazy_pixel_container_control<lazy_table_of_contents_key_t>>(*working));

    // Search results show a commit's list, held in its lazy container while nothing is loaded.
    f.page.mode = ui_mode::search;
    ASSERT_FALSE(working_directory_shown(f.page));
    const SP<control> commit_list = render();
    EXPECT_FALSE(key_of<details_key>(commit_list.get()));
    EXPECT_TRUE(
        page_test::find_control<lazy_pixel_container_control<lazy_table_of_contents_key_t>>(*commit_list));
}

} // namespace
