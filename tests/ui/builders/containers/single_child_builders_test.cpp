// The single-child container builders: a themed container replaces a child of another kind and
// focuses it, an aligned one passes its placement and does not focus a replacement, and a
// Tab-navigation container moves the focus on Tab before its children see the key.
#include "ui/builders/containers/simple_container_builders.h"

#include <gtest/gtest.h>

#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/support/test_builders.h"
#include "ui/controls/containers/aligned_container_control.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/tree/focus.h"

namespace {

TEST(single_child_builders, themed_and_aligned_containers_reconcile_their_child) {
    build_counts counts;
    themed_container_builder themed(std::make_unique<alpha_builder>(counts, "a"));
    const SP<control> box = themed.create();
    control* first = box->first_child();
    // A second builder of the same kind updates the alpha control in place, so the child pointer
    // must not change.
    themed_container_builder same(std::make_unique<alpha_builder>(counts, "a2"));
    same.update(*box);
    EXPECT_EQ(box->first_child(), first);
    themed_container_builder other(std::make_unique<beta_builder>(counts, "b"));
    other.update(*box);
    EXPECT_NE(dynamic_cast<beta_control*>(box->first_child()), nullptr);
    EXPECT_EQ(box->focused_child(), box->first_child());

    aligned_container_builder aligned(std::make_unique<alpha_builder>(counts, "a"));
    aligned.alignment = 16;
    aligned.size_mode = aligned_size_mode::preferred;
    aligned.offset = {3, 4};
    const SP<control> made = aligned.create();
    auto& container = static_cast<aligned_container_control&>(*made);
    EXPECT_EQ(container.alignment(), 16u);
    // The size mode is set as an enumerator but read back as a plain number, so preferred has to
    // come out as 1.
    EXPECT_EQ(container.size_mode(), 1);
    EXPECT_EQ(container.offset(), (vec2{3, 4}));
    EXPECT_EQ(container.focused_child(), container.first_child()) << "the first child is focused";
    // This builder sets no placement of its own. Its update therefore also writes the default
    // alignment over the 16 set above, which the last check reads as 0.
    aligned_container_builder replaced(std::make_unique<beta_builder>(counts, "b"));
    replaced.update(container);
    EXPECT_NE(dynamic_cast<beta_control*>(container.first_child()), nullptr);
    EXPECT_NE(container.focused_child(), container.first_child()) << "a replacement is not focused";
    EXPECT_EQ(container.alignment(), 0u);
}

// Tab is sent through preview_event on the navigation container itself. True means the key was
// used up there, and false leaves it for the children.
TEST(single_child_builders, tab_navigation_moves_the_focus_first) {
    build_counts counts;
    auto row = std::make_unique<linear_container_builder>(linear_container_control::row);
    row->add(std::make_unique<alpha_builder>(counts, "first"));
    row->add(std::make_unique<alpha_builder>(counts, "second"));
    // Puts the starting focus on the first child, so that the Tab below has a known place to move
    // from.
    row->focus_index = 0;
    tab_navigation_builder b(std::move(row));
    const SP<control> made = b.create();
    fake_window w;
    // The window gets a bare pointer while made keeps the tree alive. The root is cleared again at
    // the end, before either of them goes out of scope.
    w.set_root_control(made.get());
    control* row_control = made->first_child();
    control* first = row_control->first_child();
    ASSERT_TRUE(is_focused(*first));

    px_event_t tab(px_event_key, nullptr);
    tab.key.key_code = px_key_tab;
    tab.key.down = true;
    EXPECT_TRUE(made->preview_event(tab));
    EXPECT_TRUE(is_focused(*first->next_sibling()));
    // Only the key code changes and the event is still a key press, so the different answer comes
    // from the key alone.
    tab.key.key_code = 'A';
    EXPECT_FALSE(made->preview_event(tab)) << "other keys go on to the children";
    EXPECT_TRUE(b.can_update(made.get()));
    w.set_root_control(nullptr);
}

} // namespace
