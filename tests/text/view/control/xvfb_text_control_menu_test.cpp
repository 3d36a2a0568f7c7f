// The context menu of a misspelt word in a real window on a private Xvfb server: an XTest right
// click on the squiggled word opens the menu headed by its correction (screenshot), and a click on
// the correction replaces the word and its squiggle.
#include "core/fs/default_file_system.h"
#include "core/json/json_reader.h"
#include "platform/menu/px_menu.h"
#include "platform/px_placement.h"
#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "platform/window/command_string.h"
#include "platform/window/pointer_binding.h"
#include "render/raster/skia_render_context.h"
#include "render/support/text_font_support.h"
#include "support/loop_pump.h"
#include "support/temp_dir.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/support/text_control_scene.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/menu/menu_style.h"
#include "ui/window/menu/menu_windows.h"
#include "ui/window/support/menu_test_support.h"
#include "ui/window/support/window_test_controls.h"

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace {

using test_support::closing_owner;
using test_support::on_path;
using test_support::painted_root;
using test_support::pump_until;
using test_support::text_control_scene;
using test_support::window_dump;
using test_support::xvfb_session;

// Rejects one word and offers one correction for it.
struct one_misspelling : spelling_dictionary {
    // The word arrives as a range and is copied for a whole-word comparison, so "numerals", the
    // offered correction, passes and no new squiggle takes the old one's place.
    bool check(u32_range word) override { return std::u32string(word.begin, word.end) != U"numbers"; }
    std::vector<std::u32string> suggest(u32_range) override { return {U"numerals"}; }
};

// Runs the chosen entry on the text control, as the application's delegate does.
struct control_delegate : px_menu_delegate {
    void run(const char* command, px_window_t*, void*, bool, bool) override {
        // The command is recorded before it is parsed or forwarded, so the test sees it even if
        // there is no target or the string does not split.
        ran.emplace_back(command);
        std::string name;
        value args;
        if (target && split_command_string(command, name, args))
            target->run_command(name, args, {});
    }
    void query(const char* command, px_window_t*, void*, menu_item_state& state,
               std::vector<keystroke>&) override {
        // Every entry that carries a command is enabled, whatever is selected; an empty command
        // disables the entry.
        state.enabled = *command != '\0';
    }
    // Not owned. It is null until the test has built its control, and until then run() records
    // commands without executing them.
    skyline_text_control* target = nullptr;
    std::vector<std::string> ran;
};

// Writes a rectangle of the screen dump as binary PPM: a text header, then three bytes per pixel,
// row by row. The corner x0, y0 is in screen coordinates.
void write_ppm(const window_dump& shot, int x0, int y0, int width, int height, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = shot.rgb(x0 + x, y0 + y);
            // Bytes go out in the order red, green, blue: 0xFF8040 is written as FF 80 40.
            out << char(p >> 16 & 0xFF) << char(p >> 8 & 0xFF) << char(p & 0xFF);
        }
}

