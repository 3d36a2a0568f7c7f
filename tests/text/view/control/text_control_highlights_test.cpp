// The gutter data a paint hands on: an icon whose texture is still loading is not drawn, and its
// arrival asks the view to draw again; icon names that would leave their package load nothing.
#include "platform/support/platform_test_support.h"
#include "render/texture/texture_cache.h"
#include "text/buffer/selection/region_keys.h"
#include "text/scopes/selectors/scope_atoms.h"
#include "text/view/control/text_control_highlights.h"
#include "text/view/support/editing_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Replaces the reader of the process-wide texture cache with one that records each URL and keeps
// its callback, so a test decides when a read ends.
struct gutter_icons : headless_platform {
    void SetUp() override {
        headless_platform::SetUp();
        global_texture_cache().set_url_reader(
            [this](const std::string& url, std::unique_ptr<texture_read_callback> callback, std::size_t) {
                requested.push_back(url);
                pending.push_back(std::move(callback));
            });
    }
    void TearDown() override {
        // The recording reader captured this fixture, while the cache outlives it. The replacement
        // captures nothing and ends each read at once without data, so later requests neither
        // touch a destroyed fixture nor wait forever.
        global_texture_cache().set_url_reader(
            [](const std::string& url, std::unique_ptr<texture_read_callback> callback, std::size_t) {
                callback->data_read(url, nullptr, 0);
                callback->finished();
            });
        headless_platform::TearDown();
    }
    // Ends the held reads in the order they were asked for, with no bytes: the test needs the
    // arrival, not a picture.
    void finish_reads() {
        for (std::unique_ptr<texture_read_callback>& c : pending) {
            c->data_read("", nullptr, 0);
            c->finished();
        }
        pending.clear();
    }
    // Puts an empty region at the start of the text under its own key, so two marks with different
    // keys stand side by side, and a repeated key replaces the earlier mark.
    static void mark(test_support::editing_fixture& f, const char* key, const char* icon) {
        region_entry e;
        e.scope = global_scope_atoms().intern(substring("markup.mark"));
        e.icon = global_scope_atoms().intern(substring(icon));
        region_set_add(e.regions, {0, 0, -1.0});
        f.view->selection()->keyed_regions()[region_key(substring(key))] = std::move(e);
    }

    // Grows for the whole test, unlike pending, so its size counts the requests made so far.
    std::vector<std::string> requested;
    std::vector<std::unique_ptr<texture_read_callback>> pending;
};

TEST_F(gutter_icons, a_late_icon_asks_for_a_redraw_and_a_way_out_loads_nothing) {
    test_support::editing_fixture f;
    f.load("a\nb\n|");
    mark(f, "late", "Packages/Tests/late_icon.png");
    // The two parent steps climb out of Packages, so the path would end in a directory beside it.
    mark(f, "way_out", "Packages/../../etc/icon.png");
    int refreshed = 0;
    f.view->add_refresh_callback(this, [&] { ++refreshed; });

    gutter_inputs in;
    add_gutter_data(*f.view, in);
    EXPECT_TRUE(in.icons.empty()) << "not drawn before it has loaded";
    // Guards requested[0] below, and keeps the loop from passing merely because nothing was
    // requested.
    ASSERT_FALSE(requested.empty());
    for (const std::string& url : requested)
        EXPECT_EQ(url.find("etc"), std::string::npos) << url;
    EXPECT_EQ(requested[0], "res://Packages/Tests/late_icon.png");
    EXPECT_EQ(refreshed, 0);

    finish_reads();
    EXPECT_EQ(refreshed, 1) << "the view draws again once the icon is there";
    // Taken after the read has ended, so the second pass shows that even a texture that arrived
    // without data is not requested again.
    const size_t asked = requested.size();
    add_gutter_data(*f.view, in);
    EXPECT_EQ(requested.size(), asked) << "one request per icon for the process";
    // The callback refers to a local counter that is destroyed before the view, so it has to be
    // removed before the test returns.
    f.view->remove_callbacks(this);
}

} // namespace
