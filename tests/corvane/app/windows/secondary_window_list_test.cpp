/*
 * Checks that a list of secondary windows passes a new theme to the windows still open and forgets
 * those that closed. The fixture creates real windows on the headless platform and registers each
 * with the list, while the test keeps the root controls alive by its own references. A test then
 * closes a window or reports one the list does not know, and compares the remaining controls by
 * pointer.
 */
#include "corvane/app/windows/secondary_window_list.h"

#include <gtest/gtest.h>

#include "platform/support/platform_test_support.h"
#include "render/raster/skia_render_context.h"
#include "ui/controls/theme/theme.h"
#include "ui/controls/tree/control.h"
#include "ui/window/factory/default_window_factory.h"

namespace {

class plain_theme : public theme {
public:
    // Matching and applying can stay empty because the test only compares which theme object a
    // control holds.
    void match(const control&, theme_match_result&) const override {}
    void apply(control&, const theme_match_result&, bool) const override {}
};

class secondary_windows : public headless_platform {
protected:
    void SetUp() override {
        headless_platform::SetUp();
        install_raster_renderer();
        factory = std::make_unique<default_window_factory>(nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        headless_platform::TearDown();
        factory.reset();
    }

    // The caller must keep its own reference to root if it wants to look at the control after the
    // window has closed. A window that could not be created is returned as null and never listed.
    window* open(control* root) {
        window* w = factory->create_window(nullptr, 200, 100, "secondary", 0, root);
        if (w) {
            list.add(*w);
            w->show();
            pump();
        }
        return w;
    }

    std::unique_ptr<default_window_factory> factory;
    secondary_window_list list;
};

TEST_F(secondary_windows, a_new_theme_reaches_only_the_windows_still_open) {
    SP<control> first_root(new control);
    SP<control> second_root(new control);
    window* first = open(first_root.get());
    window* second = open(second_root.get());
    ASSERT_TRUE(first && second);
    ASSERT_EQ(list.controls().size(), 2u);

    first->close();
    pump();
    ASSERT_EQ(list.controls(), std::vector<control*>{second_root.get()});

    SP<plain_theme> reloaded(new plain_theme);
    list.set_theme(reloaded.get());
    EXPECT_EQ(second_root->theme(), reloaded.get());
    // The closed window's root is still alive here, so its null theme shows that the list skipped
    // it.
    EXPECT_EQ(first_root->theme(), nullptr);
}

TEST_F(secondary_windows, a_window_that_is_not_listed_changes_nothing) {
    SP<control> root(new control);
    window* listed = open(root.get());
    ASSERT_TRUE(listed);
    window* other = factory->create_window(nullptr, 100, 100, "other", 0, nullptr);
    ASSERT_TRUE(other);
    // other was never added, so reporting its destruction must leave the listed window in place.
    list.window_destroyed(*other);
    EXPECT_EQ(list.controls(), std::vector<control*>{root.get()});
}

} // namespace
