// The input method on a private Xvfb server: the records an on-the-spot input method hands our
// callbacks compose in a real text control, and a dead key composes é through the X input method
// and types it once.
#include "core/fs/default_file_system.h"
#include "platform/px_window.h"
#include "platform/state/native_message.h"
#include "platform/support/xvfb_session.h"
#include "platform/x11/x11_preedit.h"
#include "render/raster/skia_render_context.h"
#include "render/text/font_factory.h"
#include "support/loop_pump.h"
#include "text/buffer/buffer/text_buffer.h"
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
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/support/window_test_controls.h"
#include "ui/window/support/window_test_support.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using test_support::on_path;
using test_support::pump_until;
using test_support::xvfb_session;

// One multi-line field in a shown, focused window.
struct field_scene {
    // The order of these members matters: loader is built from files, settings_files from loader,
    // and environment from both, and destruction runs the other way round.
    default_file_system files{px_main_queue, 1};
    resource_loader loader{files, resources_test::package_order, ".velvane-package"};
    settings_loader settings_files{loader, nullptr};
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
    token_renderer_factory renderers;
    SP<test_support::painted_backdrop> root = make_sp<test_support::painted_backdrop>(0xFFFFFFFFu);
    SP<skyline_widget_control> field;
    recording_owner owner;
    default_window_factory factory{nullptr, nullptr, nullptr};
    // Null until show() has created a window; the destructor uses this to tell whether there is
    // one to close.
    window* w = nullptr;

    field_scene() {
        // Set before the field is constructed, since the field is built from this environment.
        environment.views.fonts = environment.font_factory.get();
        environment.views.layouts = &renderers;
        root->set_bounds({0, 0, 240, 100});
        SP<settings> values = make_sp<settings>();
        values->set("font_face", value("DejaVu Sans Mono"));
        values->set("font_size", value(9));
        values->set("gutter", value(false));
        values->set("word_wrap", value(false));
        field = make_sp<skyline_widget_control>(environment, 1, values, true);
        field->set_bounds({10, 10, 230, 90});
        root->add_child(field.get());
    }
    // The window displays root and reports to owner, both members of this struct, so it must be
    // destroyed before they are. Pumping until owner hears of it ensures that order.
    ~field_scene() {
        if (w) {
            w->close();
            pump_until([&] { return owner.destroyed > 0; });
        }
        root->remove_child(field.get());
    }
    // Creates the window, then waits for the first paint and for the input focus, and finally
    // focuses the field. It returns false at the first step that fails; w stays set if the window
    // exists, so the destructor still closes it.
    bool show() {
        w = factory.create_window(nullptr, 240, 100, "Corvane input", 0, root.get());
        if (!w)
            return false;
        w->set_handler(&owner);
        w->show();
        if (!pump_until([&] { return root->draws > 0; }))
            return false;
        px_activate_window(w->native_window());
        if (!pump_until([&] { return px_window_has_focus(w->native_window()); }))
            return false;
        focus(*field);
        return true;
    }
};

// Wraps a UTF-8 string in the record Xlib passes to preedit callbacks. The record only points at
// the string, so the string must outlive it; the literals used below do.
XIMText text_record(const char* utf8) {
    XIMText t{};
    t.length = 0;
    // The length is in characters, not bytes: continuation bytes, of the form 10xxxxxx, are
    // skipped. "か" takes three bytes, of which only the first counts, so its length is 1.
    for (const char* p = utf8; *p; ++p)
        t.length += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    // Says that the multi_byte member of the union is the one in use.
    t.encoding_is_wchar = False;
    t.string.multi_byte = const_cast<char*>(utf8);
    return t;
}

