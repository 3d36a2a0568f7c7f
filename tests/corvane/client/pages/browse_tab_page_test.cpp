// The browse page as a tab drives it: its subscription comes from the page model and its
// deliveries post through the tab's browse post function.
#include "corvane/client/pages/browse_tab_page.h"

#include "corvane/client/messages/page_posts.h"

#include <gtest/gtest.h>

namespace {

TEST(browse_tab_page_test, subscribes_through_the_page_model_and_posts_deliveries_as_browse_messages) {
    auto model = std::make_unique<browse_page>();
    model->working_dir = "/work/repo";
    model->git_dir = "/work/repo/.git";
    browse_tab_page page(std::move(model));
    EXPECT_EQ(page.message_kind(), repo_client_message_kind::browse);

    std::vector<browse_page_message> posted;
    page_posts posts;
    posts.browse = [&](browse_page_message&& m) { posted.push_back(std::move(m)); };
    repository_subscription s = page.subscriptions(posts);
    EXPECT_EQ(s.location.working_dir, "/work/repo");
    EXPECT_EQ(s.location.git_dir, "/work/repo/.git");

    ASSERT_TRUE(s.on_commit_template);
    s.on_commit_template("Subject");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].kind(), browse_page_kind<browse_messages::commit_template>);
    EXPECT_EQ(std::get<browse_messages::commit_template>(posted[0].payload).text, "Subject");
}

} // namespace
