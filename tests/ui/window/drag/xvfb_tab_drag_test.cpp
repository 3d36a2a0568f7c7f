// Two real windows with tab sets on a private Xvfb server, driven through XTest: a tab dragged from
// one strip into the other moves between the sources under a floating image of the tab, a drag
// within a strip reorders it, and a release over no window reaches the owner as a drop outside.
// Every pointer event of the drag reaches the window it started in, wherever the pointer is.
#include "ui/window/support/window_test_support.h"

#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/px_placement.h"
#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "render/px_render_context.h"
#include "support/loop_pump.h"
#include "ui/widgets/support/fake_tab_source.h"
#include "ui/widgets/tabs/tab_control.h"
#include "ui/widgets/tabs/tabset_control.h"
#include "ui/window/impl/internal_drag_drop_operation.h"

namespace {

using test_support::environment_guard;
using test_support::on_path;
using test_support::pump_until;
using test_support::window_dump;
using test_support::xvfb_session;

constexpr int strip_width = 400;
constexpr int strip_height = 40;
// Where the two windows' client areas go; the desktop between them is no window of ours.
constexpr vec2 a_origin{40, 40};
constexpr vec2 b_origin{40, 240};

// Each tab's colour, by its name's first letter: the screen tells the tabs apart by it.
uint32_t colour_of(const std::string& name) {
    switch (name.empty() ? ' ' : name[0]) {
    case 'a':
        return 0xD03030;
    case 'b':
        return 0x30A030;
    case 'c':
        return 0x3050D0;
    case 'x':
        return 0xD0A020;
    default:
        return 0x808080;
    }
}

// A cell filled with its tab's colour.
class swatch_cell final : public fixed_label_control {
public:
    swatch_cell(const std::string& name, vec2 size) : fixed_label_control("", size), rgb_(colour_of(name)) {}
    void draw(px_render_context& context, rect) override {
        rect_style style;
        style.color = rgba8{0xFF000000u | (rgb_ & 0xFF) << 16 | (rgb_ & 0xFF00) | rgb_ >> 16};
        rect r = local_rect();
        context.draw_rect(&r, style);
    }

private:
    uint32_t rgb_;
};

class swatch_source final : public fake_tab_source {
public:
    using fake_tab_source::fake_tab_source;

protected:
    SP<control> make_cell(const std::string& name) override {
        SP<control> cell(new swatch_cell(name, {cell_width, 20}));
        cell->set_bounds({0, 0, cell_width, 20});
        return cell;
    }
};

class outside_handler final : public tabset_control_handler {
public:
    std::vector<std::string> dropped;
    bool tab_dropped_outside(vec2, ref_counted* payload) override {
        auto* tab = dynamic_cast<fake_tab_payload*>(payload);
        dropped.push_back(tab ? tab->name : "?");
        return false;
    }
};

// A screenshot kept for a person to look at, as PPM, when CORVANE_SCREENSHOT_DIR names a folder.
void keep_screenshot(const window_dump& shot, const std::string& name) {
    const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR");
    if (!folder)
        return;
    std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << shot.width() << " " << shot.height() << "\n255\n";
    for (uint32_t y = 0; y < shot.height(); ++y)
        for (uint32_t x = 0; x < shot.width(); ++x) {
            const uint32_t p = shot.rgb(int(x), int(y));
            out.put(char(p >> 16)).put(char(p >> 8 & 0xFF)).put(char(p & 0xFF));
        }
}

class xvfb_tab_drag : public ::testing::Test {
protected:
    void SetUp() override {
        if (!on_path("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshots";
        ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
        install_raster_renderer();
        factory = std::make_unique<default_window_factory>(nullptr, nullptr, nullptr);
        a = open_strip(a_source, a_tabs, "strip A", a_origin);
        b = open_strip(b_source, b_tabs, "strip B", b_origin);
        ASSERT_TRUE(a && b);
        peer = session.peer;
    }
    void TearDown() override {
        for (window* w : {a, b})
            if (w)
                w->close();
        if (a || b)
            pump_until([&] { return owner.destroyed == (a ? 1 : 0) + (b ? 1 : 0); });
        factory.reset();
    }

    window_impl* open_strip(SP<swatch_source>& source, SP<tabset_control>& tabs, const char* title, vec2 at) {
        tabs = new tabset_control(factory.get(), source.get());
        tabs->set_handler(&handler);
        tabs->animations_enabled = false;
        window* w = factory->create_window(nullptr, strip_width, strip_height, title, 0, tabs.get());
        if (!w)
            return nullptr;
        w->set_handler(&owner);
        px_set_window_position(w->native_window(), at, false);
        w->show();
        if (!pump_until([&] { return px_get_client_screen_rect(w->native_window()).x0 == at.x; }))
            return nullptr;
        return static_cast<window_impl*>(w);
    }

    // The pointer, in screen pixels.
    void pointer_to(vec2 p) {
        XTestFakeMotionEvent(peer, -1, int(p.x), int(p.y), CurrentTime);
        XSync(peer, False);
    }
    void button(bool down) {
        XTestFakeButtonEvent(peer, 1, down ? True : False, CurrentTime);
        XSync(peer, False);
    }
    // Settles the loop a little: XTest's events come back through the server.
    void settle() {
        for (int i = 0; i < 10; ++i)
            px_pump_message_loop(5);
    }
    // A tab's middle on the screen.
    vec2 tab_middle(window_impl& w, const tabset_control& tabs, size_t i) const {
        const rect r = tabs.tab(i)->bounds();
        const vec2 o = px_client_to_screen(w.native_window());
        return {o.x + (r.x0 + r.x1) / 2, o.y + (r.y0 + r.y1) / 2};
    }
    internal_drag_drop_operation* internal_drag(window_impl& w) const {
        return dynamic_cast<internal_drag_drop_operation*>(w.active_drag());
    }
    // Walks the pointer there in steps, as a hand would.
    void walk(vec2 from, vec2 to, int steps = 8) {
        for (int k = 1; k <= steps; ++k) {
            pointer_to({from.x + (to.x - from.x) * k / steps, from.y + (to.y - from.y) * k / steps});
            settle();
        }
    }
    // Presses on tab i of A and starts dragging it.
    bool pick_up(size_t i, vec2& at) {
        at = tab_middle(*a, *a_tabs, i);
        const rect r = a_tabs->tab(i)->bounds();
        grab_x = (r.x1 - r.x0) / 2;
        pointer_to(at);
        settle();
        button(true);
        if (!pump_until([&] { return a->is_dragging(); }))
            return false;
        walk(at, {at.x + 12, at.y}, 3);
        at = {at.x + 12, at.y};
        return pump_until([&] { return internal_drag(*a) != nullptr; });
    }
    // A screenshot once the pixel at p shows the colour (within a few levels), else the last one.
    std::optional<window_dump> screen_showing(vec2 p, uint32_t rgb) {
        std::optional<window_dump> shot;
        for (int attempt = 0; attempt < 20; ++attempt) {
            settle();
            std::string error;
            shot = test_support::take_screenshot(session.display_name, &error);
            if (!shot)
                return shot;
            if (near(shot->rgb(int(p.x), int(p.y)), rgb))
                break;
        }
        return shot;
    }
    static bool near(uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 3)
                return false;
        return true;
    }

    // Declared before the session: the session's end destroys what is left of the windows first.
    recording_owner owner;
    outside_handler handler;
    std::unique_ptr<default_window_factory> factory;
    SP<swatch_source> a_source{new swatch_source({"a", "b", "c"})};
    SP<swatch_source> b_source{new swatch_source({"x", "y"})};
    SP<tabset_control> a_tabs;
    SP<tabset_control> b_tabs;
    xvfb_session session;
    window_impl* a = nullptr;
    window_impl* b = nullptr;
    Display* peer = nullptr;
    // Where the last tab picked up was grabbed, from its left edge.
    double grab_x = 0;
};

TEST_F(xvfb_tab_drag, a_tab_carried_from_one_strip_into_another_moves_between_the_sources) {
    vec2 at;
    ASSERT_TRUE(pick_up(0, at));
    internal_drag_drop_operation* op = internal_drag(*a);
    ASSERT_NE(op->image_window(), nullptr);
    // Over the desktop between the windows the floating image shows the tab under the pointer.
    const vec2 between{at.x, 170};
    walk(at, between);
    ASSERT_EQ(internal_drag(*a), op) << "the drag stays with A";
    const std::optional<window_dump> mid = screen_showing({between.x + 20, between.y}, colour_of("a"));
    ASSERT_TRUE(mid);
    keep_screenshot(*mid, "tab_drag_mid");
    EXPECT_TRUE(near(mid->rgb(int(between.x) + 20, int(between.y)), colour_of("a")))
        << std::hex << mid->rgb(int(between.x) + 20, int(between.y));

    // Into B's strip, with the tab's left edge (half a tab left of the pointer, where it was grabbed)
    // at y's: the tab lands between x and y.
    const vec2 b_screen = px_client_to_screen(b->native_window());
    const vec2 over_y{b_screen.x + b_tabs->tab(1)->bounds().x0 + grab_x, b_screen.y + 20};
    walk(between, over_y);
    EXPECT_NE(b_tabs->drag_source(), nullptr) << "B previews the landing place";
    button(false);
    ASSERT_TRUE(pump_until([&] { return !a->is_dragging(); }));
    settle();
    EXPECT_EQ(b_source->names, (std::vector<std::string>{"x", "a", "y"}));
    EXPECT_EQ(a_source->names, (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(handler.dropped.empty());

    // After the drop B's strip shows the tab in its new place, and A's strip no longer does.
    const rect landed = b_tabs->tab(1)->bounds();
    const vec2 landed_at{b_screen.x + (landed.x0 + landed.x1) / 2, b_screen.y + (landed.y0 + landed.y1) / 2};
    const std::optional<window_dump> after = screen_showing(landed_at, colour_of("a"));
    ASSERT_TRUE(after);
    keep_screenshot(*after, "tab_drag_after");
    EXPECT_TRUE(near(after->rgb(int(landed_at.x), int(landed_at.y)), colour_of("a")));
    const vec2 a_first = tab_middle(*a, *a_tabs, 0);
    EXPECT_TRUE(near(after->rgb(int(a_first.x), int(a_first.y) - 7), colour_of("b")));
}

TEST_F(xvfb_tab_drag, a_drag_within_a_strip_reorders_it_and_a_release_over_no_window_is_a_drop_outside) {
    vec2 at;
    ASSERT_TRUE(pick_up(0, at));
    const vec2 last = tab_middle(*a, *a_tabs, 2);
    walk(at, {last.x + 20, at.y});
    button(false);
    ASSERT_TRUE(pump_until([&] { return !a->is_dragging(); }));
    settle();
    EXPECT_EQ(a_source->names, (std::vector<std::string>{"b", "c", "a"}));

    ASSERT_TRUE(pick_up(0, at));
    walk(at, {900, 600});
    button(false);
    ASSERT_TRUE(pump_until([&] { return !a->is_dragging(); }));
    settle();
    EXPECT_EQ(handler.dropped, std::vector<std::string>{"b"});
    EXPECT_EQ(a_source->names, (std::vector<std::string>{"b", "c", "a"}))
        << "the owner refused it: it came back";
    EXPECT_EQ(b_source->names, (std::vector<std::string>{"x", "y"}));
}

} // namespace
