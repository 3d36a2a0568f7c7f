// The desktop's settings: the XSETTINGS block, the dark setting and double-click metrics.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/px_appearance.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"
#include "platform/state/xsettings.h"
#include "platform/support/platform_test_support.h"
#include "platform/support/xvfb_session.h"
#include "support/loop_pump.h"

#include <X11/Xatom.h>

namespace {

// Builds an XSETTINGS block in either byte order.
class xsettings_writer {
public:
    explicit xsettings_writer(bool big_endian) : big_endian_(big_endian) {}

    // The cast keeps the bit pattern of a negative value: -1 goes out as four FF bytes in either
    // byte order, which the reader must turn back into -1.
    xsettings_writer& integer(const std::string& name, int32_t value) {
        head(0, name);
        number(settings_, uint32_t(value), 4);
        return *this;
    }
    // The length field holds the size before padding. "Adwaita" is written as length 7, seven
    // characters and one zero byte; the twelve characters of "Adwaita-dark" need no padding.
    xsettings_writer& text(const std::string& name, const std::string& value) {
        head(1, name);
        number(settings_, uint32_t(value.size()), 4);
        padded(value);
        return *this;
    }
    // Four channels of two bytes make eight, so the entry ends on a multiple of four without
    // padding. Each channel is swapped on its own.
    xsettings_writer& color(const std::string& name, uint16_t r, uint16_t g, uint16_t b, uint16_t a) {
        head(2, name);
        for (uint16_t c : {r, g, b, a})
            number(settings_, c, 2);
        return *this;
    }
    // Puts the 12-byte header in front of the entries gathered so far: the byte-order mark, three
    // zero bytes, the serial and the count. The count is only written here, so entries can be
    // added up to this call, and calling it changes nothing in the writer.
    std::string bytes() const {
        std::string block(1, char(big_endian_ ? 1 : 0));
        block.append(3, '\0');
        number(block, 7, 4); // serial
        number(block, count_, 4);
        return block + settings_;
    }

private:
    // Writes what the three kinds of entry share and counts the entry, so each public method must
    // call it exactly once and before its value. For "Net/ThemeName" that is 4 bytes of type,
    // filler and length, 13 characters with 3 zero bytes, and 4 bytes of serial: 24 in all.
    void head(int type, const std::string& name) {
        ++count_;
        settings_ += char(type);
        settings_ += '\0';
        number(settings_, uint32_t(name.size()), 2);
        padded(name);
        number(settings_, 1, 4); // last-change serial
    }
    // The outer remainder matters when the text already fits: 12 characters give (4 - 0) % 4 = 0
    // zero bytes instead of 4, and 13 give 3.
    void padded(const std::string& text) {
        settings_ += text;
        settings_.append((4 - text.size() % 4) % 4, '\0');
    }
    // Emits the value byte by byte, so the result does not depend on the byte order of the machine
    // running the test. 400 is 0x190: in four bytes that is 90 01 00 00 little-endian and 00 00 01
    // 90 big-endian.
    void number(std::string& out, uint32_t value, int bytes) const {
        for (int i = 0; i < bytes; ++i) {
            const int shift = big_endian_ ? 8 * (bytes - 1 - i) : 8 * i;
            out += char((value >> shift) & 0xFF);
        }
    }

