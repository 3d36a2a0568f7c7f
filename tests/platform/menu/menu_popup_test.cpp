// Context menus and the main-menu popup through a stand-in tracking hook on the headless platform.
#include "core/memory/memory_arena.h"
#include "platform/menu/main_menu.h"
#include "platform/menu/menu_parse.h"
#include "platform/menu/px_menu.h"
#include "platform/state/platform_state.h"
#include "platform/support/json_values.h"
#include "platform/support/platform_test_support.h"
#include "platform/support/recording_menu_delegate.h"

#include <gtest/gtest.h>

using test_support::recording_menu_delegate;

namespace {

// What the stand-in hook saw and the caption it picks ("" picks nothing).
struct hook_script {
    // Compared with the whole item text, marks included, so an entry shown as "&File" is not
    // matched by "File".
    std::string pick;
    int calls = 0;
    bool tracking_seen = false;
    vec2 position{};
    std::vector<std::string> texts;
};
// The hook is a free function without a context argument, so its script and its findings have to
// be global. SetUp resets them for each test.
hook_script popup_script;

uint32_t scripted_menu_popup(px_window_t*, vec2 position, native_menu& menu, const menu_entry_table&) {
    ++popup_script.calls;
    // Read during the call, because the flag is expected to be false again once the popup has
    // returned.
    popup_script.tracking_seen = px_state.menu_tracking;
    popup_script.position = position;
    popup_script.texts.clear();
    // Zero is the answer when no text matches, and the tests use it for a menu that was dismissed.
    uint32_t chosen = 0;
    for (const native_menu_item& item : menu.items) {
        popup_script.texts.push_back(item.text);
        if (item.text == popup_script.pick)
            chosen = item.id;
    }
    return chosen;
}

class menu_popup : public headless_platform {
protected:
    void SetUp() override {
        headless_platform::SetUp();
        popup_script = hook_script{};
        px_set_menu_popup_hook(scripted_menu_popup);
        px_set_default_menu_delegate(&app_delegate);
        window = open_window(new_log());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // window without checking it.
        ASSERT_NE(window, nullptr);
    }
    // The default delegate is a member of this fixture, so the platform's pointer to it is cleared
    // before the fixture is destroyed.
    void TearDown() override {
        px_set_menu_popup_hook(nullptr);
        px_set_default_menu_delegate(nullptr);
        headless_platform::TearDown();
    }

    // Fills root and returns the arena it was loaded with; the caller keeps the two together until
    // it moves both into the call that shows or installs the menu.
    std::unique_ptr<memory_arena> menu(const char* json, menu_item_t& root) {
        auto arena = std::make_unique<memory_arena>(2048, 2048);
        root = load_menu(parse_value(json), *arena);
        return arena;
    }