TEST(xvfb_text_control_menu, a_right_click_on_a_misspelt_word_offers_its_correction) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    test_support::use_test_fonts();
    const int width = text_control_scene::width, height = text_control_scene::height;
    // Results are kept outside the block so that they outlive the window and the X session; most
    // expectations run after everything has been torn down.
    std::optional<window_dump> open_shot;
    vec2 origin;
    std::string text_after;
    uint32_t misspelt_before = 0, misspelt_after = 0;
    control_delegate delegate;
    {
        // Locals die in reverse order: the controls and the loader go first, then the session, the
        // factory and finally the owner that the window reports to.
        closing_owner owner;
        default_window_factory factory(nullptr, nullptr, nullptr);
        xvfb_session session;
        ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
        install_raster_renderer();
        install_menu_windows();
        px_set_default_menu_delegate(&delegate);

        test_support::temp_dir dir;
        test_support::write_file(dir / "packages/Default/Context.velvane-menu",
                                 R"([{"caption": "Copy", "command": "copy"}, {"caption": "-"},
                                     {"caption": "Select All", "command": "select_all"}])");
        default_file_system files{px_main_queue, 2};
        resource_loader loader{files, resources_test::package_order, ".velvane-package"};
        bool mounted = false;
        struct scanned : resources_scanned_callback {
            bool* done;
            explicit scanned(bool* d) : done(d) {}
            void resources_scanned(resource_loader&) override { *done = true; }
        };
        // Scanning reports its end through a callback, so the loop has to run until the flag is
        // set. The control that looks up its menu through this loader is built only afterwards.
        loader.setup_volumes({{"Packages/", dir / "packages", {}}}, std::make_unique<scanned>(&mounted));
        ASSERT_TRUE(pump_until([&] { return mounted; }));

        text_control_scene scene;
        TextBufferView& view = scene.file->view();
        // The dictionary must be in place before the misspellings are counted. The selector is
        // handed back unchanged, so just the dictionary differs.
        view.buffer().storage().set_spell_checking({make_sp<one_misspelling>()},
                                                   view.buffer().storage().spelling_selector_text());
        misspelt_before = view.buffer().misspelling_count();
        text_control_init_data init;
        init.parts = &standard_text_control_parts();
        init.resources = &loader;
        SP<skyline_text_control> text = make_sp<skyline_text_control>(&view, init);
        // From here on a chosen menu entry reaches the control.
        delegate.target = text.get();
        SP<painted_root> root = make_sp<painted_root>();
        root->set_bounds({0, 0, double(width), double(height)});
        text->set_bounds({0, 0, double(width), 200});
        root->add_child(text.get());

        // The window is given the address of this table, so the table has to live until the window
        // is closed.
        pointer_binding_table bindings;
        // The right button is number 3 for XTest but "button2" in the bindings. This single
        // binding is what turns the click below into the context_menu command.
        parse_pointer_bindings(
            bindings,
            parse_json(R"([{"button": "button2", "count": 1, "press_command": "context_menu"}])").document);
        window* w = factory.create_window(nullptr, width, height, "Corvane spelling", 0, root.get());
        ASSERT_NE(w, nullptr);
        w->set_handler(&owner);
        w->set_pointer_bindings(&bindings);
        w->show();
        px_window_t* native = w->native_window();
        ASSERT_TRUE(pump_until([&] { return root->draws > 0; }));
        // Focus is waited for but not required: a timeout here does not fail the test.
        px_activate_window(native);
        pump_until([&] { return px_window_has_focus(native); });
        px_pump_message_loop(0);
        // Read once the window is up and pending work is done, because all click positions below
        // are offsets from it.
        origin = px_client_to_screen(native);

        // "numbers" starts at 12 in the first comment.
        const vec2 at = view.text_to_layout(14);
        // Offset 14 lies two characters into the word, and 6 pixels are added downwards, so the
        // click lands inside the word and not on its edge.
        const int click_x = int(origin.x + text->text_origin().x + at.x);
        const int click_y = int(origin.y + at.y + 6);
        const int line = int(menu_line_height());
        // The menu is expected to open at the click, so the middle of its first row is border,
        // padding and half a line further down. With 5 for border and padding and lines of 20 that
        // would be 15 pixels.
        const int first_row = click_y + int(menu_popup_border + menu_popup_padding) + line / 2;
        Display* peer = session.peer;
        // Set up before the click, since the menu has to be handled while it is open. The
        // callbacks take the picture, click the first row, and send Escape.
        test_support::when_menu_open(
            [&] {
                open_shot = test_support::take_screenshot(session.display_name);
                return open_shot.has_value();
            },
            [&] {
                XTestFakeMotionEvent(peer, -1, click_x + 20, first_row, CurrentTime);
                XTestFakeButtonEvent(peer, 1, True, CurrentTime);
                XTestFakeButtonEvent(peer, 1, False, CurrentTime);
                // XSync returns once the server has processed the queued requests, so the whole
                // click has been injected by then.
                XSync(peer, False);
            },
            50, 400,
            [peer] {
                XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, XK_Escape), True, CurrentTime);
                XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, XK_Escape), False, CurrentTime);
                XSync(peer, False);
            });
        // Button events carry no position and act where the pointer is, so the motion has to come
        // first.
        XTestFakeMotionEvent(peer, -1, click_x, click_y, CurrentTime);
        XTestFakeButtonEvent(peer, 3, True, CurrentTime);
        XTestFakeButtonEvent(peer, 3, False, CurrentTime);
        XSync(peer, False);
        // A timeout is not checked here; it shows below as an empty list of commands.
        pump_until([&] { return !delegate.ran.empty(); });
        px_pump_message_loop(0);
        text_after = view.buffer().text();
        misspelt_after = view.buffer().misspelling_count();
        if (const char* path = std::getenv("CORVANE_SCREENSHOT"); path && open_shot)
            write_ppm(*open_shot, int(origin.x), int(origin.y), width, height, path);
        // The window goes first, and the loop runs until the owner hears of it. Then the text
        // control, which was added as a raw pointer, is taken out of the root before both
        // references are dropped.
        w->close();
        pump_until([&] { return owner.destroyed > 0; });
        root->remove_child(text.get());
        // The delegate is a local of this test, so its pointer must not stay registered once the
        // test returns.
        px_set_default_menu_delegate(nullptr);
        px_set_menu_popup_hook(nullptr);
    }
    EXPECT_EQ(misspelt_before, 1u);
    ASSERT_TRUE(open_shot) << "the menu opened";
    ASSERT_EQ(delegate.ran.size(), 1u);
    // "// Sums the " is 12 characters long and "numbers" 7, which gives the range 12 to 19 with an
    // exclusive end.
    EXPECT_EQ(delegate.ran[0], R"(correct_spelling {"begin": 12, "correction": "numerals", "end": 19})");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: 0 on a match, npos otherwise.
    EXPECT_EQ(text_after.rfind("// Sums the numerals below a limit.", 0), 0u) << text_after;
    EXPECT_EQ(misspelt_after, 0u);
}

} // namespace
