// Windows of the factory on a private Xvfb server, painted by the raster renderer: twenty controls
// appear where layout put them, a changed control repaints alone with its ancestors, and the window
// system's close button closes the window through its owner.
#include "ui/window/support/window_test_support.h"

#include "platform/support/xvfb_session.h"
#include "support/loop_pump.h"
#include "ui/window/impl/window_list.h"

#include <X11/Xlib.h>

namespace {

using test_support::on_path;
using test_support::pump_until;
using test_support::window_dump;
using test_support::xvfb_session;

// With the gaps these make a client area of 410 by 290: 10 + 5 * 80 wide and 10 + 4 * 70 high.
constexpr int columns = 5;
constexpr int rows = 4;
constexpr int cell_width = 70;
constexpr int cell_height = 60;
constexpr int gap = 10;

// Lays its children out in a grid of cells with gaps around them.
class grid_control : public test_control {
public:
    using test_control::test_control;
    // Runs i along the sibling chain, so cell(i) matches cells_[i] in the tests only while the
    // children stay in the order open_grid adds them.
    void on_layout() override {
        test_control::on_layout();
        int i = 0;
        for (control* c = first_child(); c; c = c->next_sibling(), ++i)
            c->set_bounds(cell(i));
    }
    // Static, so that the tests can work out the expected place without asking the control. Cell 7
    // is column 2, row 1: x = 10 + 2 * 80 = 170, y = 10 + 70 = 80, which gives {170, 80, 240,
    // 140}.
    static rect cell(int i) {
        const double x = gap + (i % columns) * (cell_width + gap);
        const double y = gap + (i / columns) * (cell_height + gap);
        return {x, y, x + cell_width, y + cell_height};
    }
};

// 0xRRGGBB of cell i, and the same colour as rgba8 (bytes R, G, B, A).
uint32_t cell_rgb(int i) {
    // For i from 0 to 19 red runs from 40 to 230 and green from 230 down to 59, so neither spills
    // into its neighbour's byte; red would from i = 22 on. Red differs for each cell, so no two
    // share a colour. Cell 7 is 0x6EA77C.
    return uint32_t((40 + 10 * i) << 16 | (230 - 9 * i) << 8 | (17 * i + 5) % 256);
}
// Swaps red and blue and sets full alpha: 0x203040 becomes 0xFF403020.
rgba8 as_rgba8(uint32_t rgb) {
    return rgba8{0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16)};
}

// Its red, 0x20, is below the smallest red of a cell, 40, so no cell can be mistaken for the root.
constexpr uint32_t root_rgb = 0x203040;

// The -1 values mean "not found"; callers check x before using the origin.
struct client_origin {
    int x = -1;
    int y = -1;
};

// The first pixel of the root's colour, row by row: the client area's top-left (the cells keep
// clear of the corner).
client_origin find_client(const window_dump& shot) {
    for (uint32_t y = 0; y < shot.height(); ++y)
        for (uint32_t x = 0; x < shot.width(); ++x)
            if (shot.rgb(int(x), int(y)) == root_rgb)
                return {int(x), int(y)};
    return {};
}

