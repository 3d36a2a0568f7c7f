// Drags under the headless backend: an incoming drag reaches the window handler in DIP with the
// effects its keys allow, and an outgoing drag removes the source's text only after a real move.
#include <gtest/gtest.h>

#include <memory>

#include "platform/px_drag.h"
#include "platform/px_drag_headless.h"
#include "platform/support/drag_test_support.h"
#include "platform/support/platform_test_support.h"

namespace {

using test_support::effects::copy;
using test_support::effects::move;

class headless_drag : public headless_platform {
protected:
    void SetUp() override {
        px_headless_config config;
        config.system_scale = 2;
        start(config);
    }
    void TearDown() override {
        px_headless_drag_leave();
        px_headless_set_drag_peer(nullptr);
        headless_platform::TearDown();
    }

    text_window_handler* open_text_window(std::string text = {}) {
        auto owned = std::make_unique<text_window_handler>(new_log(), std::move(text));
        text_window_handler* handler = owned.get();
        px_window_t* window =
            px_create_window(std::move(owned), nullptr, 200, 100, "text", rgba8{0xFFFFFFFF}, 0);
        windows.push_back(window);
        return handler;
    }

    std::vector<px_window_t*> windows;
};

TEST_F(headless_drag, positions_enter_then_move_over_and_the_drop_takes_the_last_answer) {
    text_window_handler* a = open_text_window();
    text_window_handler* b = open_text_window("b:");
    const std::vector<std::string> text{"text/plain"};

    EXPECT_EQ(px_headless_drag_over(windows[0], {40, 20}, text, copy | move), move);
    ASSERT_EQ(a->positions.size(), 1u);
    EXPECT_TRUE(a->positions[0].enter);
    EXPECT_EQ(a->positions[0].point.x, 20);
    EXPECT_EQ(a->positions[0].point.y, 10);
    EXPECT_EQ(a->positions[0].types, text);
    EXPECT_EQ(a->positions[0].allowed, int(copy | move));

    // Over the other window: the first hears the drag leave, the second is entered, then passed over.
    EXPECT_EQ(px_headless_drag_over(windows[1], {10, 10}, text, copy | move, px_mod_ctrl), copy);
    EXPECT_EQ(a->leaves, 1);
    b->choose = [](int) { return int(move); };
    EXPECT_EQ(px_headless_drag_over(windows[1], {12, 10}, text, copy | move), move);
    ASSERT_EQ(b->positions.size(), 2u);
    EXPECT_TRUE(b->positions[0].enter);
    EXPECT_EQ(b->positions[0].allowed, int(copy));
    EXPECT_FALSE(b->positions[1].enter);

    // The drop reports the effect chosen at the last position.
    EXPECT_EQ(px_headless_drag_drop("dropped"), move);
    EXPECT_EQ(b->text, "b:dropped");
    EXPECT_EQ(b->drops, 1);
    EXPECT_EQ(b->leaves, 0);
    EXPECT_EQ(a->drops, 0);
}

TEST_F(headless_drag, an_effect_the_source_does_not_allow_is_never_reported) {
    text_window_handler* a = open_text_window();
    // The handler insists on a move; the source allows a copy and Shift leaves nothing.
    a->choose = [](int) { return int(move); };
    EXPECT_EQ(px_headless_drag_over(windows[0], {5, 5}, {"text/plain"}, copy, px_mod_shift), 0u);
    EXPECT_EQ(a->positions.back().allowed, 0);
    EXPECT_EQ(px_headless_drag_drop("x", px_mod_shift), 0u);
    EXPECT_EQ(a->drops, 0);
    EXPECT_EQ(a->leaves, 1);

    // A handler that refuses the drop reports nothing either.
    a->choose = [](int allowed) { return allowed; };
    a->refuse_drops = true;
    EXPECT_EQ(px_headless_drag_over(windows[0], {5, 5}, {"text/plain"}, copy), copy);
    EXPECT_EQ(px_headless_drag_drop("x"), 0u);
    EXPECT_EQ(a->drops, 1);
    EXPECT_EQ(a->text, "");
}

TEST_F(headless_drag, an_outgoing_move_removes_the_text_only_after_the_target_took_it) {
    struct row {
        uint32_t source_effects;
        bool peer_reads;
        uint32_t answer;
        bool removed;
    };
    const row rows[] = {
        {copy | move, true, move, true},   {copy | move, true, copy, false},
        {copy | move, false, move, false}, // a move of data nobody read would lose it
        {copy, true, move, false},         // not allowed: taken as nothing
        {copy | move, true, 0, false},
    };
    for (const row& r : rows) {
        std::string text = "dragged";
        std::vector<std::string> moved;
        std::string received;
        px_headless_set_drag_peer([&](px_drag_drop_data& data) {
            if (r.peer_reads)
                EXPECT_TRUE(data.get_data("text/plain", received));
            EXPECT_EQ(data.allowed_effects(), r.source_effects);
            return r.answer;
        });
        EXPECT_TRUE(px_start_drag(std::make_unique<text_drag_data>(text, moved, r.source_effects)));
        EXPECT_EQ(text.empty(), r.removed) << r.source_effects << " " << r.answer;
        EXPECT_EQ(moved, r.removed ? std::vector<std::string>{"text/plain"} : std::vector<std::string>{});
        if (r.peer_reads)
            EXPECT_EQ(received, "dragged");
    }
    // Without a peer the drag is cancelled.
    px_headless_set_drag_peer(nullptr);
    std::string text = "kept";
    std::vector<std::string> moved;
    EXPECT_TRUE(px_start_drag(std::make_unique<text_drag_data>(text, moved, copy | move)));
    EXPECT_EQ(text, "kept");
}

} // namespace
