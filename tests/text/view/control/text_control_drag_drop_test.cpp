// Selected text dragged out of a text control and dropped into one, on the headless platform whose
// drag peer drops the dragged data where a row says: moves and copies within one text and between
// two, the refusals, and the selection clipboard that follows the selection.
#include "platform/px_clipboard.h"
#include "platform/px_drag.h"
#include "platform/px_drag_headless.h"
#include "platform/px_headless_clipboard.h"
#include "platform/window/command_string.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/view/support/selection_window_test.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/tree/control_message.h"
#include "ui/resources/settings/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using test_support::text_mouse_test;

// Presses inside the selection of area 0 and moves away: the peer drops the data.
class text_drag_drop_test : public text_mouse_test {
protected:
    // The start must lie inside a selected region, or the press would begin a new selection. Eight
    // units on both axes are enough for the press to become a drag.
    void drag_out(vec2 from) { drag(from, {from.x + 8, from.y + 8}); }
};

TEST_F(text_drag_drop_test, dragged_text_moves_or_copies_where_it_is_dropped) {
    // The target and position say where the drop lands, counted in the text before anything moves.
    // The effect is what the peer reports back to the source if the drop is taken: after a move
    // the source removes its text, after a copy it keeps it.
    struct row {
        const char* name;
        std::vector<text_region> selected;
        size_t target;
        int64_t at;
        uint32_t effect;
        bool read_only;
        const char* source_after;
        const char* target_after;
        bool dropped;
    };
    // In the first row "alpha" is dropped at 10, behind "beta". Removing the five dragged
    // characters shifts that place to 5, so the result is " beta", "alpha", " gamma". An insert
    // position that wasn't adjusted would land in the middle of "gamma".
    const row rows[] = {
        {"a move later in the same text",
         {{0, 5}},
         0,
         10,
         px_drop_effect_move,
         false,
         " betaalpha gamma",
         "one two",
         true},
        {"a move earlier in the same text",
         {{11, 16}},
         0,
         0,
         px_drop_effect_move,
         false,
         "gammaalpha beta ",
         "one two",
         true},
        {"a copy in the same text",
         {{0, 5}},
         0,
         16,
         px_drop_effect_copy,
         false,
         "alpha beta gammaalpha",
         "one two",
         true},
        {"a drop onto the selection is refused",
         {{0, 10}},
         0,
         7,
         px_drop_effect_move,
         false,
         "alpha beta gamma",
         "one two",
         false},
        {"a move into the other text",
         {{0, 5}},
         1,
         3,
         px_drop_effect_move,
         false,
         " beta gamma",
         "onealpha two",
         true},
        {"a read-only text refuses",
         {{0, 5}},
         1,
         3,
         px_drop_effect_move,
         true,
         "alpha beta gamma",
         "one two",
         false},
        {"regions go joined by a line break",
         {{0, 5}, {11, 16}},
         1,
         0,
         px_drop_effect_copy,
         false,
         "alpha beta gamma",
         "alpha\ngammaone two",
         true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        open_scene({"alpha beta gamma", "one two"});
        skyline_widget_control& target = *scene->texts[r.target];
        target.view().buffer().read_only = r.read_only;
        // The point is worked out while the text is still unchanged, since the peer runs in the
        // middle of the drag.
        const vec2 drop_point = scene->point_of(r.target, r.at);
        // Empty means that the peer was never called, which is different from a drop that was
        // refused with 0.
        std::optional<int32_t> accepted;
        // The peer stands for the whole journey over the target: asking for the format, entering,
        // then dropping. It captures locals by reference, so it has to be removed before they go
        // out of scope.
        px_headless_set_drag_peer([&](px_drag_drop_data& data) {
            const std::vector<std::string> formats{"text/plain"};
            drag_data offered;
            offered.formats = &formats;
            // This also holds for the rows that end in a refusal, so the format and the hover
            // state don't tell whether a drop will be taken. The drop call decides that.
            EXPECT_EQ(target.accepted_drop_format(drop_point, formats, 0), "text/plain");
            target.drag_enter(drop_point, offered, int32_t(data.allowed_effects()));
            EXPECT_TRUE(target.drag_hover);
            // While hovering only the list of formats is given; the data itself is handed over
            // with the drop.
            drag_data dropped;
            dropped.dropped = &data;
            accepted = target.drop(drop_point, dropped);
            EXPECT_FALSE(target.drag_hover);
            // A refused drop must report no effect, because a move would make the source delete
            // text that arrived nowhere.
            return *accepted ? r.effect : uint32_t(px_drop_effect_none);
        });
        select(0, r.selected);
        // One character past the region's start is inside the selection. With several regions
        // pressing in the first drags them all.
        drag_out(scene->point_of(0, r.selected[0].a + 1));
        px_headless_set_drag_peer(nullptr);
        ASSERT_TRUE(accepted.has_value()) << "the text was dragged out";
        EXPECT_EQ(*accepted != 0, r.dropped);
        EXPECT_EQ(scene->texts[0]->text(), r.source_after);
        EXPECT_EQ(scene->texts[1]->text(), r.target_after);
        close_window();
    }
}

TEST_F(text_drag_drop_test, a_move_within_the_text_is_one_undo_step) {
    open_scene({"alpha beta gamma"});
    skyline_widget_control& text = *scene->texts[0];
    const vec2 drop_point = scene->point_of(0, 16);
    px_headless_set_drag_peer([&](px_drag_drop_data& data) {
        drag_data dropped;
        dropped.dropped = &data;
        return text.drop(drop_point, dropped) ? uint32_t(px_drop_effect_move) : uint32_t(px_drop_effect_none);
    });
    select(0, {{0, 6}});
    drag_out(scene->point_of(0, 2));
    px_headless_set_drag_peer(nullptr);
    EXPECT_EQ(text.text(), "beta gammaalpha ");
    // The six characters "alpha " leave the front, so the drop at 16 lands at 10 and the inserted
    // text runs to 16.
    EXPECT_EQ(scene->selection(0), "10-16") << "the dropped text is selected";
    // A single undo has to bring back both the insertion and the removal. If they were two steps,
    // one of them would still show in the text.
    EXPECT_TRUE(text.run_command("undo", value(), {}));
    EXPECT_EQ(text.text(), "alpha beta gamma");
}

// At a zoom other than 1 the point that refuses a drop and the point that places it are one: a drop
// the refusal lets through never lands inside the dragged text.
TEST_F(text_drag_drop_test, at_a_zoom_the_refusal_and_the_insert_position_agree) {
    open_scene({"alpha beta gamma"});
    skyline_widget_control& text = *scene->texts[0];
    TextBufferView& view = text.view();
    view.zoom = 2;
    select(0, {{11, 16}});
    const vec2 origin = text.window_text_origin();
    // Window x of a layout x: halved by the zoom.
    const auto at_layout_x = [&](int64_t position) {
        const vec2 layout = view.text_to_layout(position);
        // The extra unit puts the point just inside the character, and a quarter of the line
        // height in the window is half a line in the layout at this zoom.
        return vec2{origin.x + (layout.x + 1) / 2, origin.y + view.line_height() / 4};
    };
    // Over "gamma" once zoomed, though over "beta" without the zoom.
    const vec2 inside = at_layout_x(13);
    // -1 means that nothing may be dropped here.
    EXPECT_EQ(text.drop_position(inside), -1);
    EXPECT_EQ(text.drop_position(at_layout_x(4)), 4);
    // Hand-made data lets the drop be tried without a drag under way, so the refusal rests on the
    // selection under the point.
    struct dropped_text final : px_drag_drop_data {
        std::vector<substring> types() override { return {substring("text/plain")}; }
        uint32_t allowed_effects() override { return px_drop_effect_move; }
        // The text is appended to the buffer passed in, and true says that the format was found.
        bool get_data(substring, std::string& out) override {
            out += "gamma";
            return true;
        }
        void moved(substring) override {}
    } data;
    drag_data drop;
    drop.dropped = &data;
    // 0 is the effect of a refused drop, and it goes with a text that is left as it was.
    EXPECT_EQ(text.drop(inside, drop), 0);
    EXPECT_EQ(text.text(), "alpha beta gamma");
}

TEST_F(text_drag_drop_test, the_selection_clipboard_follows_the_selection_and_the_middle_button_pastes_it) {
    // The headless clipboard is shared by all tests in the process, so it is emptied before it is
    // looked at.
    px_headless_clipboard_clear();
    open_scene({"alpha beta gamma", "one two"});
    drag(scene->point_of(0, 0, 0), scene->point_of(0, 5, 0));
    EXPECT_EQ(px_headless_clipboard_data(px_clipboard_t::selection, "UTF8_STRING"), "alpha");
    // The selection changes: so does what other programs read.
    select(0, {{0, 5}, {11, 16}});
    // No copy was made between the two reads. Several regions are joined by a line break, as they
    // are when dragged.
    EXPECT_EQ(px_headless_clipboard_data(px_clipboard_t::selection, "UTF8_STRING"), "alpha\ngamma");
    std::string read;
    EXPECT_TRUE(px_read_clipboard(px_clipboard_t::selection, &read, {}, nullptr));
    EXPECT_EQ(read, "alpha\ngamma");

    const vec2 at = scene->point_of(1, 3);
    clock.advance(5000);
    px_headless_button(native, px_button_middle, true, at);
    px_headless_button(native, px_button_middle, false, at);
    // The paste shows only after the window's pending events have been handled.
    pump();
    EXPECT_EQ(scene->texts[1]->text(), "onealpha\ngamma two") << "pasted where the middle button was pressed";
}

TEST_F(text_drag_drop_test, losing_the_selection_clipboard_clears_the_selection_only_when_asked) {
    struct row {
        const char* name;
        bool clear_selection;
        // The three ways differ in who takes the selection clipboard over, and each of them has to
        // reach the text that owned it.
        int how; // 0 another text selects, 1 another program copies, 2 our own copy
        const char* after;
    };
    // Where the selection is given up, it collapses to its caret end, so 0-5 becomes 5-5. With the
    // setting off the old selection stays visible although the clipboard already holds the other
    // text's.
    const row rows[] = {
        {"another text selects, clear_selection on", true, 0, "5-5"},
        {"another text selects, clear_selection off", false, 0, "0-5"},
        {"another program copies", true, 1, "5-5"},
        {"a copy of our own replaces the owner", true, 2, "5-5"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        px_headless_clipboard_clear();
        open_scene({"alpha beta gamma", "one two"});
        // The setting belongs to the text that loses the clipboard, so it is set on area 0 and not
        // on the one that takes over.
        scene->texts[0]->widget_settings()->set("clear_selection", value(r.clear_selection));
        drag(scene->point_of(0, 0, 0), scene->point_of(0, 5, 0));
        ASSERT_EQ(scene->selection(0), "0-5");
        if (r.how == 0)
            drag(scene->point_of(1, 0, 0), scene->point_of(1, 3, 0));
        else if (r.how == 1)
            px_headless_clipboard_set(px_clipboard_t::selection, {{"UTF8_STRING", "theirs"}});
        else
            px_copy_to_clipboard(px_clipboard_t::selection, "ours", {}, {}, {});
        EXPECT_EQ(scene->selection(0), r.after);
        const char* expected = r.how == 0 ? "one" : r.how == 1 ? "theirs" : "ours";
        // The clipboard must hold the new owner's text. Clearing the old selection must not wipe
        // or overwrite it.
        EXPECT_EQ(px_headless_clipboard_data(px_clipboard_t::selection, "UTF8_STRING"), expected);
        close_window();
    }
    // A closed window's text is no longer served.
    open_scene({"alpha"});
    drag(scene->point_of(0, 0, 0), scene->point_of(0, 5, 0));
    EXPECT_EQ(px_headless_clipboard_data(px_clipboard_t::selection, "UTF8_STRING"), "alpha");
    close_window();
    // The text was served on behalf of the window, so closing it leaves nothing to read, not even
    // the last value.
    EXPECT_FALSE(px_headless_clipboard_data(px_clipboard_t::selection, "UTF8_STRING"));
}

} // namespace
