// The factory: a window's aspects and binding tables, its root attached and laid out, and the
// failure path.
#include "ui/window/support/window_test_support.h"

#include "ui/window/impl/window_basic_aspect.h"
#include "ui/window/impl/window_list.h"

namespace {

using window_factory_test = window_test;

// Checks what the factory sets up for a window, and what it leaves behind when no native window
// can be made. Most of it goes through create_window, whose result is compared with the root
// control, the parent's binding tables or the log.
TEST_F(window_factory_test, a_window_attaches_and_lays_out_its_root) {
    SP<test_control> root(new test_control("root", &notes));
    window_impl* w = open(root.get(), 300, 120);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(root->window(), w);
    EXPECT_EQ(root->bounds(), (rect{0, 0, 300, 120}));
    EXPECT_GE(root->layouts, 1);
    EXPECT_NE(w->basic_aspect(), nullptr);
    // The native handle must lead back to the same window object.
    EXPECT_EQ(find_window(w->native_window()), w);
}

TEST_F(window_factory_test, a_child_window_starts_with_its_parents_tables) {
    // Made-up, distinct addresses: the test only compares these pointers, and they must not be
    // dereferenced.
    auto* keys = reinterpret_cast<key_binding_table*>(0x1000);
    auto* pointers = reinterpret_cast<pointer_binding_table*>(0x2000);
    auto* scroll_bars = reinterpret_cast<pointer_binding_table*>(0x3000);
    default_window_factory with_defaults(keys, pointers, scroll_bars);
    window* parent = with_defaults.create_window(nullptr, 100, 100, "parent", 0, nullptr);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->key_bindings(), keys);
    EXPECT_EQ(parent->pointer_bindings(), pointers);
    EXPECT_EQ(parent->scroll_bar_bindings(), scroll_bars);

    auto* other_keys = reinterpret_cast<key_binding_table*>(0x4000);
    auto* other_pointers = reinterpret_cast<pointer_binding_table*>(0x5000);
    auto* other_scroll_bars = reinterpret_cast<pointer_binding_table*>(0x6000);
    // Replacing the parent's tables tells the two possible sources apart: the child must get
    // 0x4000 from its parent, not 0x1000 from the factory.
    parent->set_key_bindings(other_keys);
    parent->set_pointer_bindings(other_pointers);
    parent->set_scroll_bar_bindings(other_scroll_bars);
    window* child = with_defaults.create_window(parent, 50, 50, "child", 0, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->key_bindings(), other_keys);
    EXPECT_EQ(child->pointer_bindings(), other_pointers);
    EXPECT_EQ(child->scroll_bar_bindings(), other_scroll_bars);
    // The factory lives as long as its windows.
    px_destroy_window(child->native_window());
    // The parent goes after its child, and both go before the local factory leaves scope.
    px_destroy_window(parent->native_window());
}

TEST_F(window_factory_test, without_a_native_window_nothing_is_made) {
    stop();
    // Has to exist before create_window runs, so that the failure message is captured.
    log_capture captured;
    SP<test_control> root(new test_control("root"));
    EXPECT_EQ(factory->create_window(nullptr, 100, 100, "none", 0, root.get()), nullptr);
    EXPECT_TRUE(captured.contains("px_create_window failed"));
    // A failed creation must not leave the root attached to a window.
    EXPECT_EQ(root->window(), nullptr);
}

} // namespace