TEST(xvfb_input_method, our_callbacks_compose_the_records_of_an_input_method) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    xvfb_session session;
    ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    install_raster_renderer();
    field_scene scene;
    ASSERT_TRUE(scene.show());
    scene.field->set_text("ab", false);
    // Puts the caret between a and b, so the composition has text on both sides that must survive.
    scene.field->view().selection()->regions().regions = {{1, 1, -1.0}};
    // The undo depth before composing, which the end of the test expects to find again.
    const size_t depth = scene.field->view().buffer().undo_history().size();
    // The preedit belongs to the native window, so it can be asked for only after show() has
    // succeeded.
    x11_preedit* preedit = x11_window_preedit(scene.w->native_window());
    ASSERT_NE(preedit, nullptr) << "the window has an input context";

    // Calls a callback as Xlib would, with client_data and the record. XIMCallback declares a
    // different function type, so the pointer is cast back to the three-argument form before the
    // call. The input context is passed as null.
    const auto call = [](const XIMCallback& cb, void* data) {
        reinterpret_cast<void (*)(XIC, XPointer, XPointer)>(reinterpret_cast<void (*)()>(cb.callback))(
            nullptr, cb.client_data, reinterpret_cast<XPointer>(data));
    };
    // The start callback returns an int, unlike the others, so it needs a cast of its own.
    const auto start = reinterpret_cast<int (*)(XIC, XPointer, XPointer)>(
        reinterpret_cast<void (*)()>(preedit->start.callback));
    EXPECT_EQ(start(nullptr, preedit->start.client_data, nullptr), -1) << "no length limit";

    // "k", then "か" in place of it, then "かn", as an input method draws them.
    XIMText k = text_record("k");
    // The fields are the caret, the first character changed, the number of characters replaced,
    // and the new text. Here one character goes in at 0 and replaces nothing, giving "akb".
    XIMPreeditDrawCallbackStruct draw{1, 0, 0, &k};
    call(preedit->draw, &draw);
    XIMText ka = text_record("か");
    // Replaces one character from position 0, so k gives way to か.
    draw = {1, 0, 1, &ka};
    call(preedit->draw, &draw);
    XIMText n = text_record("n");
    // Inserts n at position 1 without replacing anything, and puts the caret after both
    // characters.
    draw = {2, 1, 0, &n};
    call(preedit->draw, &draw);
    EXPECT_EQ(scene.field->text(), "aかnb");
    // A reference, not a copy, so the checks after the caret move see the new value without
    // fetching it again.
    const auto& regions = scene.field->view().selection()->regions().regions;
    ASSERT_EQ(regions.size(), 1u);
    // The composition starts at 1 and its caret is at 2, which makes 3. Offsets count characters;
    // in UTF-8 bytes the same place would be 5.
    EXPECT_EQ(regions[0].b, 3) << "the caret after the composition's second character";

    // The input method moves its caret to the start.
    XIMPreeditCaretCallbackStruct caret{0, XIMLineStart, XIMIsPrimary};
    call(preedit->caret_moved, &caret);
    EXPECT_EQ(caret.position, 0);
    // The caret at 0 within the composition is offset 1 in the text, just after the a.
    EXPECT_EQ(regions[0].b, 1);

    // Deleting the last character (no text in the record), then the end with no result queued.
    draw = {1, 1, 1, nullptr};
    call(preedit->draw, &draw);
    EXPECT_EQ(scene.field->text(), "aかb");
    // No committed text came before this call, so the remaining か must disappear as well.
    call(preedit->done, nullptr);
    EXPECT_EQ(scene.field->text(), "ab") << "a composition that ends without a result leaves nothing";
    // Composed text that came and went must not leave a step for undo to return to.
    EXPECT_EQ(scene.field->view().buffer().undo_history().size(), depth);
}

TEST(xvfb_input_method, a_dead_key_composes_and_types_once) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    test_support::environment_guard guard({"XMODIFIERS"});
    // The X library's own input method, which composes dead keys.
    setenv("XMODIFIERS", "@im=none", 1);
    // Started only after XMODIFIERS is set, so that an input method opened from here on finds the
    // new value.
    xvfb_session session;
    ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    install_raster_renderer();
    field_scene scene;
    ASSERT_TRUE(scene.show());
    Display* peer = session.peer;

    // Give a spare key the dead acute.
    int min_code = 0, max_code = 0;
    // The server's keycode range depends on its keyboard, so the spare key is taken from the
    // range's upper end: a maximum of 255 gives key 254.
    XDisplayKeycodes(peer, &min_code, &max_code);
    KeySym dead = XK_dead_acute;
    // Gives that one keycode a single keysym; the server then announces the changed mapping to its
    // clients.
    XChangeKeyboardMapping(peer, max_code - 1, 1, &dead, 1);
    // Our connection hears of the new mapping before the keys that follow.
    XSync(peer, False);

    // Takes a keycode instead of a keysym, because the spare key is known by its code.
    const auto press = [&](KeyCode code) {
        XTestFakeKeyEvent(peer, code, True, CurrentTime);
        XTestFakeKeyEvent(peer, code, False, CurrentTime);
        XSync(peer, False);
    };
    // The dead key types nothing by itself and combines with the e that follows. The x afterwards
    // is an ordinary key, so its arrival shows that the composing is over.
    press(KeyCode(max_code - 1));
    press(XKeysymToKeycode(peer, XK_e));
    press(XKeysymToKeycode(peer, XK_x));
    // The size is in bytes: é takes two in UTF-8 and x one, which makes 3. The wait accepts more
    // than that, so a character typed twice still reaches the exact comparison below.
    EXPECT_TRUE(pump_until([&] { return scene.field->text().size() >= 3; })) << scene.field->text();
    EXPECT_EQ(scene.field->text(), "éx");
}

} // namespace