    recording_menu_delegate app_delegate;
    px_window_t* window = nullptr;
};

// A one-shot delegate whose runs outlive it.
class one_shot_delegate : public recording_menu_delegate {
public:
    one_shot_delegate(bool* deleted, std::vector<test_support::recorded_menu_run>& runs)
        : recording_menu_delegate(deleted), runs_(runs) {}
    void run(const char* command, px_window_t* window, void* user_data, bool position_given,
             bool with_event) override {
        // user_data is read as a vec2 only when a position was given; otherwise a zero position is
        // recorded. The value is copied, so the test can read it after the call.
        const vec2 where = position_given ? *static_cast<vec2*>(user_data) : vec2{};
        runs_.push_back({command, window, nullptr, position_given, with_event});
        positions.push_back(where);
    }
    // Static because the delegate is already destroyed when the test reads the positions. They
    // would carry over between passes, so the test clears them first.
    static inline std::vector<vec2> positions;

private:
    std::vector<test_support::recorded_menu_run>& runs_;
};

TEST_F(menu_popup, a_context_menu_runs_the_choice_with_its_position_and_deletes_its_delegate) {
    // The second pass picks nothing: no command may run, yet the delegate still has to be deleted.
    for (const std::string pick : {"Stage", ""}) {
        popup_script.pick = pick;
        one_shot_delegate::positions.clear();
        menu_item_t root;
        auto arena = menu(R"([{"caption": "Stage", "command": "stage"}, {"caption": "-"},
            {"caption": "Drop", "command": "drop"}])",
                          root);
        bool deleted = false;
        std::vector<test_support::recorded_menu_run> runs;
        auto delegate = std::make_unique<one_shot_delegate>(&deleted, runs);
        // With Drop hidden the separator would be last, so it goes too and the hook sees only
        // "Stage".
        delegate->states["drop"].visible = false;
        // Everything happens before this call returns: the menu is settled and shown, the choice
        // is run, and the delegate is destroyed.
        px_show_context_menu_with(window, vec2{12, 34}, std::move(root), std::move(arena),
                                  std::move(delegate));
        EXPECT_TRUE(deleted) << pick;
        EXPECT_TRUE(popup_script.tracking_seen);
        EXPECT_FALSE(px_state.menu_tracking);
        EXPECT_EQ(popup_script.texts, std::vector<std::string>{"Stage"}) << "settled before showing";
        EXPECT_EQ(popup_script.position.y, 34);
        // The choice goes to the delegate passed in, not to the default one.
        EXPECT_TRUE(app_delegate.runs.empty());
        if (pick.empty()) {
            EXPECT_TRUE(runs.empty());
            continue;
        }
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].command, "stage");
        EXPECT_EQ(runs[0].window, window);
        EXPECT_TRUE(runs[0].position_given);
        EXPECT_TRUE(runs[0].with_event);
        EXPECT_EQ(one_shot_delegate::positions[0].x, 12);
    }

    // Without a window nothing is shown, and the delegate still goes.
    bool deleted = false;
    std::vector<test_support::recorded_menu_run> runs;
    menu_item_t root;
    auto arena = menu(R"([{"caption": "Stage", "command": "stage"}])", root);
    popup_script.calls = 0;
    px_show_context_menu_with(nullptr, vec2{}, std::move(root), std::move(arena),
                              std::make_unique<one_shot_delegate>(&deleted, runs));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(popup_script.calls, 0);
}

TEST_F(menu_popup, the_main_menu_popup_runs_its_choice_and_ignores_a_reopen_within_250_ms) {
    menu_item_t root;
    auto arena =
        menu(R"([{"caption": "File", "mnemonic": "F", "children": [{"caption": "Quit", "command": "exit"}]},
        {"caption": "Fetch", "command": "fetch"}])",
             root);
    px_set_main_menu(std::move(root), std::move(arena));
    // Gives the popup its position: the hook is expected to see y 30.
    px_set_menu_button_anchor(window, vec2{4, 30});

    popup_script.pick = "Fetch";
    px_show_main_menu_popup(window);
    EXPECT_EQ(popup_script.calls, 1);
    EXPECT_EQ(popup_script.texts, (std::vector<std::string>{"&File", "Fetch"}));
    EXPECT_EQ(popup_script.position.y, 30);
    ASSERT_EQ(app_delegate.runs.size(), 1u);
    EXPECT_EQ(app_delegate.runs[0].command, "fetch");
    EXPECT_FALSE(app_delegate.runs[0].position_given);
    EXPECT_TRUE(app_delegate.runs[0].with_event);

    popup_script.pick = "";
    // The manual clock stands still during the popup, so the interval starts at the time of the
    // first call. At 249 ms the request is ignored, and 1 ms later it opens. The ignored request
    // therefore does not restart the interval.
    clock.advance(249);
    px_show_main_menu_popup(window);
    EXPECT_EQ(popup_script.calls, 1) << "the click that closed it";
    clock.advance(1);
    px_show_main_menu_popup(window);
    EXPECT_EQ(popup_script.calls, 2);
    EXPECT_EQ(app_delegate.runs.size(), 1u) << "dismissed";
    // A dismissed popup starts the interval as well, so an immediate reopen is ignored.
    px_show_main_menu_popup(window);
    EXPECT_EQ(popup_script.calls, 2) << "closed again just now";
}

} // namespace
