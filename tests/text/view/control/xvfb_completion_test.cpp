// The completion list in a real window on a private Xvfb server, driven by XTest keys: asked for on
// the text's last line it opens above the caret, a popup shown meanwhile sits beside it and goes
// back to its own place when the list hides, typing narrows it and Enter inserts its entry.
#include "platform/px_placement.h"
#include "platform/px_window.h"
#include "platform/support/json_values.h"
#include "platform/support/xvfb_session.h"
#include "platform/window/key_binding_table.h"
#include "render/raster/skia_render_context.h"
#include "render/support/text_font_support.h"
#include "support/loop_pump.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/view/completions/auto_complete_handler.h"
#include "text/view/completions/auto_complete_source.h"
#include "text/view/completions/auto_complete_window.h"
#include "text/view/popup/html_popup_window.h"
#include "text/view/support/text_control_scene.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/window.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/support/window_test_controls.h"

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <fstream>

namespace {

using test_support::closing_owner;
using test_support::on_path;
using test_support::painted_root;
using test_support::pump_until;
using test_support::text_control_scene;
using test_support::xvfb_session;

// Presses and releases k, inside a press of the modifier when one is given; NoSymbol means a plain
// key. The events reach whichever window has the input focus.
void key(Display* peer, KeySym k, KeySym modifier = NoSymbol) {
    if (modifier != NoSymbol)
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, modifier), True, CurrentTime);
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, k), True, CurrentTime);
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, k), False, CurrentTime);
    if (modifier != NoSymbol)
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, modifier), False, CurrentTime);
    XSync(peer, False);
}

// Each row holds an index into the source's entries, so the texts come back in the order of the
// rows, not of the entries. With no source the result is empty.
std::vector<std::string> shown_rows(auto_complete_handler& handler) {
    std::vector<std::string> rows;
    if (auto_complete_source* source = handler.source())
        for (const auto& row : source->rows())
            rows.push_back(source->entries()[size_t(row.entry)].display_text().to_string());
    return rows;
}

// The popup's rectangle on the screen, from the window that hosts it.
rect screen_rect_of(control& c) {
    // Adds the control's place in its host window to that window's origin on the screen. The
    // control must already have a window, which is why callers wait for window() to be non-null
    // first.
    const rect in_window = c.bounds_in_window();
    const vec2 origin = px_client_to_screen(c.window()->native_window());
    return {origin.x + in_window.x0, origin.y + in_window.y0, origin.x + in_window.x1,
            origin.y + in_window.y1};
}