    bool big_endian_;
    uint32_t count_ = 0;
    std::string settings_;
};

// Feeds the same four entries through both byte orders and expects identical values. The names and
// texts have different lengths, so a reader that mishandled padding would lose its place before
// the later entries.
TEST(xsettings, reads_each_kind_in_both_byte_orders) {
    for (const bool big_endian : {false, true}) {
        xsettings_writer block(big_endian);
        block.text("Net/ThemeName", "Adwaita-dark")
            .integer("Net/DoubleClickTime", 400)
            .integer("Net/CursorBlinkTime", -1)
            .color("Gtk/Color", 1, 2, 3, 0xFFFF);
        const auto settings = parse_xsettings(block.bytes());
        // Checked with ASSERT because the lookups below need the entries to be there.
        ASSERT_EQ(settings.size(), 4u) << big_endian;
        EXPECT_EQ(settings.at("Net/ThemeName").kind, xsettings_value::text);
        EXPECT_EQ(settings.at("Net/ThemeName").string, "Adwaita-dark");
        EXPECT_EQ(settings.at("Net/DoubleClickTime").number, 400);
        EXPECT_EQ(settings.at("Net/CursorBlinkTime").number, -1);
        EXPECT_EQ(settings.at("Gtk/Color").rgba[2], 3);
        EXPECT_EQ(settings.at("Gtk/Color").rgba[3], 0xFFFF);
    }
}

// The parser must be all or nothing: a block with any flaw yields an empty map, even when its
// first entries are whole and readable.
TEST(xsettings, a_damaged_block_gives_nothing) {
    xsettings_writer block(false);
    block.text("Net/ThemeName", "Adwaita").integer("Net/DoubleClickTime", 400);
    const std::string whole = block.bytes();
    // Tries every proper prefix, from the empty string to the block lacking just its last byte.
    // Some of them hold the complete theme entry and still must give nothing, as the header
    // promises two.
    for (size_t length = 0; length < whole.size(); ++length)
        EXPECT_TRUE(parse_xsettings(whole.substr(0, length)).empty()) << length;
    std::string unknown_type = whole;
    // Byte 12 is the first one after the header, the type of the first entry; the writer uses
    // types 0, 1 and 2.
    unknown_type[12] = 9;
    EXPECT_TRUE(parse_xsettings(unknown_type).empty());
    // A count larger than the block holds.
    std::string too_many = whole;
    // The count sits in bytes 8 to 11. The block is little-endian, so byte 8 is its lowest one and
    // the count goes from 2 to 50.
    too_many[8] = 50;
    EXPECT_TRUE(parse_xsettings(too_many).empty());
}

class desktop_settings : public headless_platform {
protected:
    void TearDown() override {
        // The environment belongs to the whole process, so the last row's values would otherwise
        // carry over into later tests.
        unsetenv("CORVANE_DARK");
        unsetenv("GTK_THEME");
        headless_platform::TearDown();
    }
};

TEST_F(desktop_settings, the_dark_setting_follows_the_environment_then_the_theme) {
    // A null variable means unset, which is not the same as empty. The rows fix the precedence:
    // "0" in CORVANE_DARK wins over a dark theme name, and "Adwaita-Dark" shows that the case of
    // the name does not matter.
    struct case_t {
        const char* corvane_dark;
        const char* gtk_theme;
        const char* theme_name;
        bool dark;
    };
    const case_t cases[] = {
        {nullptr, nullptr, "", false},         {"1", nullptr, "", true},
        {"0", nullptr, "Adwaita-dark", false}, {nullptr, nullptr, "Adwaita-Dark", true},
        {nullptr, nullptr, "Breeze", false},   {nullptr, "Adwaita:dark", "", true},
        {nullptr, "Adwaita:light", "", false},
    };
    for (const case_t& c : cases) {
        // Each row sets or removes both variables, since a value left from the row before would
        // decide this one. This happens before the platform is started with the row's theme.
        c.corvane_dark ? setenv("CORVANE_DARK", c.corvane_dark, 1) : unsetenv("CORVANE_DARK");
        c.gtk_theme ? setenv("GTK_THEME", c.gtk_theme, 1) : unsetenv("GTK_THEME");
        px_headless_config config;
        config.theme_name = c.theme_name;
        start(config);
        // The theme variable may be null, and a null character pointer must not be streamed, so
        // the message uses an empty string instead.
        EXPECT_EQ(px_system_uses_dark_theme(), c.dark)
            << c.theme_name << " " << (c.gtk_theme ? c.gtk_theme : "");
    }
    EXPECT_FALSE(px_accent_on_title_bars());
}

TEST_F(desktop_settings, double_clicks_use_the_desktop_time_and_distance) {
    px_headless_config config;
    config.system_scale = 2;
    config.double_click_time = 300;
    config.double_click_distance = 12; // pixels: 6 DIP at scale 2
    start(config);
    handler_log& log = new_log();
    px_window_t* window = open_window(log);
    px_show_window(window);
    pump();
    // The clock moves before the press and stands still until the release, so the argument is the
    // time between one press and the next.
    const auto click = [&](uint32_t after_ms, vec2 position) {
        clock.advance(after_ms);
        px_headless_button(window, px_button_left, true, position);
        px_headless_button(window, px_button_left, false, position);
        pump();
    };
    click(0, {10, 10});
    // The move is 10 pixels, under the limit of 12, and 299 ms is under 300, so this is the second
    // click of a pair.
    click(299, {20, 10}); // 5 DIP away, within 300 ms
    click(1000, {10, 10});
    // Exactly 300 ms no longer counts: the time limit is exclusive.
    click(300, {10, 10}); // too late
    std::vector<int32_t> counts;
    for (const px_event_t& e : log.of_kind(px_event_mouse_button)) {
        // Events with a count of zero are left out, so the four clicks leave four numbers. The
        // second completes a double click, the third comes after a long pause and the fourth just
        // misses the limit.
        if (e.button.click_count)
            counts.push_back(e.button.click_count);
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 1, 1}));
}

