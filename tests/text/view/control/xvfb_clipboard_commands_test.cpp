// The clipboard commands against another X client on a private Xvfb server: keys typed through
// XTest copy to CLIPBOARD, which xclip reads, and paste what xclip put there; a middle click bound
// to paste_selection_clipboard pastes the PRIMARY selection xclip set, at the pointer.
#include "core/fs/default_file_system.h"
#include "platform/px_clipboard.h"
#include "platform/px_window.h"
#include "platform/support/json_values.h"
#include "platform/support/xvfb_session.h"
#include "platform/window/key_binding_table.h"
#include "platform/window/pointer_binding.h"
#include "render/raster/skia_render_context.h"
#include "render/support/text_font_support.h"
#include "render/text/font_factory.h"
#include "support/loop_pump.h"
#include "support/run_command.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/environment/skyline_widget_control.h"
#include "text/view/environment/text_control_environment.h"
#include "text/view/render/token_renderer.h"
#include "text/view/render/token_renderer_factory.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/support/window_test_controls.h"
#include "ui/window/support/window_test_support.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace {

using test_support::command_output;
using test_support::on_path;
using test_support::pump_until;
using test_support::xvfb_session;

// The window, the root and the x of the middle click are all computed from these two sizes, so a
// change here moves them together.
constexpr int clipboard_scene_width = 320;
constexpr int clipboard_scene_height = 120;

// One multi-line field filling the window.
struct clipboard_scene {
    // Declaration order matters in this struct: loader is built from files, settings_files from
    // loader, and environment from both. Members are destroyed in reverse, so each goes before the
    // things it was built from.
    default_file_system files{px_main_queue, 1};
    resource_loader loader{files, resources_test::package_order, ".velvane-package"};
    settings_loader settings_files{loader, nullptr};
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
    token_renderer_factory renderers;
    // Its draws count tells the test when the window has painted for the first time.
    SP<test_support::painted_backdrop> root = make_sp<test_support::painted_backdrop>(0xFFE8E4DCu);
    SP<skyline_widget_control> text;
    SP<scroll_area_control> area;

    clipboard_scene() {
        // The environment gets plain pointers to the fonts and renderers, and both are set before
        // the control below is constructed from that environment.
        environment.views.fonts = environment.font_factory.get();
        environment.views.layouts = &renderers;
        root->set_bounds({0, 0, clipboard_scene_width, clipboard_scene_height});
        SP<settings> values = make_sp<settings>();
        values->set("font_face", value("DejaVu Sans Mono"));
        values->set("font_size", value(9));
        // Without a gutter or word wrap the test's text stays on one line starting at the field's
        // left edge, which the click past the line's end relies on.
        values->set("gutter", value(false));
        values->set("word_wrap", value(false));
        text = make_sp<skyline_widget_control>(environment, 1, values, true);
        area = make_sp<scroll_area_control>(text.get(), text.get());
        // The numbers are edges, not sizes: the area runs from 10 to 310 across and from 10 to 110
        // down, a margin of 10 on each side.
        area->set_bounds({10, 10, clipboard_scene_width - 10, clipboard_scene_height - 10});
        root->add_child(area.get());
    }
    // The root was handed a plain pointer to area, so the link is cut while both objects still
    // exist.
    ~clipboard_scene() { root->remove_child(area.get()); }

    // Replaces whatever was selected with a single region from a to b; equal offsets make a bare
    // caret. The region list is written directly, so counter is raised here by hand.
    void select(int64_t a, int64_t b) {
        region_set& regions = text->view().selection()->regions();
        regions.regions = {{a, b, -1.0}};
        ++regions.counter;
    }
};

// Runs the command while the main loop keeps serving our selections.
command_output run_while_serving(const std::vector<std::string>& argv) {
    // The command needs its own thread because it may be waiting for selection data that only this
    // thread's message loop can deliver; running it here would leave both sides waiting.
    // std::launch::async is required: a deferred task would never report ready, and the loop below
    // would not end.
    std::future<command_output> running =
        std::async(std::launch::async, [argv] { return test_support::run_command(argv); });
    // The zero wait only polls, so the time between checks is spent in the message loop.
    while (running.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        px_pump_message_loop(10);
    // Hands back the result, or rethrows here an exception that was thrown on the other thread.
    return running.get();
}

// Sends key events as if from the keyboard: the modifier goes down first and comes up last, so k
// is pressed and released while it is held. The server delivers them to the window with the input
// focus, which must therefore be ours already.
void chord(Display* peer, KeySym modifier, KeySym k) {
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, modifier), True, CurrentTime);
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, k), True, CurrentTime);
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, k), False, CurrentTime);
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, modifier), False, CurrentTime);
    // Flushes the requests and waits until the server has processed them; our window still has to
    // pump its loop to see the keys.
    XSync(peer, False);
}