class xvfb_window_test : public ::testing::Test {
protected:
    // A missing Xvfb skips the test, while a missing xwd fails it. The session has to be running
    // before the factory is made.
    void SetUp() override {
        if (!on_path("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
        ASSERT_TRUE(session_.start()) << "Xvfb or the platform did not start";
        ASSERT_STREQ(px_backend_name(), "x11");
        install_raster_renderer();
        factory_ = std::make_unique<default_window_factory>(nullptr, nullptr, nullptr);
    }

    // A shown and painted window with twenty coloured cells.
    window_impl* open_grid(const char* title) {
        root_ = new grid_control("root", nullptr, as_rgba8(root_rgb));
        for (int i = 0; i < columns * rows; ++i) {
            // cells_ keeps its own reference to each control, so the tests can read the draw
            // counts and change colours through it.
            SP<test_control> c(new test_control("cell" + std::to_string(i), nullptr, as_rgba8(cell_rgb(i))));
            root_->add_child(c.get());
            cells_.push_back(c);
        }
        const double width = gap + columns * (cell_width + gap);
        const double height = gap + rows * (cell_height + gap);
        window* w = factory_->create_window(nullptr, width, height, title, 0, root_.get());
        if (!w)
            return nullptr;
        w->set_handler(&owner_);
        w->show();
        // A window that is never painted makes this return null instead of letting the test go on
        // with an empty picture.
        if (!pump_until([&] { return root_->draws > 0; }))
            return nullptr;
        px_pump_message_loop(0);
        return static_cast<window_impl*>(w);
    }

    // Uses EXPECT because a function that returns a value cannot use ASSERT; callers must check
    // the optional themselves.
    std::optional<window_dump> screenshot() {
        std::string error;
        std::optional<window_dump> shot = test_support::take_screenshot(session_.display_name, &error);
        EXPECT_TRUE(shot) << error;
        return shot;
    }

    // Declared first so that it goes last: the windows are destroyed with the session.
    recording_owner owner_;
    std::unique_ptr<default_window_factory> factory_;
    SP<grid_control> root_;
    std::vector<SP<test_control>> cells_;
    // Members are destroyed in reverse order, so the session goes while the controls and the
    // factory still exist.
    xvfb_session session_;
};

TEST_F(xvfb_window_test, twenty_controls_show_their_colours_where_layout_put_them) {
    ASSERT_NE(open_grid("Corvane grid"), nullptr);
    const std::optional<window_dump> shot = screenshot();
    ASSERT_TRUE(shot);
    const client_origin at = find_client(*shot);
    ASSERT_GE(at.x, 0) << "the root's colour is nowhere on the screen";
    for (int i = 0; i < columns * rows; ++i) {
        // The right and bottom edges are exclusive. For cell 7, relative to the client area, (170,
        // 80), (239, 139) and (205, 110) must have its colour, and (169, 80) and (240, 139) the
        // root's, so a shift or a wrong width by one pixel shows.
        const rect r = grid_control::cell(i);
        const int x0 = at.x + int(r.x0), y0 = at.y + int(r.y0), x1 = at.x + int(r.x1), y1 = at.y + int(r.y1);
        EXPECT_EQ(shot->rgb(x0, y0), cell_rgb(i)) << i;
        EXPECT_EQ(shot->rgb(x1 - 1, y1 - 1), cell_rgb(i)) << i;
        EXPECT_EQ(shot->rgb((x0 + x1) / 2, (y0 + y1) / 2), cell_rgb(i)) << i;
        EXPECT_EQ(shot->rgb(x0 - 1, y0), root_rgb) << i;
        EXPECT_EQ(shot->rgb(x1, y1 - 1), root_rgb) << i;
    }
}

TEST_F(xvfb_window_test, a_changed_control_repaints_alone_with_its_ancestors) {
    ASSERT_NE(open_grid("Corvane partial"), nullptr);
    const std::optional<window_dump> before = screenshot();
    ASSERT_TRUE(before);
    // Zeroed after the first picture, so the counts below cover only the repaint caused by the new
    // colour.
    root_->draws = 0;
    for (const SP<test_control>& c : cells_)
        c->draws = 0;
    const int changed = 7;
    const uint32_t new_rgb = 0xF0C000;
    cells_[changed]->set_color(as_rgba8(new_rgb));
    ASSERT_TRUE(pump_until([&] { return cells_[changed]->draws > 0; }));
    // One more pump gives a surplus second draw the chance to happen before the counts are
    // compared.
    px_pump_message_loop(0);
    EXPECT_EQ(cells_[changed]->draws, 1);
    EXPECT_EQ(root_->draws, 1);
    for (int i = 0; i < columns * rows; ++i) {
        if (i != changed) {
            EXPECT_EQ(cells_[i]->draws, 0) << i;
        }
    }

    const std::optional<window_dump> after = screenshot();
    ASSERT_TRUE(after);
    // The origin found before the change serves both pictures; a window that moved would show up
    // as changes outside the cell.
    const client_origin at = find_client(*before);
    ASSERT_GE(at.x, 0);
    const rect r = grid_control::cell(changed);
    const int x0 = at.x + int(r.x0), y0 = at.y + int(r.y0), x1 = at.x + int(r.x1), y1 = at.y + int(r.y1);
    int changed_inside = 0, changed_outside = 0;
    for (uint32_t y = 0; y < after->height(); ++y) {
        for (uint32_t x = 0; x < after->width(); ++x) {
            if (after->rgb(int(x), int(y)) == before->rgb(int(x), int(y)))
                continue;
            const bool inside = int(x) >= x0 && int(x) < x1 && int(y) >= y0 && int(y) < y1;
            ++(inside ? changed_inside : changed_outside);
        }
    }
    // All 70 * 60 = 4200 pixels must differ, which they can because the old colour 0x6EA77C is not
    // the new one.
    EXPECT_EQ(changed_inside, cell_width * cell_height);
    EXPECT_EQ(changed_outside, 0);
    EXPECT_EQ(after->rgb((x0 + x1) / 2, (y0 + y1) / 2), new_rgb);
}

TEST_F(xvfb_window_test, the_close_button_of_another_client_closes_through_the_owner) {
    window_impl* w = open_grid("Corvane closing");
    ASSERT_NE(w, nullptr);
    SP<test_control> other_root(new test_control("other"));
    // A second window with the same owner, there to show that closing one leaves the other listed.
    window* other = factory_->create_window(nullptr, 100, 100, "Corvane other", 0, other_root.get());
    ASSERT_NE(other, nullptr);
    other->set_handler(&owner_);

    Display* peer = session_.peer;
    XSync(peer, False);
    const Window frame = test_support::find_window(peer, "Corvane closing");
    ASSERT_NE(frame, 0u);
    // First round: the owner refuses, so the request is counted but the window must survive.
    owner_.close_answer = false;
    test_support::send_close(peer, frame);
    ASSERT_TRUE(pump_until([&] { return owner_.close_requests == 1; }));
    px_pump_message_loop(0);
    EXPECT_EQ(owner_.destroyed, 0);
    EXPECT_NE(w->native_window(), nullptr);

    // Second round: the owner agrees and the window is destroyed, so w must not be used after this
    // wait.
    owner_.close_answer = true;
    test_support::send_close(peer, frame);
    ASSERT_TRUE(pump_until([&] { return owner_.destroyed == 1; }));
    px_pump_message_loop(0);
    EXPECT_EQ(owner_.close_requests, 2);
    EXPECT_EQ(owner_.destroyed, 1);
    EXPECT_EQ(list_windows(), (std::vector<window_impl*>{static_cast<window_impl*>(other)}));
    // Waits until the server has handled this connection's requests before the title is looked up
    // again; 0 means no such window.
    XSync(peer, False);
    EXPECT_EQ(test_support::find_window(peer, "Corvane closing"), 0u);
}

} // namespace
