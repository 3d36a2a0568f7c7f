// A tree in a real window on a private Xvfb server: a click on a disclosure button expands a folder,
// Down moves the selection, Right expands and Left collapses; after each step the screen equals
// what the headless backend paints for a tree in the same state.
#include "ui/builders/tree/flat_tree_control.h"

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/px_headless.h"
#include "platform/px_window.h"
#include "platform/support/json_values.h"
#include "platform/support/xvfb_session.h"
#include "platform/window/key_binding_table.h"
#include "render/px_render_context.h"
#include "support/loop_pump.h"
#include "ui/builders/support/tree_model_support.h"
#include "ui/controls/theme/control_settings.h"
#include "ui/controls/tree/focus.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/window/support/headless_capture.h"
#include "ui/window/support/window_test_support.h"

namespace {

using test_support::environment_guard;
using test_support::on_path;
using test_support::pump_until;
using test_support::window_dump;
using test_support::xvfb_session;

// The real window and the headless one share this size, so their pixel lists have the same length
// and order.
constexpr int tree_window_width = 240;
constexpr int tree_window_height = 160;

// Folder a (a1, a2), folder b (b1), file c; each row a label of the item's name.
class named_tree_model final : public depth_tree_model {
public:
    // The position in this list is the item number that create_control looks up, so the depths and
    // the names there must stay in step: six of each.
    named_tree_model() {
        for (int32_t d : {0, 1, 1, 0, 1, 0})
            nodes.push_back({next_id++, d});
    }
    SP<control> create_control(int32_t item, bool) override {
        static const char* const names[] = {"a", "a1", "a2", "b", "b1", "c"};
        return SP<control>(new label_control(names[item]));
    }
};

// Without a theme a button has no size: this one is 10 x 10 and drawn as a grey square.
class sized_disclosure_button final : public flat_disclosure_button_control {
public:
    using flat_disclosure_button_control::flat_disclosure_button_control;
    // All three sizes are the same, so the button asks for 10 x 10 whatever space is offered.
    measure_result measure(vec2) override { return {{10, 10}, {10, 10}, {10, 10}}; }
    void draw(px_render_context& context, rect) override {
        rect r = local_rect();
        context.draw_rect(&r, rect_style{rgba8{0xFF808080}});
    }
};

// Disclosure buttons with a visible size and a count of paints.
class painted_tree final : public flat_tree_control {
public:
    explicit painted_tree(SP<flat_tree_data_source> model)
        : flat_tree_control(std::move(model), "flat_tree_control", "flat_tree_row") {
        set_indent(16);
        // Room for the top level's buttons, which sit left of the content.
        set_indent_offset(12);
    }
    // The test polls this count to learn that a paint has really taken place.
    int draws = 0;
    void draw(px_render_context& context, rect clip) override {
        ++draws;
        flat_tree_control::draw(context, clip);
    }
    // Lets the base class make the row and then swaps its button for a sized one. The new button
    // has to repeat what the base class set up: the click action, and whether the button is in the
    // row at all.
    SP<table_row> create_row(int32_t row, control* cell) override {
        SP<table_row> r = flat_tree_control::create_row(row, cell);
        auto& tree_row = static_cast<flat_tree_row&>(*r);
        // Read before the swap, since the plain button's parent is what tells whether this row
        // shows a button.
        const bool shown = tree_row.disclosure_button()->parent() == &tree_row;
        SP<sized_disclosure_button> button(new sized_disclosure_button(this));
        // The callback holds a plain pointer to the button. A counted reference would make the
        // button own itself through its own callback and never be freed.
        button->set_on_click_with_modifiers([this, b = button.get()](uint32_t modifiers, click_source) {
            disclosure_clicked(*b, modifiers);
        });
        button->set_layer(1);
        tree_row.set_disclosure_button(button);
        if (shown)
            tree_row.add_child(button.get());
        return r;
    }
};

// Members are built in the order written: the tree needs the model and the area needs the tree.
// While the base constructor of the tree runs, a virtual call cannot reach painted_tree's
// create_row yet, which is why the rows have to be made a second time.
struct tree_scene {
    SP<named_tree_model> model{new named_tree_model};
    SP<painted_tree> tree{new painted_tree(model)};
    SP<scroll_area_control> area{new scroll_area_control(tree.get(), tree.get())};
    // The rows the base constructor made have the plain buttons: make them again.
    tree_scene() { tree->all_rows_changed(); }
};

// Cuts the window's client area out of a dump of the whole screen, row by row from the top left.
// The origin is the client area's place on the screen.
std::vector<uint32_t> client_pixels(const window_dump& shot, vec2 origin) {
    std::vector<uint32_t> rgb;
    for (int y = 0; y < tree_window_height; ++y)
        for (int x = 0; x < tree_window_width; ++x)
            rgb.push_back(shot.rgb(int(origin.x) + x, int(origin.y) + y));
    return rgb;
}

// The scene brought into a state by the same source calls, painted on a headless window.
std::vector<uint32_t> headless_rendering(const std::function<void(expandable_tree_data_source&)>& state) {
    // Kept outside the callbacks because they share it: the first makes the scene, the second
    // changes and repaints it, the last frees it.
    std::unique_ptr<tree_scene> s;
    return test_support::headless_window_pixels(tree_window_width, tree_window_height,
                                                {[&] {
                                                     s = std::make_unique<tree_scene>();
                                                     return static_cast<control*>(s->area.get());
                                                 },
                                                 [&] {
                                                     // Goes straight to the data source, without mouse or
                                                     // keys, so the expected picture does not depend on
                                                     // the input handling under test.
                                                     state(s->tree->tree_source());
                                                     s->tree->invalidate();
                                                 },
                                                 [&] { s.reset(); }});
}

using test_support::tap;

std::vector<int32_t> rows_of(expandable_tree_data_source& s) {
    std::vector<int32_t> items;
    for (int32_t r = 0; r < s.visible_count(); ++r)
        items.push_back(s.item_of_row(r));
    return items;
}

TEST(xvfb_tree, clicks_and_arrow_keys_expand_move_and_collapse_as_the_headless_rendering_shows) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    // A missing Xvfb skips the test, but once Xvfb is there a missing xwd is a failure.
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    environment_guard fonts({"FONTCONFIG_FILE"});
    // Replaces a value that is already set. It stays in force beyond the inner block, so the real
    // window and the headless renderings draw their labels with the same font setup.
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    const control_settings saved = ui_control_settings;
    ui_control_settings.animation_enabled = false;
    // The screens after the click, after Down and Right, and after Left.
    std::vector<std::vector<uint32_t>> screens;
    {
        // The owner, the session and the key bindings are declared before the scene, so they
        // outlive it when the block ends. The window is given the owner and the bindings by
        // address.
        recording_owner owner;
        default_window_factory factory(nullptr, nullptr, nullptr);
        xvfb_session session;
        ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
        install_raster_renderer();

        key_binding_table bindings;
        // The arrow keys reach the tree as move commands: forward by characters opens the selected
        // folder, backward closes it, and forward by lines goes down a row.
        parse_key_bindings(bindings, parse_value(R"([
            {"keys": ["down"], "command": "move", "args": {"by": "lines", "forward": true}},
            {"keys": ["right"], "command": "move", "args": {"by": "characters", "forward": true}},
            {"keys": ["left"], "command": "move", "args": {"by": "characters", "forward": false}}])"));
        tree_scene s;
        window* w = factory.create_window(nullptr, tree_window_width, tree_window_height, "Corvane tree", 0,
                                          s.area.get());
        ASSERT_NE(w, nullptr);
        w->set_handler(&owner);
        w->set_key_bindings(&bindings);
        w->show();
        px_window_t* native = w->native_window();
        ASSERT_TRUE(pump_until([&] { return s.tree->draws > 0; }));
        px_activate_window(native);
        // The X server sends key events to the window that has the focus, so typing before this
        // point could be lost.
        ASSERT_TRUE(pump_until([&] { return px_window_has_focus(native); }));
        focus(*s.tree);
        Display* peer = session.peer;
        // Widget bounds are relative to the window, while the fake pointer and the screenshot use
        // screen positions; this is the offset between them.
        const vec2 origin = px_client_to_screen(native);
        expandable_tree_data_source& source = s.tree->tree_source();

        // Takes the count before asking for a repaint and waits for it to rise, so the picture
        // shows the present state and not an earlier paint. A failed ASSERT leaves just this
        // lambda, and the check on the number of screens below then stops the test.
        auto settle_and_shoot = [&] {
            const int draws = s.tree->draws;
            s.tree->invalidate();
            ASSERT_TRUE(pump_until([&] { return s.tree->draws > draws; }));
            px_pump_message_loop(0);
            std::string error;
            std::optional<window_dump> shot = test_support::take_screenshot(session.display_name, &error);
            ASSERT_TRUE(shot) << error;
            screens.push_back(client_pixels(*shot, origin));
        };

        flat_tree_row* first = static_cast<flat_tree_row*>(s.tree->row_control(0));
        ASSERT_NE(first, nullptr);
        // The button has no usable bounds until its row is laid out.
        first->update_layout();
        const rect button = first->disclosure_button()->bounds_in_window();
        ASSERT_GT(button.x1 - button.x0, 0);
        // Aims at the middle of the button; -1 stands for the screen the pointer is already on.
        XTestFakeMotionEvent(peer, -1, int(origin.x + (button.x0 + button.x1) / 2),
                             int(origin.y + (button.y0 + button.y1) / 2), CurrentTime);
        XTestFakeButtonEvent(peer, 1, True, CurrentTime);
        XTestFakeButtonEvent(peer, 1, False, CurrentTime);
        // Xlib buffers requests, so the motion, press and release are pushed to the server before
        // the wait starts.
        XSync(peer, False);
        // The three top-level rows become five when a shows a1 and a2.
        ASSERT_TRUE(pump_until([&] { return source.visible_count() == 5; })) << source.visible_count();
        settle_and_shoot();

        // Nothing is selected yet, so the first Down lands on row 0 and the fourth on row 3, which
        // shows b, item 3.
        for (int i = 0; i < 4; ++i)
            tap(peer, XK_Down);
        ASSERT_TRUE(pump_until([&] { return source.selection().anchor() == 3; }))
            << source.selection().anchor();
        // Opening b adds b1 and makes six rows, so rows and items now have the same numbers.
        tap(peer, XK_Right);
        ASSERT_TRUE(pump_until([&] { return source.visible_count() == 6; }));
        EXPECT_EQ(rows_of(source), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
        settle_and_shoot();

        tap(peer, XK_Left);
        ASSERT_TRUE(pump_until([&] { return source.visible_count() == 5; }));
        // Closing b leaves the selection on b.
        EXPECT_EQ(source.selection().anchor(), 3);
        settle_and_shoot();

        // Waits for the owner to hear that the window is gone before the scene and the bindings it
        // uses go out of scope.
        w->close();
        pump_until([&] { return owner.destroyed > 0; });
    }
    ui_control_settings.animation_enabled = false;
    // The comparisons below index the list, so all three screenshots must be there.
    ASSERT_EQ(screens.size(), 3u);
    const std::vector<uint32_t> expanded =
        headless_rendering([](expandable_tree_data_source& s) { s.expand(0, false); });
    const std::vector<uint32_t> both = headless_rendering([](expandable_tree_data_source& s) {
        s.expand(0, false);
        // The half-open range 3 to 4 holds item 3 alone, the row that the four Down keys reached.
        s.select_items(index_set({{3, 4}}));
        s.expand(3, false);
    });
    // Here b is never opened, so a match shows that opening and closing it by keys leaves no trace
    // on the screen.
    const std::vector<uint32_t> collapsed = headless_rendering([](expandable_tree_data_source& s) {
        s.expand(0, false);
        s.select_items(index_set({{3, 4}}));
    });
    EXPECT_EQ(test_support::differing_pixels(screens[0], expanded, 3), 0) << "after the click";
    EXPECT_EQ(test_support::differing_pixels(screens[1], both, 3), 0) << "after Down and Right";
    EXPECT_EQ(test_support::differing_pixels(screens[2], collapsed, 3), 0) << "after Left";
    // Guards against a comparison that would pass on anything, such as two blank pictures: the
    // second screen has the extra row b1 and the selection, so it must differ clearly from the
    // first state.
    EXPECT_GT(test_support::differing_pixels(screens[1], expanded, 3), 20) << "the comparison sees the rows";
    ui_control_settings = saved;
}

} // namespace