TEST(xvfb_clipboard_commands, another_client_reads_our_copy_and_supplies_pastes) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    // A missing Xvfb skips the test, but a missing xclip fails it.
    ASSERT_TRUE(on_path("xclip")) << "xclip (tools/packages.txt) plays the other program";
    test_support::use_test_fonts();
    key_binding_table keys;
    parse_key_bindings(keys, parse_value(R"([
        {"keys": ["ctrl+c"], "command": "copy"},
        {"keys": ["ctrl+v"], "command": "paste"}
    ])"));
    pointer_binding_table pointers;
    parse_pointer_bindings(
        pointers, parse_value(R"([{"button": "button3", "press_command": "paste_selection_clipboard"}])"));
    recording_owner owner;
    // The factory receives the tables by address, so they are declared before it and outlive it.
    default_window_factory factory(&keys, &pointers, nullptr);
    // Declared before the scene, so the scene is destroyed while the session object still exists.
    xvfb_session session;
    ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    install_raster_renderer();
    clipboard_scene scene;
    window* w = factory.create_window(nullptr, clipboard_scene_width, clipboard_scene_height,
                                      "Corvane clipboard", 0, scene.root.get());
    ASSERT_NE(w, nullptr);
    w->set_handler(&owner);
    w->show();
    ASSERT_TRUE(pump_until([&] { return scene.root->draws > 0; }));
    px_activate_window(w->native_window());
    // Keys sent before the focus arrives would go elsewhere, so the test waits for it here.
    ASSERT_TRUE(pump_until([&] { return px_window_has_focus(w->native_window()); }));
    Display* peer = session.peer;

    // The native window's focus alone is not enough: inside the window the field must also be the
    // focused control.
    focus(*scene.text);
    scene.text->set_text("hello world", false);
    // Offsets 6 to 11 cover "world" in "hello world".
    scene.select(6, 11);
    chord(peer, XK_Control_L, XK_c);
    std::string ours;
    // The copy happens only once the pumped loop handles the key, so the clipboard is read
    // repeatedly until it matches. On failure the last text read is printed.
    EXPECT_TRUE(pump_until([&] {
        return px_read_clipboard(px_clipboard_t::system, &ours, "", nullptr) && ours == "world";
    })) << ours;
    // The read above was made from our own process; this one makes a separate process ask for the
    // text.
    const command_output read = run_while_serving({"xclip", "-o", "-selection", "clipboard"});
    EXPECT_EQ(read.out, "world") << read.err;

    // xclip leaves a background process to serve the selection, and it inherits the shell's
    // output. Sending that to /dev/null keeps it from holding open a pipe that someone reads to
    // the end.
    const command_output copied =
        run_while_serving({"sh", "-c", "printf ' pasted' | xclip -i -selection clipboard >/dev/null 2>&1"});
    ASSERT_EQ(copied.exit_code, 0) << copied.err;
    // xclip's background half takes the selection after its command returned.
    std::string theirs;
    // Pasting before xclip owns the clipboard could insert our own "world" again.
    ASSERT_TRUE(pump_until([&] {
        return px_read_clipboard(px_clipboard_t::system, &theirs, "", nullptr) && theirs == " pasted";
    })) << theirs;
    // Collapses the selection to a caret after "hello world"; with 6 to 11 still selected the
    // paste would have a region to replace.
    scene.select(11, 11);
    chord(peer, XK_Control_L, XK_v);
    EXPECT_TRUE(pump_until([&] { return scene.text->text() == "hello world pasted"; })) << scene.text->text();

    // CLIPBOARD still holds " pasted" while PRIMARY gets "<mid>", so the resulting text shows
    // which of the two the click used.
    const command_output primary =
        run_while_serving({"sh", "-c", "printf '<mid>' | xclip -i -selection primary >/dev/null 2>&1"});
    ASSERT_EQ(primary.exit_code, 0) << primary.err;
    ASSERT_TRUE(pump_until([&] {
        return px_read_clipboard(px_clipboard_t::selection, &theirs, "", nullptr) && theirs == "<mid>";
    })) << theirs;
    // The caret goes to the start, so a paste at the caret instead of the pointer would put
    // "<mid>" before "hello" and fail the check.
    scene.select(0, 0);
    // Far right of the first line: the paste lands at its end, whatever the font's advance.
    const vec2 origin = px_client_to_screen(w->native_window());
    // A screen number of -1 means the screen the pointer is on. The y of 16 is 6 below the field's
    // top edge at 10, and the x of 300 is still inside its right edge at 310.
    XTestFakeMotionEvent(peer, -1, int(origin.x) + clipboard_scene_width - 20, int(origin.y) + 16,
                         CurrentTime);
    // X counts the middle button as 2, while the binding above calls it button3.
    XTestFakeButtonEvent(peer, 2, True, CurrentTime);
    XTestFakeButtonEvent(peer, 2, False, CurrentTime);
    XSync(peer, False);
    EXPECT_TRUE(pump_until([&] { return scene.text->text() == "hello world pasted<mid>"; }))
        << scene.text->text();
    const region_set& after = scene.text->view().selection()->regions();
    ASSERT_EQ(after.size(), 1u);
    // 11 characters of "hello world", 7 of " pasted" and 5 of "<mid>" make 23.
    EXPECT_EQ(after[0].b, 23) << "the caret follows the pasted text";

    // The window shows the scene's root and reports to owner, so the loop runs until it is
    // destroyed, before either goes out of scope.
    w->close();
    pump_until([&] { return owner.destroyed > 0; });
}

} // namespace
