// The quick panel in its own window: typing ranks the entries, Enter or a release on a row chooses,
// the caller hears once as the window closes, and the state makes the same typing preselect the
// same entry next time; a cancel clears the remembered text, and no window means an answer of -1.
#include "corvane/app/windows/filter_window.h"

#include "core/memory/memory_arena.h"
#include "platform/pixel_snap.h"
#include "platform/px_platform.h"
#include "platform/support/platform_test_support.h"
#include "render/raster/skia_render_context.h"
#include "render/support/text_font_support.h"
#include "text/view/environment/skyline_widget_control.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/controls/match/filter_entry.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/widgets/filter/filter_source.h"
#include "ui/widgets/title_bar/title_bar_control.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/impl/window_impl.h"
#include "ui/window/impl/window_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Opens the panel through show_filter_window, drives it by direct calls on the control, and checks
// what the callback recorded. Each open() in a test hands over the same fixture state, so a second
// panel sees what the first remembered. type() sets the text and ranks again; a choice or a cancel
// then reports an index into this list, or -1. The order of the paths matters, since the answers
// are positions here: "/srv/gamma" is 2.
const std::vector<std::string> paths = {"/home/u/alpha", "/home/u/beta", "/srv/gamma"};

// Refuses each request with null, which drives show_filter_window down its path without a panel.
class null_window_factory : public window_factory {
public:
    window* create_window(window*, double, double, const char*, uint32_t, control*) override {
        return nullptr;
    }
};

class filter_window_test : public resources_test::resource_fixture {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
    void SetUp() override {
        mount({{"Packages/", dir / "p", {}}});
        install_raster_renderer();
    }
    // The windows go before the factory that made them.
    void TearDown() override {
        for (window* w : list_windows())
            w->close();
        // Pumps while the factory, environment and state still exist; as fixture members they are
        // destroyed only after TearDown returns.
        settle();
    }
    static void settle() {
        // Several rounds, because work done in one may queue more for the next.
        for (int i = 0; i < 5; ++i)
            px_pump_message_loop(0, nullptr);
    }

    SP<filter_source> make_source() {
        std::vector<filter_entry> entries;
        memory_arena arena(4096, 65536);
        // Each entry is filled in place in the order of paths, which fixes the indices the tests
        // expect.
        for (const std::string& path : paths)
            make_filter_entry(entries.emplace_back(), substring(path), arena, true);
        // The arena moves into the source together with the entries built with it, so that storage
        // they may refer to does not end with this function.
        SP<filter_source> source(new filter_source(std::move(entries), std::move(arena), "quick_panel", 0));
        source->single_label = true;
        return source;
    }

    // Opens a panel and answers it, through its result, into `answers`.
    filter_window* open(window_factory& with) {
        show_filter_window(
            nullptr, with, nullptr, nullptr,
            SP<skyline_text_control>(make_sp<skyline_widget_control>(environment, 0, nullptr, true)), state,
            -1, "Select Repository", make_source(), [this](int32_t index, const px_event_t& event) {
                answers.push_back(index);
                last_kind = event.kind;
            });
        // Without a window the outcome is still visible to the test, through answers rather than
        // this null.
        if (list_windows().empty())
            return nullptr;
        // The panel is not the window's root but the content of the title bar control there. The
        // last listed window is taken as the new one.
        auto* bar = dynamic_cast<title_bar_control*>(list_windows().back()->get_root_control());
        return bar ? dynamic_cast<filter_window*>(bar->content()) : nullptr;
    }
    void type(filter_window& panel, const std::string& text) {
        panel.input().set_text(text, false);
        panel.refilter();
    }
    static px_event_t key(int32_t code, bool down = true) {
        px_event_t event(px_event_key, nullptr);
        event.key.down = down;
        event.key.key_code = code;
        return event;
    }
    std::string selected(filter_window& panel) {
        // A negative row means no selection and must not reach row_entry.
        const int32_t row = panel.source().selected_row();
        return row < 0 ? "none" : panel.source().row_entry(row).display_text().to_string();
    }

    settings_loader settings_files{loader, nullptr};
    // Holds pointers to the loader and to settings_files, so it is declared after settings_files
    // and destroyed before it.
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
    default_window_factory factory{nullptr, nullptr, nullptr};
    filter_window_state state;
    std::vector<int32_t> answers;
    int32_t last_kind = -1;
};

TEST_F(filter_window_test, enter_chooses_the_best_match_once_after_the_window_closed) {
    filter_window* panel = open(factory);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->source().row_count(), 3);
    type(*panel, "gam");
    ASSERT_EQ(panel->source().row_count(), 1);
    EXPECT_EQ(selected(*panel), "/srv/gamma");

    // The one remaining row is 0 while gamma's entry is 2, so the expected answer tells the two
    // numberings apart.
    EXPECT_TRUE(panel->preview_event(key(px_key_enter)));
    EXPECT_EQ(answers, std::vector<int32_t>{2}) << "the entry's index, not its row";
    EXPECT_EQ(last_kind, int32_t(px_event_key));
    settle();
    EXPECT_TRUE(list_windows().empty()) << "the answer closes the panel's window";
    EXPECT_EQ(state.last_filter, "gam");
    ASSERT_EQ(state.recent.size(), 1u);
    EXPECT_EQ(state.recent.at(0), (std::pair<std::string, std::string>{"gam", "/srv/gamma"}));
}

