// Ref badges measured in a fixed-advance font: grouping remotes under their local branch and
// condensing them, remote-only and detached-HEAD badges, the tag count, the colour column and the
// empty line.
#include "corvane/views/history/commit_annotations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/builders/containers/sizing_containers.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/support/widget_test_support.h"

namespace {

// Every badge text in DejaVu Sans Mono, so widths grow by one advance per character.
SP<fake_theme> badge_theme() {
    // The classes named below get the same face and size, so differences in badge width come from
    // the text and the badge's form, not from the font.
    SP<fake_theme> theme(new fake_theme);
    for (const char* c :
         {"commit_annotation", "tag_annotation", "condensed_branch_annotation", "stash_annotation"})
        theme->add(c).set("font.face", value("DejaVu Sans Mono")).set("font.size", value(10));
    return theme;
}

// "class:text" of a badge; a box shows the texts of its row's labels; a group its two badges.
std::string describe(control& c) {
    // A label returns at once with its own text. Other controls are searched for labels, whose
    // texts are joined with commas in visiting order, so a condensed group reads "main,+2".
    std::string out = c.class_name();
    if (auto* label = dynamic_cast<label_control*>(&c))
        return out + ":" + label->text();
    std::string inner;
    for_each_post_order(&c, [&](control* d) {
        if (auto* l = dynamic_cast<label_control*>(d))
            inner += (inner.empty() ? "" : ",") + l->text();
    });
    return out + ":" + inner;
}

// The theme is handed to the control as a raw pointer, so it is kept here beside it. Members are
// destroyed in reverse order, so theme must stay declared before control to outlive it.
struct laid_out {
    SP<fake_theme> theme = badge_theme();
    SP<commit_annotations_control> control;
    std::vector<std::string> badges;
};

// A width of 0 lays the row out at its preferred width; a positive one is an upper limit. With 300
// offered and 0 preferred, the row becomes 0 wide.
laid_out lay_out(commit_annotations_builder& builder, double width) {
    laid_out out;
    SP<control> made = builder.create();
    out.control = SP<commit_annotations_control>(static_cast<commit_annotations_control*>(made.get()));
    // The theme has to be set before measuring, because the badge widths depend on its font.
    out.control->set_theme(out.theme.get());
    const measure_result m = out.control->measure({width, 20});
    out.control->set_bounds({0, 0, width > 0 ? std::min(width, m.preferred.x) : m.preferred.x, 20});
    // The badges are read only after measure, set_bounds and update_layout have run in this order,
    // since which form a badge takes depends on the width given.
    out.control->update_layout();
    for (const SP<control>& b : out.control->badges())
        out.badges.push_back(describe(*b));
    return out;
}

class commit_annotations_test : public widget_font_test {};

TEST_F(commit_annotations_test, remotes_group_under_their_branch_and_condense_to_a_count) {
    commit_annotations_builder builder({{"main", true}}, {"upstream/main", "origin/main"}, {}, false, 0);
    const laid_out wide = lay_out(builder, 0);
    // The remotes go in as upstream, origin and come out in name order, behind the local branch
    // they belong to.
    EXPECT_EQ(wide.badges, (std::vector<std::string>{"commit_annotation branch head:main",
                                                     "commit_annotation remote:origin/main",
                                                     "commit_annotation remote:upstream/main"}));
    // The widths are taken from the entry itself, so the narrow layout below needs no pixel
    // numbers tied to the font.
    const commit_annotations_control::entry& e = wide.control->entries().at(0);
    ASSERT_GT(e.full_width, e.condensed_width);

    // Room for the condensed form only.
    const laid_out narrow = lay_out(builder, e.condensed_width + 6);
    // Two remotes give "+2". The check is an ASSERT because the next line indexes the first badge.
    ASSERT_EQ(narrow.badges, (std::vector<std::string>{"commit_annotation_container:main,+2"}));
    control* group = narrow.control->badges()[0].get();
    themed_container_with_border_control* count = nullptr;
    // The walk keeps the last bordered container it meets; the class name check below confirms
    // that this is the count box.
    for_each_post_order(group, [&](control* d) {
        if (auto* box = dynamic_cast<themed_container_with_border_control*>(d))
            count = box;
    });
    ASSERT_NE(count, nullptr);
    EXPECT_STREQ(count->class_name(), "condensed_branch_annotation_container");
    // The remotes hidden behind the count stay readable in the tooltip, one per line and in the
    // same sorted order.
    EXPECT_EQ(count->tool_tip(), "origin/main\nupstream/main");
    const measure_result m = narrow.control->measure({e.condensed_width + 6, 20});
    // The row may shrink to the condensed form and grow to the full one, so these two widths are
    // its measured limits.
    EXPECT_EQ(m.minimum.x, e.condensed_width);
    EXPECT_EQ(m.maximum.x, e.full_width);
}

TEST_F(commit_annotations_test, first_badges_take_the_bordered_or_head_class) {
    struct first_case {
        const char* name;
        std::vector<annotation_branch> branches;
        std::vector<std::string> remotes;
        std::vector<std::string> badges;
    };
    // The first badge is "bordered", or "head" if it is the current branch; later ones have
    // neither word. HEAD is passed last in the third case and still comes first, with the rest
    // following by name.
    const first_case cases[] = {
        {"remote only", {}, {"origin/feature"}, {"commit_annotation bordered remote:origin/feature"}},
        {"remote after a branch of another name",
         {{"main", false}},
         {"origin/feature"},
         {"commit_annotation bordered branch:main", "commit_annotation remote:origin/feature"}},
        {"detached HEAD first",
         {{"zeta", false}, {"Alpha", false}, {"HEAD", true}},
         {},
         {"commit_annotation branch head:HEAD", "commit_annotation branch:Alpha",
          "commit_annotation branch:zeta"}},
        {"a remote without a slash stands alone",
         {{"main", false}},
         {"main"},
         {"commit_annotation bordered branch:main", "commit_annotation remote:main"}},
    };
    for (const first_case& c : cases) {
        commit_annotations_builder builder(c.branches, c.remotes, {}, false, 0);
        // Width 0 keeps the badges in their full form, so only order and classes are compared.
        EXPECT_EQ(lay_out(builder, 0).badges, c.badges) << c.name;
    }
}

TEST_F(commit_annotations_test, tags_that_do_not_fit_become_one_count_badge) {
    const std::vector<std::string> tags = {"v1.0", "v1.1", "v1.2", "v2.0", "v2.1"};
    // The fourth argument adds the stash badge, which stands before the tags.
    commit_annotations_builder builder({}, {}, tags, true, 0);
    const laid_out wide = lay_out(builder, 0);
    EXPECT_EQ(wide.badges,
              (std::vector<std::string>{"stash_annotation:stash", "tag_annotation_container:v1.0",
                                        "tag_annotation_container:v1.1", "tag_annotation_container:v1.2",
                                        "tag_annotation_container:v2.0", "tag_annotation_container:v2.1"}));
    // With 80 units the tags are condensed all together: the result is a single "5", not a few
    // tags followed by a count. The stash badge keeps its form.
    const laid_out narrow = lay_out(builder, 80);
    ASSERT_EQ(narrow.badges,
              (std::vector<std::string>{"stash_annotation:stash", "tag_annotation_container:5"}));
    auto* box = dynamic_cast<themed_container_with_border_control*>(narrow.control->badges()[1].get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->tool_tip(), "v1.0\nv1.1\nv1.2\nv2.0\nv2.1");
    // The icon has no label text and so does not show in describe; it has to be found by its class
    // name.
    bool icon = false;
    for_each_post_order(box,
                        [&](control* d) { icon |= std::string(d->class_name()) == "tag_annotation_icon"; });
    EXPECT_TRUE(icon);
}

TEST_F(commit_annotations_test, the_colour_column_follows_the_lane_modulo_the_unique_columns) {
    commit_annotations_builder eleven({}, {}, {}, false, 11);
    const laid_out row = lay_out(eleven, 0);
    // Lane 11 lands on index 3, as it does with eight columns: 11 = 8 + 3. The mask leaves the
    // other attributes out of the comparison.
    EXPECT_EQ(row.control->attributes() & theme_attribute::column_mask, theme_attribute::column_1 << 3);
    commit_annotations_builder two({}, {}, {}, false, 2);
    // Updating the same control must replace the old column and not add to it; a leftover bit from
    // lane 11 would fail the comparison.
    two.update(*row.control);
    EXPECT_EQ(row.control->attributes() & theme_attribute::column_mask, theme_attribute::column_1 << 2);
    set_property(*row.control, "num_unique_columns", value(0));
    // A count of 0 is stored as 1, which keeps the modulo defined. Any lane modulo 1 is 0, so lane
    // 2 moves to the first column as soon as the property changes.
    EXPECT_EQ(row.control->num_unique_columns(), 1u);
    EXPECT_EQ(row.control->attributes() & theme_attribute::column_mask, theme_attribute::column_1);
}

TEST_F(commit_annotations_test, a_commit_without_refs_has_no_badges_and_no_width) {
    commit_annotations_builder builder({}, {}, {}, false, 0);
    const laid_out empty = lay_out(builder, 300);
    EXPECT_TRUE(empty.badges.empty());
    const measure_result m = empty.control->measure({300, 20});
    EXPECT_EQ(m.preferred.x, 0);
    // The height stays above zero without badges; only the width vanishes.
    EXPECT_GT(m.preferred.y, 0);
    // Updating with refs and back without them drops the entries again.
    commit_annotations_builder main({{"main", false}}, {}, {}, false, 0);
    main.update(*empty.control);
    EXPECT_GT(empty.control->measure({300, 20}).preferred.x, 0);
    // The first builder is used again, so the same control goes from no refs to one and back.
    builder.update(*empty.control);
    EXPECT_TRUE(empty.control->entries().empty());
    EXPECT_EQ(empty.control->measure({300, 20}).preferred.x, 0);
}

} // namespace
