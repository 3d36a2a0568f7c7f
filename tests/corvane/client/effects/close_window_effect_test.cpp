// The close effect asks the tab's window as its title-bar close button does.
#include "corvane/client/support/effect_makers.h"
#include "corvane/client/support/tab_fixture.h"
#include "ui/window/support/window_test_support.h"

#include <cstdlib>

namespace {

class close_window_effect_test : public window_test {
protected:
    void SetUp() override {
        // The project's own fonts: the page's label measures its text.
        setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
        window_test::SetUp();
    }
    void TearDown() override {
        tabs.reset();
        window_test::TearDown();
    }
    std::unique_ptr<tab_harness> tabs = std::make_unique<tab_harness>();
};

TEST_F(close_window_effect_test, the_window_closes_only_when_its_owner_agrees) {
    tab_harness& t = *tabs;
    t.page->on_update = [](counter_page&, const counter_message&, std::vector<app_effect>* effects,
                           const page_posts&) { effects->push_back({close_window_effect{}}); };
    window_impl* w = open(t.tab.get());
    ASSERT_NE(w, nullptr);

    owner.close_answer = false;
    t.post("close");
    t.update();
    pump();
    EXPECT_EQ(owner.close_requests, 0); // deferred past the pass
    t.run_queue();
    pump();
    EXPECT_EQ(owner.close_requests, 1);
    EXPECT_EQ(owner.destroyed, 0);
    EXPECT_EQ(t.tab->window(), w);

    owner.close_answer = true;
    t.post("close");
    t.update();
    t.run_queue();
    pump();
    EXPECT_EQ(owner.close_requests, 2);
    EXPECT_EQ(owner.destroyed, 1);
}

} // namespace
