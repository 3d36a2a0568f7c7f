// The page context's per-file answers: collapse overrides and their default, full context, size
// limits and the load-anyway request.
#include "../support/frame_fixture.h"
#include "corvane/page_render/frame/browse_page_context.h"

#include <gtest/gtest.h>

namespace {

// Fills a page with per-file settings, builds a context from it and checks that the context's
// answers follow those settings. The same context then sends a load request, which arrives as a
// message in the fixture's posted list. At the end two copies with another collapse default are
// made from it, and the user's own choices have to outlast that default.
TEST(browse_page_context, per_file_answers_come_from_the_page) {
    page_test::frame_fixture f;
    f.page.working_dir = "/repo";
    f.page.file_expansion["k-collapsed"] = true;
    f.page.file_expansion["k-expanded"] = false;
    f.page.full_context_files.insert("k-full");
    f.page.load_anyway_files.insert("k-big");
    const browse_page_context context =
        make_browse_page_context(f.page, f.client, f.changes, f.post(), file_diff_style::side_by_side);
    EXPECT_EQ(context.working_dir, "/repo");
    EXPECT_EQ(context.diff_style, file_diff_style::side_by_side);

    struct collapse_case {
        const char* key;
        bool by_default;
        bool collapsed;
    };
    // A stored choice beats the default in both directions, and a key without one, k-other,
    // returns whatever default is passed in.
    for (const collapse_case& c : std::vector<collapse_case>{{"k-collapsed", false, true},
                                                             {"k-expanded", true, false},
                                                             {"k-other", true, true},
                                                             {"k-other", false, false}})
        EXPECT_EQ(context.is_file_collapsed(c.key, c.by_default), c.collapsed) << c.key << c.by_default;
    EXPECT_TRUE(context.has_full_context("k-full"));
    EXPECT_FALSE(context.has_full_context("k-other"));
    EXPECT_EQ(context.diff_size_limit("k-any", "logo.png"), 1);
    // The same file name gives 3 here and 4 below; only the key's place in load_anyway_files
    // differs.
    EXPECT_EQ(context.diff_size_limit("k-big", "data.bin"), 3);
    EXPECT_EQ(context.diff_size_limit("k-any", "data.bin"), 4);

    context.load_large_diff("k-huge");
    ASSERT_EQ(f.posted.size(), 1u);
    const auto* asked = std::get_if<browse_messages::expand_directory>(&f.posted[0].payload);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->file_key, "k-huge");

    // With more than 400 files every diff the user did not toggle starts collapsed.
    const browse_page_context many = with_collapsed_default(context, 401, 400);
    EXPECT_TRUE(many.is_file_collapsed("k-other", false));
    EXPECT_FALSE(many.is_file_collapsed("k-expanded", false));
    // The limit itself does not count as too many: 400 files keep the passed default, 401 do not.
    const browse_page_context few = with_collapsed_default(context, 400, 400);
    EXPECT_FALSE(few.is_file_collapsed("k-other", false));
}

} // namespace
