// Pointer selection in a text control on the headless platform, through the shipped pointer
// bindings: presses, double and triple clicks and drags by characters, words, lines and columns,
// the modifiers that extend and add, the drag's key handling, and the results a double click opens.
#include "platform/px_drag.h"
#include "platform/px_drag_headless.h"
#include "platform/px_event.h"
#include "platform/px_headless.h"
#include "platform/px_headless_clipboard.h"
#include "platform/support/json_values.h"
#include "platform/window/pointer_binding.h"
#include "render/support/text_font_support.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/text_drag_handler.h"
#include "text/view/support/selection_window_test.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/resources/settings/settings.h"
#include "ui/window/support/window_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test_support::selection_scene;
using test_support::text_mouse_test;

// Rows: "alpha beta gamma" 0-16, "second line here" 17-33, "third" 34-39, "fourth line is long" 40-59.
const char* const sample = "alpha beta gamma\nsecond line here\nthird\nfourth line is long\n";

// The rows share one window and one text. Each row first sets its own starting selection and ends
// with the button released, so the rows do not depend on their order.
TEST_F(text_mouse_test, presses_and_drags_select_by_characters_words_lines_and_columns) {
    open_scene({sample});
    // A position is a row and a column, and the sample's row starts turn it into an offset: row 1,
    // column 3 is 17 + 3 = 20. In expected each region has its anchor first and its caret second,
    // so 2-20 was dragged forward and 20-2 backward.
    struct row {
        const char* name;
        std::vector<text_region> before;
        uint32_t modifiers;
        int clicks;
        int32_t from_row, from_column, to_row, to_column;
        const char* expected;
    };
    // A drag by words joins the whole pressed word with the whole word under the pointer: offset 7
    // lies in "beta" (6-10) and offset 19 in "second" (17-23), which gives 6-23. Going backward,
    // the anchor is the pressed word's far end, hence 23-0. A column drag cuts the same columns
    // out of the rows it crosses: columns 6 to 9 give 6-9, 23-26 and 46-49, while "third", five
    // characters long, gets no region. Column 3 does exist in "third", so the zero-width drag
    // leaves a caret there, at 37.
    const row rows[] = {
        {"characters forward", {}, 0, 1, 0, 2, 1, 3, "2-20"},
        {"characters backward", {}, 0, 1, 1, 3, 0, 2, "20-2"},
        {"a press replaces the selection", {{40, 45}}, 0, 1, 0, 2, 0, 4, "2-4"},
        {"words from a double click", {}, 0, 2, 0, 7, 1, 2, "6-23"},
        {"words backward keep the pressed word", {}, 0, 2, 1, 2, 0, 1, "23-0"},
        {"a triple click selects the line with its newline", {}, 0, 3, 1, 4, 1, 4, "17-34"},
        {"lines from a triple click", {}, 0, 3, 1, 4, 2, 1, "17-40"},
        {"shift extends the last region", {{2, 4}}, px_mod_shift, 1, 1, 3, 1, 3, "2-20"},
        {"shift extends backward, keeping the far end as anchor",
         {{20, 25}},
         px_mod_shift,
         1,
         0,
         3,
         0,
         3,
         "25-3"},
        {"ctrl adds a region", {{2, 4}}, px_mod_ctrl, 1, 1, 0, 1, 6, "2-4 17-23"},
        {"alt selects columns over uneven lines", {}, px_mod_alt, 1, 0, 6, 3, 9, "6-9 23-26 46-49"},
        {"a zero-width column drag leaves a caret per row", {}, px_mod_alt, 1, 0, 3, 2, 3, "3-3 20-20 37-37"},
        {"alt with ctrl adds columns",
         {{40, 45}},
         px_mod_alt | px_mod_ctrl,
         1,
         0,
         0,
         1,
         2,
         "0-2 17-19 40-45"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        select(0, r.before);
        drag(scene->point_at(0, r.from_row, r.from_column), scene->point_at(0, r.to_row, r.to_column),
             r.modifiers, r.clicks);
        EXPECT_EQ(scene->selection(0), r.expected);
        EXPECT_FALSE(w->is_dragging());
    }
}

TEST_F(text_mouse_test, a_press_in_the_gutter_selects_the_line) {
    open_scene({sample}, true);
    const vec2 in_text = scene->point_at(0, 1, 2);
    // Only y comes from the text row. x lies 2 inside the control's left edge, so the press names
    // row 1 without touching its characters. The expected end, 34, is the start of the next row,
    // which takes in the newline at 33.
    const double gutter_x = scene->texts[0]->bounds_in_window().x0 + 2;
    drag({gutter_x, in_text.y}, {gutter_x, in_text.y});
    EXPECT_EQ(scene->selection(0), "17-34");
}

// The events are sent one by one because drag() also releases the button, and the keys have to
// arrive while it is still down.
TEST_F(text_mouse_test, keys_end_a_drag_but_modifiers_do_not) {
    open_scene({sample});
    clock.advance(5000);
    px_headless_button(native, px_button_left, true, scene->point_at(0, 0, 1));
    px_headless_motion(native, scene->point_at(0, 0, 3));
    pump();
    px_headless_key(native, px_key_shift, true, px_mod_shift);
    px_headless_motion(native, scene->point_at(0, 0, 5));
    pump();
    EXPECT_TRUE(w->is_dragging()) << "shift leaves the drag running";
    EXPECT_EQ(scene->selection(0), "1-5");
    px_headless_key(native, px_key_escape, true, 0);
    pump();
    EXPECT_FALSE(w->is_dragging()) << "escape ends it";
    // The button is still down for this motion. A live drag would extend the selection to offset
    // 19, so an unchanged 1-5 shows that the motion and the late release no longer select.
    px_headless_motion(native, scene->point_at(0, 1, 2));
    px_headless_button(native, px_button_left, false, scene->point_at(0, 1, 2));
    pump();
    EXPECT_EQ(scene->selection(0), "1-5");
}

TEST_F(text_mouse_test, a_press_inside_the_selection_waits_for_a_text_drag) {
    open_scene({sample});
    int drags = 0;
    // The peer stands in for the receiving side of a drag and drop. Its count tells a drag of the
    // text from a drag that selects.
    px_headless_set_drag_peer([&](px_drag_drop_data&) {
        ++drags;
        return uint32_t(px_drop_effect_none);
    });
    // Released where it was pressed: a caret there.
    select(0, {{0, 10}});
    // Offset 4 lies inside 0-10, so the press alone decides nothing: the control has to wait for a
    // movement or for the release.
    drag(scene->point_at(0, 0, 4), scene->point_at(0, 0, 4));
    EXPECT_EQ(scene->selection(0), "4-4");
    EXPECT_EQ(drags, 0);
    // Moved: the text is dragged out and the selection stays.
    select(0, {{0, 10}});
    // The pointer ends at offset 17 + 8 = 25. Had this drag selected, the result would be 4-25.
    drag(scene->point_at(0, 0, 4), scene->point_at(0, 1, 8));
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(scene->selection(0), "0-10");
    // With "drag_text" off the press selects at once.
    scene->texts[0]->widget_settings()->set("drag_text", value(false));
    select(0, {{0, 10}});
    drag(scene->point_at(0, 0, 4), scene->point_at(0, 0, 6));
    EXPECT_EQ(scene->selection(0), "4-6");
    EXPECT_EQ(drags, 1);
    // The peer holds a reference to the local counter, so it has to be removed before the test
    // returns.
    px_headless_set_drag_peer(nullptr);
}

TEST_F(text_mouse_test, a_field_that_masks_its_text_never_drags_it_out_nor_serves_it) {
    open_scene({"secret words"});
    scene->texts[0]->widget_settings()->set("password", value(true));
    int drags = 0;
    // This peer would accept a copy, so a count of 0 means that the control never offered its
    // text.
    px_headless_set_drag_peer([&](px_drag_drop_data&) {
        ++drags;
        return uint32_t(px_drop_effect_copy);
    });
    // Emptied first, so that text found after the selection below could not be left over from
    // earlier.
    px_headless_clipboard_clear();
    drag(scene->point_at(0, 0, 0), scene->point_at(0, 0, 6));
    EXPECT_EQ(scene->selection(0), "0-6");
    EXPECT_FALSE(px_headless_clipboard_data(px_clipboard_t::selection, "UTF8_STRING"));
    drag(scene->point_at(0, 0, 2), scene->point_at(0, 0, 9));
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(scene->selection(0), "2-9") << "a press in the selection selects at once";
    // -1 is neither of the two cursor values, so a call that writes nothing cannot pass for one.
    // Offset 4 lies inside 2-9, where a field with draggable text answers 0.
    int32_t cursor = -1;
    scene->texts[0]->cursor_at(scene->point_at(0, 0, 4), cursor);
    EXPECT_EQ(cursor, 1) << "no drag, so no arrow over the selection";
    px_headless_set_drag_peer(nullptr);
}

TEST_F(text_mouse_test, the_cursor_is_an_arrow_over_draggable_selections_and_the_gutter) {
    open_scene({sample}, true);
    skyline_text_control& text = *scene->texts[0];
    // With 0-5 selected, offset 2 is inside and answers 0, and offset 19 is outside and answers 1.
    // The gutter answers 0 even beside row 1, which has no selected text.
    select(0, {{0, 5}});
    int32_t cursor = -1;
    EXPECT_TRUE(text.cursor_at(scene->point_at(0, 0, 2), cursor));
    EXPECT_EQ(cursor, 0);
    text.cursor_at(scene->point_at(0, 1, 2), cursor);
    EXPECT_EQ(cursor, 1);
    text.cursor_at({text.bounds_in_window().x0 + 2, scene->point_at(0, 1, 2).y}, cursor);
    EXPECT_EQ(cursor, 0);
}

// Double clicks on build output: the file and line of a result go to the owner's callback.
TEST_F(text_mouse_test, a_double_click_on_a_result_line_opens_it) {
    // The groups of file_regex are path, line, column and message; those of line_regex start at
    // the line. A missing or empty column group gives 0, and without a message group the whole row
    // is the message.
    struct row {
        const char* name;
        const char* text;
        const char* file_regex;
        const char* line_regex;
        int32_t click_row;
        const char* opened; // "path line column message", or empty: a word was selected
        bool callback = true;
    };
    const row rows[] = {
        {"file and line", "a/b.c:12 bad\n", "^([^:]+):(\\d+)", "", 0, "/work/a/b.c 12 0 a/b.c:12 bad"},
        {"a file in angle brackets stays as it is", "<stdin>:3:4\n", "^([^:]+):(\\d+):(\\d+)", "", 0,
         "<stdin> 3 4 <stdin>:3:4"},
        {"the message group", "x.h:7: oops\n", "^([^:]+):(\\d+):()\\s*(.*)$", "", 0, "/work/x.h 7 0 oops"},
        {"the file from a row above", "src/x.cpp\n  3: oops\n", "^(\\S+\\.cpp)$", "^\\s+(\\d+):()\\s*(.*)$",
         1, "/work/src/x.cpp 3 0 oops"},
        {"no file above selects the word", "  3: oops\n", "^(\\S+\\.cpp)$", "^\\s+(\\d+):()\\s*(.*)$", 0, ""},
        {"a line pattern without a file pattern selects the word", "  3: oops\n", "", "^\\s+(\\d+):", 0, ""},
        {"a broken pattern selects the word", "a.c:1\n", "([", "", 0, ""},
        {"without a callback the word is selected", "src/x.cpp\n  3: oops\n", "^(\\S+\\.cpp)$",
         "^\\s+(\\d+):()\\s*(.*)$", 1, "", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        open_scene({r.text});
        skyline_widget_control& text = *scene->texts[0];
        text.widget_settings()->set("result_file_regex", value(r.file_regex));
        text.widget_settings()->set("result_line_regex", value(r.line_regex));
        text.widget_settings()->set("result_base_dir", value("/work"));
        std::string opened;
        if (r.callback)
            text.result_callback = [&](const std::string& path, int32_t line, int32_t column,
                                       const std::u32string& m) {
                opened = path + " " + std::to_string(line) + " " + std::to_string(column) + " " +
                         utf32_to_utf8(u32_range(m));
            };
        // Offsets count from the start of the whole text: after "src/x.cpp" and its newline, row 1
        // starts at 10 and the click lands at 13.
        const int64_t row_start = text.view().buffer().text_point(r.click_row, 0, 1);
        const vec2 p = scene->point_of(0, row_start + 3);
        drag(p, p, 0, 2);
        EXPECT_EQ(opened, r.opened);
        // Only a bare caret at the clicked offset, such as 13-13, is ruled out. Which word gets
        // selected is left open.
        if (!*r.opened) {
            EXPECT_NE(scene->selection(0),
                      std::to_string(row_start + 3) + "-" + std::to_string(row_start + 3))
                << "a word was selected";
        }
        // The callback refers to this round's string, so the window is closed while that string
        // still exists.
        close_window();
    }
}

TEST_F(text_mouse_test, a_double_click_in_the_gutter_selects_everything) {
    open_scene({sample}, true);
    skyline_text_control& text = *scene->texts[0];
    const double gutter_x = text.bounds_in_window().x0 + 2;
    drag({gutter_x, scene->point_at(0, 1, 0).y}, {gutter_x, scene->point_at(0, 1, 0).y}, 0, 2);
    EXPECT_EQ(scene->selection(0), "0-60");
    // The command takes the pointer from a nested event object in window coordinates. By words in
    // the gutter it covers the whole text, as the double click did; subtracted from 0-60 that
    // leaves no text selected, only a caret at 0.
    value::object event;
    event["x"] = value(gutter_x);
    event["y"] = value(scene->point_at(0, 1, 0).y);
    value::object args;
    args["by"] = value("words");
    args["subtractive"] = value(true);
    args["event"] = value(std::move(event));
    EXPECT_TRUE(text.run_command("drag_select", value(std::move(args)), {}));
    EXPECT_EQ(scene->selection(0), "0-0");
}

} // namespace

namespace {

// Held below the text, the pointer keeps extending the selection as the drag's ticks scroll it.
TEST_F(text_mouse_test, a_drag_held_below_the_text_scrolls_it_on_every_tick) {
    std::string lines;
    // The text has to be taller than the window, or the position checked at the end could not
    // leave 0.
    for (int i = 0; i < 60; ++i)
        lines += "line " + std::to_string(i) + "\n";
    open_scene({lines});
    skyline_widget_control& text = *scene->texts[0];
    const rect visible = text.visible_bounds_in_window();
    clock.advance(5000);
    px_headless_button(native, px_button_left, true, scene->point_at(0, 0, 1));
    // This is the last motion before the release. The pointer stays 30 below the visible text, so
    // later growth of the selection comes from the ticks alone.
    px_headless_motion(native, {visible.x0 + 20, visible.y1 + 30});
    pump();
    const int64_t first_end = text.view().selection()->regions().regions.back().b;
    // The window's frames carry the drag's ticks.
    for (int i = 1; i <= 40; ++i) {
        clock.advance(16);
        // The factor i makes each frame later than the one before, even while animation_time()
        // stands still.
        px_headless_frame(animation_time() + 0.016 * i);
        pump();
    }
    const int64_t later_end = text.view().selection()->regions().regions.back().b;
    EXPECT_GT(later_end, first_end) << "the ticks went on selecting";
    EXPECT_GT(text.view().displayed_position.y, 0) << "and scrolled";
    px_headless_button(native, px_button_left, false, {visible.x0 + 20, visible.y1 + 30});
    pump();
    EXPECT_FALSE(w->is_dragging());
}

} // namespace
