// The control tree on a fake window and theme: layer order, relinking, the dirty passes, bounds and
// invalidation, focus on removal, window moves of animated controls, listeners and release.
#include "ui/controls/tree/control.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/support/platform_test_support.h"
#include "ui/controls/support/fake_theme.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/probe_control.h"
#include "ui/controls/tree/control_listener.h"
#include "ui/controls/tree/focus.h"

namespace {

// Without a log the probe just counts its calls; with one, it also writes its events there under
// its name, so several probes sharing a log show their order.
SP<probe_control> probe(const std::string& name, std::vector<std::string>* log = nullptr) {
    return SP<probe_control>(new probe_control(name, log));
}

// Walks the forward links and joins the names with spaces. The cast needs every child to be a
// probe_control.
std::string child_names(const control& parent) {
    std::string names;
    for (control* c = parent.first_child(); c; c = c->next_sibling()) {
        if (!names.empty())
            names += " ";
        names += static_cast<probe_control*>(c)->name;
    }
    return names;
}

// The links read backwards must give the same list.
void expect_consistent_links(const control& parent) {
    // Both walks follow the sibling links independently, so a relink that repairs just one
    // direction, or leaves a stale first or last child, gives two different lists.
    std::vector<control*> forward;
    for (control* c = parent.first_child(); c; c = c->next_sibling())
        forward.push_back(c);
    std::vector<control*> backward;
    for (control* c = parent.last_child(); c; c = c->prev_sibling())
        backward.insert(backward.begin(), c);
    EXPECT_EQ(forward, backward);
    for (control* c : forward)
        EXPECT_EQ(c->parent(), &parent);
}

// Never finishes, because advance keeps answering true. A control holding one therefore counts as
// animated for as long as the test needs.
struct counting_animation : control_animation {
    substring animated_property_name() const override { return "probe"; }
    bool advance(double) override { return true; }
};

// Writes what it is told to a log it doesn't own. The on_focus_lost hook runs after the entry is
// written, inside the walk over the listeners, which lets a test change the listener list at that
// moment.
struct recording_listener : control_listener {
    std::vector<std::string>* log;
    std::string name;
    std::function<void()> on_focus_lost;
    recording_listener(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    void control_destroyed(control&) override { log->push_back(name + " told destroyed"); }
    void focus_lost(control&) override {
        log->push_back(name + " told lost");
        if (on_focus_lost)
            on_focus_lost();
    }
};

// Taking the expected rectangle as a parameter lets callers write it as a bare braced list, which
// can't stand on the right of ==.
bool rect_is(const rect& r, const rect& expected) {
    return r == expected;
}

// Shown when a rectangle check fails, as left, top, right, bottom.
std::string text(const rect& r) {
    return std::to_string(r.x0) + "," + std::to_string(r.y0) + "," + std::to_string(r.x1) + "," +
           std::to_string(r.y1);
}

} // namespace

TEST(control_tree, children_are_ordered_by_layer_with_equal_layers_in_adding_order) {
    struct layer_case {
        std::vector<std::pair<std::string, int32_t>> added;
        std::string order;
    };
    // The extremes of the range guard the comparison: taking lowest from 2147483647 does not fit
    // in 32 bits, so ordering by subtraction would go wrong in the last case.
    const int32_t lowest = std::numeric_limits<int32_t>::min();
    const layer_case cases[] = {
        {{{"a", 0}, {"b", 0}, {"c", 0}}, "a b c"},
        {{{"a", 0}, {"b", 5}, {"c", 0}}, "a c b"},
        {{{"a", 0}, {"b", 5}, {"c", -3}}, "c a b"},
        {{{"a", 5}, {"b", -1}, {"c", 5}, {"d", -1}, {"e", 2}}, "b d e a c"},
        {{{"bar", lowest}, {"shadow", lowest + 1}, {"x", 0}, {"y", lowest}}, "bar y shadow x"},
        {{{"a", 2147483647}, {"b", lowest}}, "b a"},
    };
    for (const layer_case& c : cases) {
        SP<probe_control> parent = probe("p");
        for (const auto& [name, layer] : c.added) {
            SP<probe_control> child = probe(name);
            // The layer is set before the child joins, so this exercises the insertion in
            // add_child and not the relinking in set_layer.
            child->set_layer(layer);
            parent->add_child(child.get());
        }
        EXPECT_EQ(child_names(*parent), c.order) << c.order;
        expect_consistent_links(*parent);
    }
}

TEST(control_tree, set_layer_relinks_and_rethemes_only_when_the_neighbours_no_longer_fit) {
    SP<fake_theme> theme(new fake_theme);
    SP<probe_control> parent = probe("p");
    parent->set_theme(theme.get());
    SP<probe_control> a = probe("a"), b = probe("b"), c = probe("c");
    a->set_layer(0);
    b->set_layer(5);
    c->set_layer(10);
    parent->add_child(a.get());
    parent->add_child(b.get());
    parent->add_child(c.get());
    SP<probe_control> grandchild = probe("g");
    // The grandchild makes the theming of a whole subtree countable: theming b again costs two
    // matches, one for b and one for this child.
    b->add_child(grandchild.get());
    // Building the tree has already matched and notified, so the checks below compare with these
    // starting counts.
    const int before = theme->matches;
    const int children_changed = parent->children_changed;

    b->set_layer(7); // still between 0 and 10
    EXPECT_EQ(child_names(*parent), "a b c");
    EXPECT_EQ(theme->matches, before);
    EXPECT_EQ(parent->children_changed, children_changed);

    b->set_layer(10); // equal to the next one still fits
    EXPECT_EQ(child_names(*parent), "a b c");
    EXPECT_EQ(theme->matches, before);

    b->set_layer(11); // now after c: relinked, b and its child themed again
    EXPECT_EQ(child_names(*parent), "a c b");
    EXPECT_EQ(theme->matches, before + 2);
    // Unlinking and linking again are reported to the parent as one change, not as a removal
    // followed by an addition.
    EXPECT_EQ(parent->children_changed, children_changed + 1);
    expect_consistent_links(*parent);
    EXPECT_EQ(b->parent(), parent.get());
    EXPECT_EQ(b->ref_count(), 2); // ours and the parent's

    // This moves b from the tail to the head, so both end links of the parent change. The count of
    // two shows that relinking neither leaks nor drops the parent's reference.
    b->set_layer(-1);
    EXPECT_EQ(child_names(*parent), "b a c");
    expect_consistent_links(*parent);
    EXPECT_EQ(b->ref_count(), 2);
}

TEST(control_tree, adding_a_subtree_themes_it_with_its_new_ancestors_visible) {
    SP<fake_theme> theme(new fake_theme);
    theme->add("probe_control").set("spacing", value(3.0));
    // This rule applies only under a probe_subcontrol parent, and root is one. The caption can
    // therefore arrive only if the parent link is already in place when the theme is matched.
    theme->add("probe_control").set("caption", value("under root")).parent("probe_subcontrol");
    SP<probe_control> root(new probe_subcontrol("root"));
    root->set_theme(theme.get());
    // The old theme has no rules. It is there so that joining root is a real change of theme,
    // which is what resets values.
    SP<fake_theme> old_theme(new fake_theme);
    SP<probe_control> panel = probe("panel");
    panel->set_theme(old_theme.get());
    SP<probe_control> inner = probe("inner");
    panel->add_child(inner.get());
    // Values no rule of the new theme sets go back to their defaults.
    panel->margin = {1, 1, 1, 1};
    inner->margin = {2, 2, 2, 2};
    const int matches = theme->matches;

    root->add_child(panel.get());
    // One match each for panel and inner: the subtree is themed once, not once per level.
    EXPECT_EQ(theme->matches, matches + 2);
    for (probe_control* c : {panel.get(), inner.get()}) {
        SCOPED_TRACE(c->name);
        EXPECT_EQ(c->theme(), theme.get());
        EXPECT_EQ(c->spacing, 3.0);
        EXPECT_EQ(c->caption, "under root"); // the parent link was set while matching
        EXPECT_TRUE(c->margin == rect{});
        EXPECT_EQ(c->theme_changes, 2); // joining the old theme, then the new one
    }
    EXPECT_EQ(panel->parent(), root.get());
}

TEST(control_tree, adding_under_the_same_theme_keeps_values_no_rule_sets) {
    SP<fake_theme> theme(new fake_theme);
    SP<probe_control> root = probe("root");
    root->set_theme(theme.get());
    SP<probe_control> child = probe("child");
    // The child already has the root's theme before it joins, so add_child finds no change of
    // theme and leaves the margin that was set by hand.
    child->set_theme(theme.get());
    child->margin = {1, 1, 1, 1};
    root->add_child(child.get());
    EXPECT_TRUE(child->margin == (rect{1, 1, 1, 1}));
}

TEST(control_tree, one_dirty_leaf_in_a_thousand_controls_runs_only_its_path) {
    SP<probe_control> root = probe("root");
    // Raw pointers are enough here, because each parent holds a reference to its children and root
    // outlives the checks.
    std::vector<probe_control*> all{root.get()};
    for (int i = 0; i < 10; ++i) {
        SP<probe_control> a = probe("a");
        root->add_child(a.get());
        all.push_back(a.get());
        for (int j = 0; j < 10; ++j) {
            SP<probe_control> b = probe("b");
            a->add_child(b.get());
            all.push_back(b.get());
            for (int k = 0; k < 9; ++k) {
                SP<probe_control> leaf = probe("leaf");
                b->add_child(leaf.get());
                all.push_back(leaf.get());
            }
        }
    }
    // 1 root, 10 below it, 10 × 10 below those and 100 × 9 leaves make 1011.
    ASSERT_EQ(all.size(), 1011u);
    probe_control* leaf = all.back();
    // The last control added is a leaf. Its parent is marked for layout but not for state, so the
    // two passes must visit different sets: two controls for layout, one for state.
    auto* middle = static_cast<probe_control*>(leaf->parent());
    leaf->mark_layout_dirty();
    leaf->mark_state_dirty();
    middle->mark_layout_dirty();
    // A mark deep in the tree raises the descendant flags up to the root, and the passes follow
    // those flags down without visiting clean branches.
    EXPECT_TRUE(root->descendant_layout_dirty());
    EXPECT_TRUE(root->descendant_state_dirty());

    root->update_state();
    root->update_layout();
    int layouts = 0, states = 0;
    for (probe_control* c : all) {
        layouts += c->layouts;
        states += c->state_updates;
        // Every flag on the path must be lowered again; one left behind would make the next pass
        // walk the branch for nothing.
        EXPECT_FALSE(c->layout_dirty() || c->descendant_layout_dirty() || c->state_dirty() ||
                     c->descendant_state_dirty());
    }
    EXPECT_EQ(layouts, 2);
    EXPECT_EQ(middle->layouts, 1);
    EXPECT_EQ(leaf->layouts, 1);
    EXPECT_EQ(states, 1);
    EXPECT_EQ(leaf->state_updates, 1);
}

TEST(control_tree, a_pass_goes_on_past_children_taken_away_during_it) {
    SP<probe_control> root = probe("root");
    SP<probe_control> a = probe("a"), b = probe("b"), c = probe("c");
    root->add_child(a.get());
    root->add_child(b.get());
    root->add_child(c.get());
    // The removal happens while the pass stands on a, so its own next link is cleared under the
    // walk. The local handles keep a and b alive meanwhile.
    a->during_state_update = [&] {
        root->remove_child(a.get());
        root->remove_child(b.get());
        // The temporary handle dies at the end of the statement, after which the parent's
        // reference alone keeps the new child alive.
        root->add_child(probe("late").get());
    };
    a->mark_state_dirty();
    b->mark_state_dirty();
    c->mark_state_dirty();
    root->update_state();
    // b was marked but is no longer a child when its turn comes, so it is not run; c must still be
    // reached although both siblings before it are gone.
    EXPECT_EQ(a->state_updates, 1);
    EXPECT_EQ(b->state_updates, 0);
    EXPECT_EQ(c->state_updates, 1);
    EXPECT_EQ(child_names(*root), "c late");
}

TEST(control_tree, a_parent_is_laid_out_before_the_children_it_resizes) {
    std::vector<std::string> log;
    SP<probe_control> root = probe("root", &log);
    SP<probe_control> child = probe("child", &log);
    root->add_child(child.get());
    root->mark_layout_dirty();
    child->mark_layout_dirty();
    root->update_layout();
    // Parent first matters because a layout may set the bounds of the children; the other way
    // round, a child would be laid out for a size that is about to change.
    EXPECT_EQ(log, (std::vector<std::string>{"root layout", "child layout"}));
}

TEST(control_tree, an_attached_dirty_subtree_is_reached_by_the_next_passes) {
    SP<probe_control> root = probe("root");
    SP<probe_control> branch = probe("branch");
    SP<probe_control> leaf = probe("leaf");
    branch->add_child(leaf.get());
    leaf->mark_layout_dirty();
    leaf->mark_state_dirty();
    // The branch is not attached yet, so a pass from root cannot reach the leaf, and the leaf's
    // marks stay set.
    root->update_layout();
    EXPECT_EQ(leaf->layouts, 0);

    root->add_child(branch.get());
    // Attaching has to raise root's descendant flags itself: the leaf was marked when it had no
    // path to root, and marking it again is not needed.
    EXPECT_TRUE(root->descendant_layout_dirty());
    EXPECT_TRUE(root->descendant_state_dirty());
    root->update_state();
    root->update_layout();
    EXPECT_EQ(leaf->layouts, 1);
    EXPECT_EQ(leaf->state_updates, 1);
}

// A window runs the state pass while the root is marked, then at most five layout rounds.
static void run_window_passes(control& root) {
    // This loop has no limit, so a control that marks its state again in each update would hang
    // the test. The layout loop stops after five rounds even if marks remain.
    while (root.state_dirty() || root.descendant_state_dirty())
        root.update_state();
    for (int round = 0; round < 5 && (root.layout_dirty() || root.descendant_layout_dirty()); ++round)
        root.update_layout();
}

TEST(control_tree, a_control_marking_itself_in_its_own_pass_runs_again_in_the_next_round) {
    SP<probe_control> root = probe("root");
    SP<probe_control> branch = probe("branch");
    SP<probe_control> leaf = probe("leaf");
    root->add_child(branch.get());
    branch->add_child(leaf.get());
    // Each counter asks the leaf to mark itself once more from inside its own pass, so two runs of
    // each kind are expected in total.
    leaf->relayouts_wanted = 1;
    leaf->restates_wanted = 1;
    leaf->mark_layout_dirty();
    leaf->mark_state_dirty();

    // One call is one round: the leaf runs once, and the mark it made during that run survives
    // with the path up to root, instead of being wiped when the pass returns.
    root->update_layout();
    EXPECT_EQ(leaf->layouts, 1);
    EXPECT_TRUE(leaf->layout_dirty());
    EXPECT_TRUE(root->descendant_layout_dirty());

    run_window_passes(*root);
    EXPECT_EQ(leaf->layouts, 2);
    EXPECT_EQ(leaf->state_updates, 2);
    EXPECT_FALSE(root->descendant_layout_dirty());
    EXPECT_FALSE(root->descendant_state_dirty());
}

TEST(control_tree, set_bounds_invalidates_moves_in_window_coordinates_and_marks_only_resizes) {
    fake_window w;
    SP<probe_control> root = probe("root");
    root->set_bounds({0, 0, 100, 100});
    w.set_root_control(root.get());
    SP<probe_control> a = probe("a");
    a->set_bounds({10, 10, 60, 60});
    root->add_child(a.get());
    SP<probe_control> b = probe("b");
    b->set_bounds({30, 30, 40, 40});
    a->add_child(b.get());
    // Adding and sizing left marks behind. Running the passes first means that a layout mark seen
    // later comes from the call under test.
    run_window_passes(*root);
    // a starts at 10 and b at 30 inside it, so b starts at 40 in the window.
    EXPECT_TRUE(rect_is(b->bounds_in_window(), {40, 40, 50, 50}));
    w.clear_records();

    // Setting equal bounds is a no-op: no repaint, no move notice.
    b->set_bounds({30, 30, 40, 40});
    EXPECT_TRUE(w.invalidated.empty());
    EXPECT_TRUE(w.moves.empty());

    // A move: old and new areas, the new one clamped by a's bounds; no layout.
    b->set_bounds({45, 45, 55, 55});
    ASSERT_EQ(w.invalidated.size(), 2u);
    EXPECT_TRUE(rect_is(w.invalidated[0], {40, 40, 50, 50})) << text(w.invalidated[0]);
    // In the window b now covers 55 to 65, but a ends at 60, so just 55 to 60 is repainted. The
    // move notice carries the same clipped area, while bounds_in_window keeps the full 55 to 65.
    EXPECT_TRUE(rect_is(w.invalidated[1], {55, 55, 60, 60})) << text(w.invalidated[1]);
    ASSERT_EQ(w.moves.size(), 1u);
    EXPECT_TRUE(rect_is(w.moves[0].first, {40, 40, 50, 50}));
    EXPECT_TRUE(rect_is(w.moves[0].second, {55, 55, 60, 60}));
    EXPECT_TRUE(rect_is(b->visible_bounds_in_window(), {55, 55, 60, 60}));
    EXPECT_TRUE(rect_is(b->bounds_in_window(), {55, 55, 65, 65}));
    EXPECT_FALSE(b->layout_dirty());
    EXPECT_FALSE(root->descendant_layout_dirty());

    // The position is unchanged, so the count stays at the two areas of the move above.
    b->set_position({45, 45});
    EXPECT_EQ(w.invalidated.size(), 2u);
    b->set_position({0, 0});
    // set_position keeps the size, 10 by 10, and so asks for no layout.
    EXPECT_TRUE(rect_is(b->bounds(), {0, 0, 10, 10}));
    EXPECT_FALSE(b->layout_dirty());

    // A resize marks layout.
    b->set_bounds({0, 0, 10, 11});
    EXPECT_TRUE(b->layout_dirty());
    EXPECT_TRUE(root->descendant_layout_dirty());

    // The root's own rectangles go to the window as they are.
    w.clear_records();
    root->invalidate();
    ASSERT_EQ(w.invalidated.size(), 1u);
    EXPECT_TRUE(rect_is(w.invalidated[0], {0, 0, 100, 100}));

    // A detached control with a window that is not the window's root drops its requests.
    SP<probe_control> stray = probe("stray");
    stray->set_bounds({0, 0, 10, 10});
    // The window is set directly, without a parent or set_root_control, so no chain leads from
    // this control to the window's root and its coordinates mean nothing there.
    stray->set_window(&w);
    w.clear_records();
    stray->invalidate();
    stray->set_bounds({5, 5, 15, 15});
    EXPECT_TRUE(w.invalidated.empty());
    EXPECT_TRUE(w.moves.empty());
    stray->set_window(nullptr);
}

TEST(control_tree, set_visible_invalidates_only_on_change) {
    fake_window w;
    SP<probe_control> root = probe("root");
    root->set_bounds({0, 0, 20, 20});
    w.set_root_control(root.get());
    // Controls start visible, so this repeats the current value and must not repaint.
    root->set_visible(true);
    EXPECT_TRUE(w.invalidated.empty());
    root->set_visible(false);
    EXPECT_EQ(w.invalidated.size(), 1u);
    EXPECT_FALSE(root->visible());
}

TEST(control_tree, removing_the_focused_child_clears_the_link_and_sends_focus_lost_deepest_first) {
    // Both runs clear the focus link, but focus_lost is sent only where the window itself has the
    // focus.
    for (bool window_focused : {true, false}) {
        std::vector<std::string> log;
        fake_window w;
        w.focused = window_focused;
        SP<probe_control> root = probe("root", &log);
        w.set_root_control(root.get());
        SP<probe_control> a = probe("a", &log), b = probe("b", &log), other = probe("other", &log);
        root->add_child(a.get());
        root->add_child(other.get());
        a->add_child(b.get());
        // Focus is a chain of links from the root: root points to a, and a to b. The leaf is the
        // end of that chain, so a is on it without being the leaf.
        root->set_focused_child(a.get());
        a->set_focused_child(b.get());
        recording_listener listener(&log, "listener");
        a->add_listener(&listener);
        EXPECT_EQ(is_focused(*b), window_focused);
        EXPECT_EQ(is_focus_leaf(*b), window_focused);
        EXPECT_FALSE(is_focus_leaf(*a));
        EXPECT_FALSE(is_focused(*other));

        // Removing a child off the focus chain leaves the chain alone and sends nothing.
        root->remove_child(other.get());
        EXPECT_EQ(w.focus_notices, 0);
        EXPECT_TRUE(log.empty());

        root->remove_child(a.get());
        EXPECT_EQ(root->focused_child(), nullptr);
        EXPECT_EQ(a->window(), nullptr);
        EXPECT_EQ(b->window(), nullptr);
        if (window_focused) {
            EXPECT_EQ(w.focus_notices, 1);
            // b is told before a although a is the one removed, and a's listener hears after a
            // itself.
            EXPECT_EQ(log, (std::vector<std::string>{"b lost", "a lost", "listener told lost"}));
        } else {
            EXPECT_EQ(w.focus_notices, 0);
            EXPECT_TRUE(log.empty());
        }
        // The listener is declared after a and so is destroyed before it; left registered, it
        // would be called by a's destruction when it no longer exists.
        a->remove_listener(&listener);
    }
}

TEST(control_tree, removing_and_adding_tell_the_subtree_and_the_parent) {
    SP<probe_control> root = probe("root");
    SP<probe_control> a = probe("a"), b = probe("b");
    a->add_child(b.get());
    // Joining a has already notified b, so its count is compared with this value.
    const int before = b->ancestors_changed;
    root->add_child(a.get());
    EXPECT_EQ(b->ancestors_changed, before + 1);
    EXPECT_EQ(a->ancestors_changed, 1);
    EXPECT_EQ(root->children_changed, 1);
    // One reference is the local handle, the other the parent's; removal gives the second one
    // back.
    EXPECT_EQ(a->ref_count(), 2);
    root->remove_child(a.get());
    EXPECT_EQ(b->ancestors_changed, before + 2);
    EXPECT_EQ(root->children_changed, 2);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(a->next_sibling(), nullptr);
    EXPECT_EQ(root->first_child(), nullptr);
    EXPECT_EQ(root->last_child(), nullptr);
    EXPECT_EQ(a->ref_count(), 1);
}

TEST(control_tree, set_window_moves_animated_controls_between_windows) {
    fake_window first, second;
    SP<probe_control> root = probe("root");
    SP<probe_control> animated = probe("animated");
    SP<probe_control> still = probe("still");
    root->add_child(animated.get());
    root->add_child(still.get());
    // The animation is added before there is a window, so the window can learn of the control only
    // while the tree is being attached.
    animated->animations().push_back(std::make_unique<counting_animation>());

    first.set_root_control(root.get());
    // The walk over the subtree registers just the control with a running animation; still gets
    // the window but not a place in the set.
    EXPECT_EQ(first.animated, std::vector<control*>{animated.get()});
    EXPECT_EQ(animated->window(), &first);
    EXPECT_EQ(animated->window_changes, 1);

    first.set_root_control(nullptr);
    second.set_root_control(root.get());
    EXPECT_TRUE(first.animated.empty());
    EXPECT_EQ(second.animated, std::vector<control*>{animated.get()});
    EXPECT_EQ(still->window(), &second);
    // Same scale on both windows: no layout is asked for.
    EXPECT_FALSE(still->layout_dirty());
    EXPECT_EQ(still->scale_changes, 0);
}

TEST(control_tree, a_control_destroyed_with_running_animations_leaves_its_window) {
    fake_window w;
    SP<probe_control> root = probe("root");
    w.set_root_control(root.get());
    SP<probe_control> child = probe("child");
    root->add_child(child.get());
    child->animations().push_back(std::make_unique<counting_animation>());
    // Pushing into the list directly does not tell the window. Leaving it and coming back does,
    // because set_window registers a control that has animations.
    child->set_window(nullptr);
    child->set_window(&w);
    ASSERT_EQ(w.animated.size(), 1u);
    // Released with its parent: still attached, but no longer in the animated set once gone.
    root->remove_child(child.get());
    EXPECT_TRUE(w.animated.empty());
    // Now registered without a parent, so no removal from a tree will take it out of the set. The
    // destructor has to do it, or the window would keep a dangling pointer.
    child->set_window(&w);
    EXPECT_EQ(w.animated.size(), 1u);
    child = nullptr;
    EXPECT_TRUE(w.animated.empty());
}

TEST(control_tree, scale_changed_marks_the_whole_subtree_for_layout) {
    SP<probe_control> root = probe("root");
    SP<probe_control> a = probe("a"), b = probe("b");
    root->add_child(a.get());
    a->add_child(b.get());
    root->scale_changed();
    // The call is made on root alone and reaches each level once.
    for (probe_control* c : {root.get(), a.get(), b.get()}) {
        EXPECT_TRUE(c->layout_dirty());
        EXPECT_EQ(c->scale_changes, 1);
    }
}

class control_tree_scales : public headless_platform {};

TEST_F(control_tree_scales, moving_to_a_window_of_another_scale_marks_layout) {
    px_headless_config config;
    config.dpi_mode = px_dpi_mode_t::per_monitor_v2;
    // Two monitors side by side: the second begins at x 1920 and has scale 2.
    config.monitors = {{0, 0, 1920, 1080, 1.0}, {1920, 0, 2560, 1440, 2.0}};
    start(config);
    px_window_t* near = open_window(new_log());
    // New windows open on the monitor under the pointer. At x 2000 that is the second one, so far
    // gets scale 2; the asserts below confirm this before the test relies on it.
    px_headless_set_pointer({2000, 100});
    px_window_t* far = open_window(new_log());
    ASSERT_EQ(px_window_scale(near), 1.0);
    ASSERT_EQ(px_window_scale(far), 2.0);
    fake_window first, second;
    first.native = near;
    second.native = far;
    SP<probe_control> root = probe("root");
    SP<probe_control> leaf = probe("leaf");
    root->add_child(leaf.get());
    first.set_root_control(root.get());
    EXPECT_EQ(leaf->dpi_scale(), 1.0);
    // Clears the marks from building the tree, so that the ones checked below come from the change
    // of scale.
    run_window_passes(*root);

    first.set_root_control(nullptr);
    // Leaving a window is not a change of scale. The comparison happens on joining the next one,
    // 1.0 against 2.0, and counts once.
    EXPECT_EQ(leaf->scale_changes, 0);
    second.set_root_control(root.get());
    EXPECT_EQ(leaf->dpi_scale(), 2.0);
    EXPECT_TRUE(leaf->layout_dirty());
    EXPECT_TRUE(root->layout_dirty());
    EXPECT_EQ(leaf->scale_changes, 1);
    second.set_root_control(nullptr);
}

TEST(control_tree, listener_walks_survive_listeners_that_remove_or_add_listeners) {
    std::vector<std::string> log;
    fake_window w;
    SP<probe_control> root = probe("root");
    w.set_root_control(root.get());
    SP<probe_control> a = probe("a");
    root->add_child(a.get());
    recording_listener first(&log, "first"), second(&log, "second"), third(&log, "third"), late(&log, "late");
    a->add_listener(&first);
    a->add_listener(&second);
    a->add_listener(&third);
    // first removes itself and second; later listeners added during the walk wait for the next one.
    first.on_focus_lost = [&] {
        a->remove_listener(&first);
        a->remove_listener(&second);
        a->add_listener(&late);
    };
    root->set_focused_child(a.get());
    chain_focus_lost(*a);
    // second is skipped because it was removed before it was reached, and third is still called
    // once.
    EXPECT_EQ(log, (std::vector<std::string>{"first told lost", "third told lost"}));

    log.clear();
    // third removes itself while another listener follows it, and late must not be skipped as the
    // list shrinks.
    third.on_focus_lost = [&] { a->remove_listener(&third); };
    chain_focus_lost(*a);
    EXPECT_EQ(log, (std::vector<std::string>{"third told lost", "late told lost"}));

    log.clear();
    first.on_focus_lost = nullptr;
    // Adding first again puts it at the end, after late, which fixes the order expected at
    // destruction.
    a->add_listener(&first);
    root->remove_child(a.get());
    // Drops whatever the removal logged, so the log holds just what destruction says.
    log.clear();
    // The parent gave up its reference on removal, so this was the last one.
    a = nullptr; // destroyed: the remaining listeners are told
    EXPECT_EQ(log, (std::vector<std::string>{"late told destroyed", "first told destroyed"}));
}

TEST(control_tree, releasing_the_last_reference_releases_the_children_without_detaching_them) {
    std::vector<std::string> log;
    fake_window w;
    SP<probe_control> root = probe("root", &log);
    SP<probe_control> kept = probe("kept", &log);
    {
        // These handles end with the block, leaving a owned by root alone and b by a alone. kept
        // has a handle outside and must outlive the tree.
        SP<probe_control> a = probe("a", &log), b = probe("b", &log);
        root->add_child(a.get());
        root->add_child(kept.get());
        a->add_child(b.get());
    }
    // Given to kept alone, as root has no window. If release detached its children, this window
    // would be taken away.
    kept->set_window(&w);
    const int before = kept->ancestors_changed;
    w.clear_records();
    root = nullptr;
    // The chain is released from the deepest control up, and kept is missing because it is still
    // referenced.
    EXPECT_EQ(log, (std::vector<std::string>{"b destroyed", "a destroyed", "root destroyed"}));
    EXPECT_EQ(kept->parent(), nullptr);
    // The sibling before kept has been destroyed, so its link must be cleared as well as the
    // parent's.
    EXPECT_EQ(kept->prev_sibling(), nullptr);
    EXPECT_EQ(kept->ancestors_changed, before + 1);
    EXPECT_EQ(kept->window(), &w);
    EXPECT_TRUE(w.invalidated.empty());
    kept->set_window(nullptr);
}