TEST_F(filter_window_test, the_same_typing_preselects_the_entry_chosen_for_it) {
    filter_window* panel = open(factory);
    ASSERT_NE(panel, nullptr);
    type(*panel, "a");
    EXPECT_EQ(panel->source().row_count(), 3);
    panel->move_selection(true);
    // The pick is read back rather than named, so the test does not depend on how the three paths
    // rank for "a".
    const std::string picked = selected(*panel);
    ASSERT_NE(picked, "none");
    panel->choose(panel->source().selected_row());
    ASSERT_EQ(answers.size(), 1u);

    // Nothing was pumped since the choice, so the first window may still be listed; open() looks
    // at the last one.
    panel = open(factory);
    ASSERT_NE(panel, nullptr);
    type(*panel, "a");
    EXPECT_EQ(selected(*panel), picked);
    type(*panel, "zzz");
    EXPECT_EQ(selected(*panel), "none") << "no rows, no selection";
    EXPECT_TRUE(panel->preview_event(key(px_key_enter))) << "Enter on an empty list is taken";
    EXPECT_EQ(answers.size(), 1u) << "and chooses nothing";
}

// Of the remembered texts that begin with what is typed, the shortest whose entry is among the
// first rows picks the selection; the panel is never smaller than 380 by 500.
TEST_F(filter_window_test, the_shortest_remembered_text_beginning_with_the_typing_wins) {
    recent_entry_list_add(state.recent, "alp", "/home/u/alpha");
    recent_entry_list_add(state.recent, "ab", "/home/u/beta");
    recent_entry_list_add(state.recent, "abc", "/srv/gamma");
    recent_entry_list_add(state.recent, "b", "/srv/gamma");
    filter_window* panel = open(factory);
    ASSERT_NE(panel, nullptr);
    const rect bounds = list_windows().back()->get_root_control()->bounds();
    EXPECT_GE(bounds.x1 - bounds.x0, ui_scaled(380));
    EXPECT_GE(bounds.y1 - bounds.y0, ui_scaled(500));
    type(*panel, "a");
    ASSERT_EQ(panel->source().row_count(), 3);
    EXPECT_EQ(selected(*panel), "/home/u/beta")
        << "\"ab\" is shorter than \"alp\" and \"abc\"; \"b\" does not begin with \"a\"";
    // Only "alp" begins with "al", so the shorter "ab" no longer competes and alpha is selected.
    type(*panel, "al");
    EXPECT_EQ(selected(*panel), "/home/u/alpha");
}

TEST_F(filter_window_test, a_left_release_on_a_row_chooses_it_and_a_press_does_not) {
    filter_window* panel = open(factory);
    ASSERT_NE(panel, nullptr);
    px_mouse_button_event_t press{};
    press.button = px_button_left;
    // A click count of 1 makes this a press; the releases below carry 0.
    press.click_count = 1;
    EXPECT_FALSE(panel->row_mouse_event(1, press));
    px_mouse_button_event_t right = press;
    right.button = px_button_right;
    // Also a release, so only the button sets it apart from the one that chooses.
    right.click_count = 0;
    EXPECT_FALSE(panel->row_mouse_event(1, right));
    EXPECT_TRUE(answers.empty());
    px_mouse_button_event_t release = press;
    release.click_count = 0;
    // Read before the release, because choosing closes the panel's window.
    const int32_t entry = panel->source().ranked(1).entry;
    EXPECT_TRUE(panel->row_mouse_event(1, release));
    EXPECT_EQ(answers, std::vector<int32_t>{entry});
}

TEST_F(filter_window_test, a_cancel_answers_minus_one_once_and_forgets_the_text) {
    // Starts non-empty, or the final check for an empty text would prove nothing.
    state.last_filter = "old";
    filter_window* panel = open(factory);
    ASSERT_NE(panel, nullptr);
    // Keeps the panel alive past the Escape that closes its window, so that cancel() can be called
    // on it again.
    SP<filter_window> keep(panel);
    EXPECT_TRUE(panel->preview_event(key(px_key_escape)));
    // A second ending must add no second answer.
    panel->cancel();
    EXPECT_EQ(answers, std::vector<int32_t>{-1});
    EXPECT_EQ(last_kind, int32_t(px_event_key)) << "the Escape press that ended it";
    EXPECT_EQ(state.last_filter, "");
}

TEST_F(filter_window_test, no_window_answers_minus_one_at_once) {
    null_window_factory refusing;
    EXPECT_EQ(open(refusing), nullptr);
    // No settle() is needed: the callback has run by the time open() returns.
    EXPECT_EQ(answers, std::vector<int32_t>{-1});
    EXPECT_EQ(last_kind, 22);
}

} // namespace