// A settings daemon played by a second connection: it takes the XSETTINGS selection, announces
// itself, and later publishes a dark theme; a window with its own title bar hears of it.
TEST(xvfb_desktop_settings, a_theme_change_of_the_settings_daemon_reaches_a_custom_title_bar) {
    if (!test_support::on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    test_support::environment_guard environment({"CORVANE_DARK", "GTK_THEME"});
    // Both variables are removed because the environment goes before the theme name, and the
    // daemon's theme would then have no effect.
    unsetenv("CORVANE_DARK");
    unsetenv("GTK_THEME");
    handler_log log;
    test_support::xvfb_session session;
    ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    Display* peer = session.peer;
    const Window root = DefaultRootWindow(peer);
    // In the XSETTINGS standard the selection's name ends in the screen number, here screen 0.
    // Whoever owns it is the settings manager.
    const Atom selection = XInternAtom(peer, "_XSETTINGS_S0", False);
    const Atom settings = XInternAtom(peer, "_XSETTINGS_SETTINGS", False);
    // Replaces the whole block on the owner window. The property's name and type are the same
    // atom, and the sync makes sure the server has the new block before the test goes on.
    const auto publish = [&](Window owner, const std::string& theme) {
        const std::string block = xsettings_writer(false).text("Net/ThemeName", theme).bytes();
        XChangeProperty(peer, owner, settings, settings, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(block.data()), int(block.size()));
        XSync(peer, False);
    };
    const Window daemon = XCreateSimpleWindow(peer, root, 0, 0, 1, 1, 0, 0, 0);
    // The block is in place before the selection is taken, so a client that finds the owner also
    // finds settings to read.
    publish(daemon, "Adwaita");
    XSetSelectionOwner(peer, selection, daemon, CurrentTime);
    XEvent manager{};
    // The usual announcement of a new selection manager: a MANAGER message on the root window with
    // the time, the selection and the owner. Sending it with StructureNotifyMask reaches the
    // clients that selected those events on the root.
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(peer, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = long(selection);
    manager.xclient.data.l[2] = long(daemon);
    XSendEvent(peer, root, False, StructureNotifyMask, &manager);
    XSync(peer, False);
    // The announcement waits on our connection: the loop takes it.
    px_pump_message_loop(50);
    px_pump_message_loop(50);

    // Made after the announcement, so the theme change below is the window's first colour-set
    // notice.
    px_window_t* window = px_create_window(std::make_unique<recording_handler>(log), nullptr, 200, 100,
                                           "Corvane settings", rgba8{0xFF808080u}, 0);
    ASSERT_NE(window, nullptr);
    window->custom_title_bar = true;
    px_show_window(window);
    ASSERT_TRUE(test_support::pump_until([&] { return log.paints > 0; }));
    EXPECT_FALSE(px_state.system_dark);
    // Together with the light state above, this proves that the notice awaited below comes from
    // the second publish.
    EXPECT_TRUE(log.of_kind(px_event_frame_appearance_changed).empty());

    publish(daemon, "Adwaita-dark");
    ASSERT_TRUE(
        test_support::pump_until([&] { return !log.of_kind(px_event_frame_appearance_changed).empty(); }));
    EXPECT_TRUE(px_state.system_dark);
}

// A dark theme from the settings daemon: every window's frame turns dark first, then the function
// the resources gave runs, once for the change (not once per window); windows with their own title
// bar hear of it.
TEST(xvfb_desktop_settings, a_dark_change_turns_every_frame_dark_then_calls_the_appearance_function_once) {
    if (!test_support::on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    test_support::environment_guard environment({"CORVANE_DARK", "GTK_THEME"});
    unsetenv("CORVANE_DARK");
    unsetenv("GTK_THEME");
    handler_log first_log, second_log;
    test_support::xvfb_session session;
    ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    Display* peer = session.peer;
    const Window root = DefaultRootWindow(peer);
    const Atom selection = XInternAtom(peer, "_XSETTINGS_S0", False);
    const Atom settings = XInternAtom(peer, "_XSETTINGS_SETTINGS", False);
    const auto publish = [&](Window owner, const std::string& theme) {
        const std::string block = xsettings_writer(false).text("Net/ThemeName", theme).bytes();
        XChangeProperty(peer, owner, settings, settings, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(block.data()), int(block.size()));
        XSync(peer, False);
    };
    const Window daemon = XCreateSimpleWindow(peer, root, 0, 0, 1, 1, 0, 0, 0);
    publish(daemon, "Adwaita");
    XSetSelectionOwner(peer, selection, daemon, CurrentTime);
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(peer, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = long(selection);
    manager.xclient.data.l[2] = long(daemon);
    XSendEvent(peer, root, False, StructureNotifyMask, &manager);
    XSync(peer, False);
    px_pump_message_loop(50);
    px_pump_message_loop(50);

    const color opaque{0.5, 0.5, 0.5, 1};
    std::vector<px_window_t*> windows;
    for (handler_log* log : {&first_log, &second_log}) {
        // The number is taken before the window is added, giving "Corvane dark 0" and "Corvane
        // dark 1", the titles searched for below.
        const std::string title = "Corvane dark " + std::to_string(windows.size());
        px_window_t* window = px_create_window(std::make_unique<recording_handler>(*log), nullptr, 200, 100,
                                               title.c_str(), rgba8{0xFF808080u}, 0);
        ASSERT_NE(window, nullptr);
        px_set_custom_title_bar(window, opaque, opaque);
        px_show_window(window);
        windows.push_back(window);
    }
    std::vector<Window> x_windows;
    // Both windows must be visible to the second connection and painted before their properties
    // are read. The list is refilled on each pass, so it ends up with two valid ids.
    ASSERT_TRUE(test_support::pump_until([&] {
        x_windows = {test_support::find_window(peer, "Corvane dark 0"),
                     test_support::find_window(peer, "Corvane dark 1")};
        return x_windows[0] && x_windows[1] && first_log.paints > 0 && second_log.paints > 0;
    }));
    const Atom variant = XInternAtom(peer, "_GTK_THEME_VARIANT", False);
    // Reads the theme variant as the server holds it, over the second connection. A window without
    // the property gives an empty string, which matches neither "light" nor "dark".
    const auto variant_of = [&](Window w) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(peer, w, variant, 0, 64, False, AnyPropertyType, &type, &format, &count,
                               &remaining, &data) == Success &&
            data)
            text.assign(reinterpret_cast<char*>(data), count);
        if (data)
            XFree(data);
        return text;
    };
    EXPECT_EQ(variant_of(x_windows[0]), "light");

    // What the frames say while the function runs: the requests it sees were sent before it, since
    // nothing else of ours runs meanwhile (the server may take a moment to read them).
    int calls = 0;
    std::vector<std::string> seen;
    px_set_appearance_changed_callback([&] {
        ++calls;
        // Requests can sit in our connection's output buffer, where the other connection cannot
        // see their effect, so they are pushed out first.
        px_state.backend->flush();
        // With the time limit, a frame that never turns dark ends in a failed comparison of what
        // was seen and not in an endless loop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do
            seen = {variant_of(x_windows[0]), variant_of(x_windows[1])};
        while (seen != std::vector<std::string>{"dark", "dark"} &&
               std::chrono::steady_clock::now() < deadline);
    });
    publish(daemon, "Adwaita-dark");
    ASSERT_TRUE(test_support::pump_until([&] {
        return !first_log.of_kind(px_event_frame_appearance_changed).empty() &&
               !second_log.of_kind(px_event_frame_appearance_changed).empty();
    }));
    // One more turn of the loop, so a second call or a repeated notice would have the chance to
    // arrive before the counts are checked.
    px_pump_message_loop(50);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"dark", "dark"}));
    EXPECT_EQ(first_log.of_kind(px_event_frame_appearance_changed).size(), 1u);
    // The function refers to locals of this test, so it must be gone before they are.
    px_set_appearance_changed_callback(nullptr);
}

} // namespace