TEST(xvfb_completion, the_list_opens_above_a_caret_on_the_last_line_narrows_and_enter_inserts) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    test_support::use_test_fonts();
    // The shipped keymap's entries for the list.
    key_binding_table table;
    // Enter is bound to commit_completion only under the auto_complete_visible condition, so that
    // binding takes part only while the list is showing.
    parse_key_bindings(table, parse_value(R"([
        {"keys": ["ctrl+space"], "command": "auto_complete"},
        {"keys": ["enter"], "command": "commit_completion", "context": [{"key": "auto_complete_visible"}]}
    ])"));
    const int width = text_control_scene::width, height = text_control_scene::height;
    closing_owner owner;
    // The factory keeps working from the table's address, so the table is declared first and
    // outlives it.
    default_window_factory factory(&table, nullptr, nullptr);
    xvfb_session session;
    ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    install_raster_renderer();
    text_control_scene scene;
    skyline_text_control& file = *scene.file;
    TextBufferView& view = file.view();
    // The caret on the text's last line, which ends the control's viewport.
    const int64_t end = view.buffer().size();
    view.selection()->regions().regions = {{end, end}};
    // The extra root around the scene's own root supplies the draws count that the wait for the
    // first paint needs.
    SP<painted_root> root = make_sp<painted_root>();
    root->set_bounds({0, 0, double(width), double(height)});
    root->add_child(scene.root.get());
    window* w = factory.create_window(nullptr, width, height, "Corvane completion", 0, root.get());
    ASSERT_NE(w, nullptr);
    w->set_handler(&owner);
    w->show();
    ASSERT_TRUE(pump_until([&] { return root->draws > 0; }));
    px_activate_window(w->native_window());
    ASSERT_TRUE(pump_until([&] { return px_window_has_focus(w->native_window()); }));
    // Gives the file control the focus within the window; the native focus awaited above only
    // brings the keys as far as the window.
    focus(file);

    Display* peer = session.peer;
    auto_complete_handler& handler = file.completion_handler();
    // The l becomes the prefix that the completion is asked for with, and it is typed at the caret
    // set above.
    key(peer, XK_l);
    key(peer, XK_space, XK_Control_L);
    // The state alone is not enough: screen_rect_of needs the list's control to be hosted in a
    // window already.
    ASSERT_TRUE(pump_until([&] {
        return handler.state() == 3 && handler.window() && handler.window()->window();
    })) << "Ctrl+Space opened the list; state "
        << handler.state() << ", text ends " << file.text().substr(file.text().size() - 4);
    // Kept for comparison with the narrowed list further down; with a single row there would be
    // nothing left to narrow.
    const std::vector<std::string> first = shown_rows(handler);
    ASSERT_GE(first.size(), 2u) << "the words of the text that hold an l";

    // The offset is in front of the typed l, but on the same line, so its y is also the caret's y.
    const vec2 caret = view.text_to_layout(end);
    const vec2 origin = px_client_to_screen(w->native_window());
    // Layout positions count from the top of the text, so the scroll offset is taken off. For
    // example, a layout y of 500 scrolled by 400 in a control at y 10 lies 110 below the window's
    // origin.
    const double caret_top = origin.y + file.bounds_in_window().y0 + caret.y - view.displayed_position.y;
    const rect list = screen_rect_of(*handler.window());
    // The list's bottom edge may pass the caret's top by at most one pixel.
    EXPECT_LE(list.y1, caret_top + 1) << "no room below the last line: the list opens above the caret";
    EXPECT_GE(list.y0, 0);

    // A popup shown while the list is open sits beside the list, not over it.
    SP<html_popup_window> hover = make_sp<html_popup_window>(make_sp<html_control>(), "<p>beside</p>",
                                                             nullptr, nullptr, vec2{120, 60}, file, caret);
    // The popup is anchored at the same caret position that the list was checked against, so the
    // two compete for the same place. hover keeps its own reference, which lets the test measure
    // it later.
    file.show_popup(hover.get(), 0);
    ASSERT_TRUE(pump_until([&] { return hover->window() != nullptr; })) << "the popup was placed";
    const rect beside = screen_rect_of(*hover);
    // Asked for again instead of reusing list, so both rectangles describe the screen after the
    // popup was placed.
    const rect list_now = handler.window_screen_rect();
    // Only the horizontal extents are compared: the popup may be on either side of the list, and
    // touching edges are accepted.
    EXPECT_TRUE(beside.x0 >= list_now.x1 || beside.x1 <= list_now.x0)
        << "popup " << beside.x0 << ".." << beside.x1 << ", list " << list_now.x0 << ".." << list_now.x1;

    // For looking at the screen: CORVANE_SCREENSHOT=path writes it as PPM.
    if (const char* path = std::getenv("CORVANE_SCREENSHOT")) {
        // Lets pending drawing happen before the screen is captured.
        px_pump_message_loop(50);
        std::string error;
        const auto shot = test_support::take_screenshot(session.display_name, &error);
        ASSERT_TRUE(shot) << error;
        std::ofstream out(path, std::ios::binary);
        // The header of a binary PPM: format, size and highest channel value, followed by rows
        // from the top with three bytes per pixel.
        out << "P6\n" << shot->width() << " " << shot->height() << "\n255\n";
        for (int y = 0; y < shot->height(); ++y)
            for (int x = 0; x < shot->width(); ++x) {
                // Red, green and blue sit in the low 24 bits, so 0xE8E4DC is written as the bytes
                // E8, E4, DC.
                const uint32_t p = shot->rgb(x, y);
                out << char(p >> 16 & 0xFF) << char(p >> 8 & 0xFF) << char(p & 0xFF);
            }
    }

    // Hiding the list (as Escape does) puts the popup back where it goes without one.
    file.hide_auto_complete();
    // The state must be 0 as soon as the call returns, with no pumping in between.
    ASSERT_EQ(handler.state(), 0);
    // The popup's move may need the message loop, so it gets a turn before the rectangle is read.
    px_pump_message_loop(20);
    const rect back = screen_rect_of(*hover);
    EXPECT_NE(back, beside) << "the popup stayed beside a list that is gone";
    // Makes way for a second popup with the same content, size and anchor, shown with no list
    // open. Its place serves as the expected value, so the test needs no coordinates of its own.
    file.hide_popup();
    SP<html_popup_window> alone = make_sp<html_popup_window>(make_sp<html_control>(), "<p>beside</p>",
                                                             nullptr, nullptr, vec2{120, 60}, file, caret);
    file.show_popup(alone.get(), 0);
    ASSERT_TRUE(pump_until([&] { return alone->window() != nullptr; }));
    EXPECT_EQ(back, screen_rect_of(*alone));
    file.hide_popup();

    // The l typed earlier is still in the text, so the list is asked for with the same prefix as
    // the first time.
    key(peer, XK_space, XK_Control_L);
    ASSERT_TRUE(pump_until([&] {
        return handler.state() == 3 && handler.window() && handler.window()->window();
    })) << "the list opens again";
    key(peer, XK_o);
    // With the o the prefix is "lo". The list must stay open with at least one row but fewer than
    // before, since an empty list would leave Enter nothing to insert.
    ASSERT_TRUE(pump_until([&] {
        const std::vector<std::string> rows = shown_rows(handler);
        return handler.state() == 3 && !rows.empty() && rows.size() < first.size();
    })) << "typing narrows the list";
    auto_complete_source* source = handler.source();
    // A negative row would turn into a huge index in the size_t cast below.
    ASSERT_GE(source->selected_row(), 0);
    // Read before Enter, because the rows belong to the open list.
    const std::string chosen = shown_rows(handler)[size_t(source->selected_row())];

    key(peer, XK_Return);
    ASSERT_TRUE(pump_until([&] { return handler.state() == 0; }))
        << "Enter took the entry and closed the list";
    const std::string text = file.text();
    // The last line was empty before typing, so after "}" and the newline only the entry may
    // follow; a leftover "lo" in front of it would fail here.
    EXPECT_TRUE(text.ends_with("}\n" + chosen)) << "the typed prefix became the entry: " << text;

    handler.hide();
    // The loop runs until the owner hears that the window is destroyed, and only then is the
    // control tree taken apart.
    w->close();
    pump_until([&] { return owner.destroyed > 0; });
    // The child belongs to the scene and the root to this test, so they are separated before
    // either is destroyed.
    root->remove_child(scene.root.get());
}

} // namespace
