// The title bar on headless windows at generations 7, 8, 10 and 11: the custom title bar request,
// the layouts (fixed size, no menu bar, the generation 11 inset, the generation 8 centred caption)
// with the areas the window hit-tests, the icons' images and sizes by scale, the colours in pixels,
// the shared images and a button repainted when its image arrives.
#include "ui/widgets/title_bar/title_bar_control.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/loop/appearance_state.h"
#include "platform/px_appearance.h"
#include "platform/px_placement.h"
#include "render/support/texture_files.h"
#include "render/texture/texture_cache.h"
#include "ui/controls/support/fake_theme.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/control_listener.h"
#include "ui/widgets/support/widget_test_support.h"
#include "ui/widgets/title_bar/adaptive_textures.h"
#include "ui/widgets/title_bar/title_bar_background_control.h"
#include "ui/widgets/title_bar/title_bar_buttons.h"
#include "ui/widgets/title_bar/title_bar_icons.h"
#include "ui/window/support/window_test_support.h"

namespace {

// Requests that start with this prefix are mapped into the source tree, while a URL of another
// form reaches the reader unchanged.
constexpr char res_prefix[] = "res://Packages/";

// Serves "res://Packages/..." from the source tree's res folder when the test runs it, and records
// every request.
struct res_reader : test_support::stepping_reader {
    // The mapping is installed as the base reader's file_of hook, so it decides where a URL is
    // read from and leaves the recorded request as it was asked.
    res_reader() {
        file_of = [](const std::string& url) {
            // rfind with position 0 can match only at the start, which makes this a prefix test: a
            // URL with the prefix further in is returned as it stands.
            if (url.rfind(res_prefix, 0) != 0)
                return url;
            return std::string(CORVANE_SOURCE_DIR) + "/res/" + url.substr(sizeof(res_prefix) - 1);
        };
    }

    // Requests of images (the texture cache also asks for @2x and @3x variants).
    std::vector<std::string> images() const {
        // Gives bare file names in request order, repeats included. For a URL without a slash,
        // rfind returns npos and npos + 1 wraps to 0, so the whole string is kept.
        std::vector<std::string> out;
        for (const std::string& url : requested) {
            if (url.find("@2x") == std::string::npos && url.find("@3x") == std::string::npos)
                out.push_back(url.substr(url.rfind('/') + 1));
        }
        return out;
    }
};

// A colour as themes write it: red, green, blue bytes and an alpha byte.
value rgb_value(int r, int g, int b, int a = 255) {
    // The byte order differs between the forms used below: rgb_value(0x33, 0x66, 0x99) is read
    // back as pixel 0xFF336699, alpha first and then red, but as rgba8 0xFF996633, with red in the
    // lowest byte.
    return value(value::array{value(r), value(g), value(b), value(a)});
}

// Fixture for one title bar at a time. A test picks its generation, scale and colours first, then
// calls open_bar, which builds the controls and window and serves the image requests. Afterwards
// it changes the native window through px_ calls and pumps, so that the controls hear of the
// change before their bounds, colours or pixels are read.
class title_bar_test : public window_test {
protected:
    // The caption measures with the DejaVu faces, as the other widget tests do.
    static void SetUpTestSuite() { test_support::use_test_fonts(); }

    void SetUp() override {
        window_test::SetUp();
        set_animation_clock(&clock);
        // The adaptive textures outlive a single bar, so they are dropped here. Otherwise a test
        // could find images loaded by an earlier one and see no requests.
        clear_adaptive_textures();
        global_texture_cache().set_url_reader(reader.function());
        theme = new fake_theme;
        use_colors(value("system"), value("system"));
    }
    void TearDown() override {
        // The bar goes before the base class tears the windows down. The generation, program icon,
        // clock and URL reader are process-wide, so they are put back for the next test, and the
        // reader function must not stay in the cache once this fixture's reader is gone.
        bar.reset();
        window_test::TearDown();
        clear_adaptive_textures();
        global_texture_cache().set_url_reader(nullptr);
        px_set_windows_generation(10);
        px_set_program_icon(nullptr, 0, 0);
        set_animation_clock(nullptr);
    }

    // Replaces the theme's rules instead of adding to them, so a second call in a test leaves only
    // the new pair of colours. A bar that is already open takes them up through rematch.
    void use_colors(value fg, value bg) {
        theme->rules.clear();
        theme->add("title_bar").set("fg", std::move(fg)).set("bg", std::move(bg));
    }

    // Starts the headless platform with another system scale, then installs the renderer and the
    // URL reader for the windows opened after it. The adaptive textures are left to the caller,
    // who clears them so that images are chosen afresh for the new scale.
    void start_at_scale(double scale) {
        px_headless_config config;
        config.system_scale = scale;
        start(config);
        install_raster_renderer();
        global_texture_cache().set_url_reader(reader.function());
    }

    // A title bar around a plain control, themed, on a shown window of the size and flags.
    window_impl* open_bar(double width = 400, double height = 200, uint32_t flags = 0) {
        // The fixture's content and bar are overwritten on each call. A test that needs two bars
        // at once must keep its own references to the first pair.
        content = new control;
        bar = new title_bar_control(content.get());
        bar->set_theme(theme.get());
        window* w = factory->create_window(nullptr, width, height, "Caption", flags, bar.get());
        // On failure native keeps its former value, so callers assert on the returned pointer
        // before they use it.
        if (!w)
            return nullptr;
        w->set_handler(&owner);
        w->show();
        // This pump shows and lays out the window, which queues the image requests. The reader
        // then serves them, and the second pump lets the controls react, so the caller gets a bar
        // whose images have arrived.
        pump();
        reader.run();
        pump();
        native = w->native_window();
        return static_cast<window_impl*>(w);
    }

    // Frames are paced: invalidated areas are painted at the next frame tick.
    void paint() {
        pump();
        // The tick lies 0.02 seconds ahead of the animation clock, so time moves forward. The pump
        // before it handles pending changes and the one after it finishes what the frame started.
        px_headless_frame(animation_time() + 0.02);
        pump();
    }

    void relayout() {
        // Both levels are marked, since the tests read the bounds of the background and content
        // inside the bar as well as those of the parts inside the background.
        bar->mark_layout_dirty();
        bar->background()->mark_layout_dirty();
        pump();
    }

    title_bar_background_control& background() { return *bar->background(); }

    SP<fake_theme> theme;
    res_reader reader;
    SP<control> content;
    SP<title_bar_control> bar;
    // The window opened last, as the px_ functions take it.
    px_window_t* native = nullptr;
};

TEST_F(title_bar_test, transparent_colours_keep_the_native_frame_and_collapse_the_bar) {
    // An alpha of 0 counts as no colour, so no custom title bar is requested. The caption height
    // is then 0 and the content gets the window's full 200 units.
    use_colors(rgb_value(0, 0, 0, 0), rgb_value(0, 0, 0, 0));
    ASSERT_NE(open_bar(), nullptr);
    EXPECT_FALSE(px_has_custom_title_bar(native));
    EXPECT_EQ(bar->caption_height(), 0);
    EXPECT_EQ(background().bounds(), (rect{0, 0, 400, 0}));
    EXPECT_EQ(content->bounds(), (rect{0, 0, 400, 200}));
}

TEST_F(title_bar_test, system_colours_turn_the_custom_title_bar_on_and_follow_activation) {
    ASSERT_NE(open_bar(), nullptr);
    ASSERT_TRUE(px_has_custom_title_bar(native));
    const double h = bar->caption_height();
    // The bar takes its height from the platform's inset for the restored state and keeps the
    // maximised one beside it, so nothing here depends on a fixed number.
    EXPECT_EQ(h, px_title_bar_inset(native, false));
    EXPECT_EQ(bar->maximized_caption_height(), px_title_bar_inset(native, true));
    EXPECT_EQ(background().bounds(), (rect{0, 0, 400, h}));
    // A rect holds two corners, not a size: the content starts at h and still ends at 200, so it
    // shrinks by the height of the bar.
    EXPECT_EQ(content->bounds(), (rect{0, h, 400, 200}));
    EXPECT_EQ(background().caption()->text(), "Caption");

    const px_title_bar_colors system = px_system_accent_color();
    // The focus change arrives as an event. Without the pump the bar would still hold the colours
    // of its former state.
    px_headless_focus(native, true);
    pump();
    EXPECT_FALSE(background().inactive());
    EXPECT_EQ(background().bar_color(), system.active_background);
    EXPECT_EQ(background().text_color(), system.active_text);
    px_headless_focus(native, false);
    pump();
    EXPECT_TRUE(background().inactive());
    EXPECT_EQ(background().bar_color(), system.inactive_background);
    EXPECT_EQ(background().text_color(), system.inactive_text);

    // Turning it off again puts the frame back.
    use_colors(rgb_value(0, 0, 0, 0), value("system"));
    // use_colors changed only the theme, and rematch makes the open bar read it again. The
    // background is still "system" here: a transparent text colour is enough to give up the custom
    // title bar.
    bar->rematch(false);
    pump();
    EXPECT_FALSE(px_has_custom_title_bar(native));
    EXPECT_EQ(bar->caption_height(), 0);
}

TEST_F(title_bar_test, the_bar_paints_its_colour_and_the_caption_fades_when_inactive_from_generation_10) {
    use_colors(rgb_value(0, 0, 0), rgb_value(0x33, 0x66, 0x99));
    ASSERT_NE(open_bar(), nullptr);
    px_headless_focus(native, true);
    pump();
    // Under the caption's left edge, clear of the icon and the text.
    const uint32_t pixel = px_headless_pixel(native, 3, 2);
    // The pixel is alpha first, then red, green and blue, so it repeats the theme's 0x33, 0x66,
    // 0x99 in that order.
    EXPECT_EQ(pixel, 0xFF336699u) << std::hex << pixel;
    EXPECT_EQ(background().caption()->caption_color(), (rgba8{0xFF000000}));

    for (int generation : {7, 8, 10, 11}) {
        px_set_windows_generation(generation);
        // Focus is given before it is taken away, because the previous round left the window
        // inactive. Each generation thus sees a real change to inactive, at which the caption
        // colour is worked out again.
        px_headless_focus(native, true);
        pump();
        px_headless_focus(native, false);
        pump();
        const uint32_t alpha = background().caption()->caption_color().alpha();
        // From generation 10 the inactive caption has alpha 0x80, about half; on 7 and 8 it stays
        // opaque at 0xFF.
        EXPECT_EQ(alpha, generation >= 10 ? 0x80u : 0xFFu) << "generation " << generation;
    }
}

TEST_F(title_bar_test, the_bar_shows_the_program_icon_and_every_window_shares_its_texture) {
    // An opaque orange program icon, larger than the bar shows it.
    const std::vector<uint32_t> orange(48 * 48, 0xFFCC6600u);
    // The icon is set before the bar opens, so that the bar finds it when it asks for its texture.
    px_set_program_icon(orange.data(), 48, 48);
    use_colors(rgb_value(0, 0, 0), rgb_value(0x33, 0x66, 0x99));
    ASSERT_NE(open_bar(), nullptr);
    paint();
    const uint32_t texture = background().icon()->icon_texture();
    // Texture 0 means none. The checks below would say nothing about sharing if both sides were 0.
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(px_window_icon(native), texture);
    int32_t width = 0, height = 0;
    px_texture_size(texture, width, height);
    // The 48-pixel source is reduced to the platform's small icon side, so the shared texture has
    // that size and not the source's.
    EXPECT_EQ(width, px_small_icon_side());
    EXPECT_EQ(height, px_small_icon_side());
    const rect icon = background().icon()->bounds();
    // The icon is opaque, so its middle shows pure orange with nothing of the bar's blue mixed in.
    // This relies on the paint above.
    const uint32_t middle =
        px_headless_pixel(native, int((icon.x0 + icon.x1) / 2), int((icon.y0 + icon.y1) / 2));
    EXPECT_EQ(middle, 0xFFCC6600u) << std::hex << middle;

    // A second window borrows the same texture.
    const SP<control> first_content = content;
    // The first pair is held here because open_bar replaces the fixture's references. The first
    // bar thus stays alive while the second asks for the icon.
    const SP<title_bar_control> first_bar = bar;
    ASSERT_NE(open_bar(), nullptr);
    EXPECT_EQ(background().icon()->icon_texture(), texture);
}

TEST_F(title_bar_test, full_screen_collapses_the_bar_until_it_is_left) {
    ASSERT_NE(open_bar(), nullptr);
    const double h = bar->caption_height();
    px_set_full_screen(native, true);
    pump();
    // The bar is hidden as well as given height 0, and the content moves up to the window's top
    // edge. Leaving full screen must bring back the very height measured before.
    EXPECT_TRUE(bar->hidden());
    EXPECT_EQ(background().height(), 0);
    EXPECT_EQ(content->bounds().y0, 0);
    px_set_full_screen(native, false);
    pump();
    EXPECT_FALSE(bar->hidden());
    EXPECT_EQ(background().height(), h);
}

TEST_F(title_bar_test, maximising_and_restoring_the_window_lays_the_bar_out_again) {
    ASSERT_NE(open_bar(), nullptr);
    const double normal = bar->caption_height();
    const double maximized = bar->maximized_caption_height();
    // Were the two heights equal, the checks below would pass even if no layout followed the
    // change of state.
    ASSERT_NE(normal, maximized);
    // The window's own state change is all the bar hears: no layout is forced here.
    px_set_window_maximized(native, true);
    pump();
    EXPECT_EQ(background().height(), maximized);
    EXPECT_EQ(content->bounds().y0, maximized);
    px_set_window_maximized(native, false);
    pump();
    EXPECT_EQ(background().height(), normal);
    EXPECT_EQ(content->bounds().y0, normal);
}

// --- Layouts ---

TEST_F(title_bar_test, a_resizable_window_with_a_menu_lays_out_every_part_and_reports_its_areas) {
    ASSERT_NE(open_bar(), nullptr);
    const double h = bar->caption_height();
    // The icon 6 from the left, centred; the 24-unit menu button after it.
    const double icon_top = std::round((h - 16) / 2);
    // Rounding keeps the top on a whole unit. With a bar 30 high, the icon would span 7 to 23 and
    // the menu button 3 to 27.
    EXPECT_EQ(background().icon()->bounds(), (rect{6, icon_top, 22, icon_top + 16}));
    const double menu_top = std::round((h - 24) / 2);
    EXPECT_EQ(background().menu_button()->bounds(), (rect{22, menu_top, 46, menu_top + 24}));
    // Close, maximise and minimise from the right, one pixel lower than the bar, one pixel apart.
    EXPECT_EQ(background().close()->bounds(), (rect{399 - 46, 0, 399, h - 1}));
    // The strip is built leftwards with a gap of 1: close spans 353 to 399, maximise 307 to 352
    // and minimise 260 to 306, which leaves 259 as the caption's right edge.
    EXPECT_EQ(background().maximize()->bounds(), (rect{352 - 45, 0, 352, h - 1}));
    EXPECT_EQ(background().minimize()->bounds(), (rect{306 - 46, 0, 306, h - 1}));
    const rect caption = background().caption()->bounds();
    // The caption begins 5 units after the menu button, whose right edge is at 46.
    EXPECT_EQ(caption.x0, 46 + 5);
    EXPECT_EQ(caption.x1, 259);

    // The window answers hit tests from the reported areas.
    const struct {
        vec2 point;
        px_hit_test_t hit;
    } hits[] = {
        {{10, 15}, px_hit_system_menu}, {{30, 15}, px_hit_client},         {{120, 15}, px_hit_caption},
        {{380, 15}, px_hit_client},     {{270, 15}, px_hit_client},        {{258, 15}, px_hit_caption},
        {{120, 3}, px_hit_top},         {{2, 3}, px_hit_top_left},         {{398, 3}, px_hit_top_right},
        {{2, 100}, px_hit_left},        {{398, 100}, px_hit_right},        {{2, 198}, px_hit_bottom_left},
        {{200, 198}, px_hit_bottom},    {{398, 198}, px_hit_bottom_right}, {{200, 100}, px_hit_client},
    };
    // The buttons and the menu button answer as client area, so the mouse reaches the controls,
    // while the icon answers as the system menu. Near the edges the resize border wins: x = 120 is
    // caption at y = 15 but the top border at y = 3. Points 258 and 270 lie on either side of the
    // caption's end at 259.
    for (const auto& c : hits)
        EXPECT_EQ(px_title_bar_hit_test(native, c.point), c.hit) << c.point.x << ", " << c.point.y;
}

TEST_F(title_bar_test, a_maximised_window_uses_the_maximised_height_and_its_screen_edge_hits_close) {
    ASSERT_NE(open_bar(), nullptr);
    px_set_window_maximized(native, true);
    relayout();
    const double h = bar->maximized_caption_height();
    EXPECT_EQ(background().height(), h);
    EXPECT_EQ(background().icon()->bounds().x0, 1);
    const rect close = background().close()->bounds();
    EXPECT_EQ(close.x1, 399);
    // The button's bounds end at 399, yet 399 and 400 must answer as the button does, so that a
    // pointer pushed against the screen edge still reaches it.
    for (double x : {close.x0 + 1, 398.0, 399.0, 400.0})
        EXPECT_EQ(px_title_bar_hit_test(native, {x, h - 2}), px_hit_client) << x;
    // A maximised window has no resize border at the top: y = 2 is caption here, where a restored
    // window answers with its top border at y = 3.
    EXPECT_EQ(px_title_bar_hit_test(native, {200, 2}), px_hit_caption);
    EXPECT_EQ(px_title_bar_hit_test(native, {200, h + 2}), px_hit_client);
}

// The distances the parts keep from the window's sides, for one generation and state at scale 1.
struct generation_inset_case {
    int generation;
    bool maximized;
    double icon_left;
    // Counted from the window's right edge to the close button: 8 in a window 400 wide puts the
    // button's right edge at 392.
    double right_inset;
};

TEST_F(title_bar_test, every_generation_places_its_parts_and_the_window_hit_tests_them) {
    const generation_inset_case cases[] = {
        {7, false, 8, 8},  {7, true, 1, 2},  {8, false, 6, 6},  {8, true, 1, 1},
        {10, false, 6, 1}, {10, true, 1, 1}, {11, false, 6, 1}, {11, true, 1, 1},
    };
    for (const generation_inset_case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "generation " << c.generation << (c.maximized ? " maximised" : ""));
        // The images depend on the generation, so those of the previous pass are dropped before
        // the next bar chooses its own.
        clear_adaptive_textures();
        px_set_windows_generation(c.generation);
        ASSERT_NE(open_bar(), nullptr);
        px_set_window_maximized(native, c.maximized);
        relayout();
        const title_bar_background_control& b = background();
        EXPECT_EQ(b.icon()->bounds().x0, c.icon_left);
        EXPECT_EQ(b.close()->bounds().x1, 400 - c.right_inset);
        // Buttons one device pixel apart, right to left, the caption up to the strip.
        EXPECT_EQ(b.maximize()->bounds().x1, b.close()->bounds().x0 - 1);
        EXPECT_EQ(b.minimize()->bounds().x1, b.maximize()->bounds().x0 - 1);
        EXPECT_EQ(b.caption()->bounds().x1, b.minimize()->bounds().x0 - 1);

        // The background starts at the window's origin, so the bounds of its parts can be used as
        // window coordinates for the hit test.
        const auto centre = [](const control* part) {
            const rect r = part->bounds();
            return vec2{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
        };
        EXPECT_EQ(px_title_bar_hit_test(native, centre(b.icon())), px_hit_system_menu);
        EXPECT_EQ(px_title_bar_hit_test(native, centre(b.menu_button())), px_hit_client);
        EXPECT_EQ(px_title_bar_hit_test(native, centre(b.caption())), px_hit_caption);
        // The three buttons have different types, and the braced list needs a single one, hence
        // the casts to the common base.
        for (const control* button :
             {static_cast<const control*>(b.minimize()), static_cast<const control*>(b.maximize()),
              static_cast<const control*>(b.close())})
            EXPECT_EQ(px_title_bar_hit_test(native, centre(button)), px_hit_client);
        // The strip starts where the caption ends, the pixel gaps between buttons included.
        const double y = centre(b.minimize()).y;
        // These two points lie half a unit to either side of the border. With a caption ending at
        // 259, 258.5 is caption, while 259.5 falls into the gap before the minimise button and
        // already counts as client.
        EXPECT_EQ(px_title_bar_hit_test(native, {b.caption()->bounds().x1 - 0.5, y}), px_hit_caption);
        EXPECT_EQ(px_title_bar_hit_test(native, {b.minimize()->bounds().x0 - 0.5, y}), px_hit_client);
        bar.reset();
        content.reset();
    }
}

TEST_F(title_bar_test, a_fixed_size_window_has_a_narrower_close_button_and_no_minimise_or_maximise) {
    ASSERT_NE(open_bar(400, 200, px_window_fixed_size), nullptr);
    const double h = bar->caption_height();
    EXPECT_EQ(background().close()->bounds(), (rect{399 - 34, 0, 399, h - 1}));
    // An empty rect stands for a part that is left out of the layout, so the caption can run up to
    // the close button.
    EXPECT_EQ(background().minimize()->bounds(), (rect{}));
    EXPECT_EQ(background().maximize()->bounds(), (rect{}));
    EXPECT_EQ(background().caption()->bounds().x1, 399 - 34 - 1);
    // Close spans 365 to 399 here, so 360 is caption. In a resizable window the same x falls
    // inside the wider close button, which starts at 353.
    EXPECT_EQ(px_title_bar_hit_test(native, {360, 10}), px_hit_caption);
}

TEST_F(title_bar_test, a_window_without_a_menu_bar_starts_its_caption_5_units_after_the_icon) {
    ASSERT_NE(open_bar(400, 200, px_window_dialog), nullptr);
    EXPECT_EQ(background().menu_button()->bounds(), (rect{}));
    EXPECT_EQ(background().caption()->bounds().x0, 22 + 5);
    // With a menu button, x = 30 lies on it and answers as client. Without one, the caption starts
    // at 27 and takes the point.
    EXPECT_EQ(px_title_bar_hit_test(native, {30, 15}), px_hit_caption);
}

TEST_F(title_bar_test, generation_11_insets_a_restored_windows_content_by_one_pixel) {
    px_set_windows_generation(11);
    ASSERT_NE(open_bar(), nullptr);
    const double h = bar->caption_height();
    // The inset applies to the left, right and bottom only. At the top the content still meets the
    // bar at h, and a maximised window has no inset at all.
    EXPECT_EQ(content->bounds(), (rect{1, h, 399, 199}));
    px_set_window_maximized(native, true);
    relayout();
    EXPECT_EQ(content->bounds(), (rect{0, bar->maximized_caption_height(), 400, 200}));
}

TEST_F(title_bar_test, generation_8_centres_a_caption_that_fits_and_moves_it_with_its_width) {
    px_set_windows_generation(8);
    ASSERT_NE(open_bar(), nullptr);
    // The reference stays good through the title change below, which gives the same caption
    // control new text and bounds.
    title_bar_caption& caption = *background().caption();
    const double start = 46 + 5;
    const double edge = caption.bounds().x1;
    const double width = caption.measure({0, 0}).preferred.x;
    // Half of the space left over goes before the text, rounded to a whole unit. With an edge of
    // 241 and a text 50 wide, (241 - 51 - 50) / 2 = 70, so the caption would start at 121.
    EXPECT_DOUBLE_EQ(caption.bounds().x0, start + std::round((edge - start - width) / 2));

    // A longer title relays the bar out at once: the caption is centred again.
    px_set_window_title(native, "A considerably longer caption", nullptr, 0);
    // The native title alone does not reach the bar in this test, so the bar is told to read it.
    // The right edge taken above stays valid, since only the left one moves with the text.
    bar->update_caption_text();
    pump();
    const double wider = caption.measure({0, 0}).preferred.x;
    // The new text must really be wider, or an unmoved caption could pass the last check.
    ASSERT_GT(wider, width);
    EXPECT_DOUBLE_EQ(caption.bounds().x0, start + std::round((edge - start - wider) / 2));
}

// --- Buttons, icons and their images ---

struct button_height_case {
    int generation;
    double scale;
    double device_height;
};

TEST_F(title_bar_test, older_generations_give_every_caption_button_the_same_height) {
    const button_height_case cases[] = {
        {8, 1, 20},   {7, 1, 18},   {8, 1.25, 27}, {7, 1.25, 23},
        {8, 1.5, 31}, {7, 1.5, 28}, {8, 2, 41},    {7, 2, 28},
    };
    for (const button_height_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "generation " << c.generation << " at scale " << c.scale);
        // Each pass starts the platform at its own scale before it clears the textures, sets the
        // generation and opens the bar.
        start_at_scale(c.scale);
        clear_adaptive_textures();
        px_set_windows_generation(c.generation);
        ASSERT_NE(open_bar(), nullptr);
        for (bool maximized : {false, true}) {
            px_set_window_maximized(native, maximized);
            relayout();
            const double expected = c.device_height - (maximized ? 1 : 0);
            // Bounds are in units and can be fractions: 27 pixels at 1.25 are 21.6 units.
            // Multiplying back may leave a tiny error, hence the tolerance.
            EXPECT_NEAR(background().minimize()->height() * c.scale, expected, 1e-9) << maximized;
            EXPECT_NEAR(background().maximize()->height() * c.scale, expected, 1e-9) << maximized;
            EXPECT_NEAR(background().close()->height() * c.scale, expected, 1e-9) << maximized;
        }
        // The controls are released before the next pass starts the platform again at another
        // scale.
        bar.reset();
        content.reset();
    }
}

// Sizes are in device pixels and are not always the plain product with the scale: the icon is 12
// wide at 1.25, where 10 * 1.25 is 12.5, and the button is 58, where 46 * 1.25 is 57.5.
struct icon_case {
    double scale;
    const char* close_image;
    double device_side;
    double device_button_width;
};

TEST_F(title_bar_test, icons_draw_the_image_and_size_of_their_scale) {
    const icon_case cases[] = {
        {1, "win10-close.png", 10, 46},
        {1.25, "win10-close@1.25x.png", 12, 58},
        {1.5, "win10-close@1.5x.png", 15, 69},
        {2, "win10-close.png", 20, 92},
    };
    for (const icon_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale);
        start_at_scale(c.scale);
        clear_adaptive_textures();
        reader.requested.clear();
        ASSERT_NE(open_bar(), nullptr);
        title_bar_icon& icon = *background().close()->icon();
        EXPECT_EQ(px_texture_path(icon.texture()), std::string(adaptive_texture_folder) + c.close_image);
        // The first layer is what gets drawn, so it has to carry the same texture the icon picked
        // for the scale.
        EXPECT_EQ(icon.layer(0).texture(), icon.texture());
        EXPECT_NEAR(icon.width() * c.scale, c.device_side, 1e-9);
        EXPECT_NEAR(icon.height() * c.scale, c.device_side, 1e-9);
        EXPECT_NEAR(background().close()->width() * c.scale, c.device_button_width, 1e-9);
        // The button leaves the bar's last round(scale) device pixels free.
        EXPECT_NEAR((bar->caption_height() - background().close()->height()) * c.scale, std::round(c.scale),
                    1e-9);
        bar.reset();
        content.reset();
    }
}

TEST_F(title_bar_test, a_maximised_window_shows_the_restore_image) {
    px_set_windows_generation(8);
    ASSERT_NE(open_bar(), nullptr);
    // The icon is the same control before and after maximising. Its texture and size change in
    // place, so one reference serves both halves of the test.
    title_bar_icon& icon = *background().maximize()->icon();
    EXPECT_EQ(px_texture_path(icon.texture()), std::string(adaptive_texture_folder) + "win8-max.png");
    EXPECT_EQ(icon.bounds().x1 - icon.bounds().x0, 10);
    EXPECT_EQ(icon.bounds().y1 - icon.bounds().y0, 8);
    px_set_window_maximized(native, true);
    relayout();
    EXPECT_EQ(px_texture_path(icon.texture()), std::string(adaptive_texture_folder) + "win8-restore.png");
    // The restore image is 10 high where the maximise image is 8, so the icon must be laid out
    // again and not merely given another texture.
    EXPECT_EQ(icon.bounds().y1 - icon.bounds().y0, 10);
}

TEST_F(title_bar_test, a_second_title_bar_requests_no_image) {
    ASSERT_NE(open_bar(), nullptr);
    const std::vector<std::string> first = reader.images();
    // images() leaves out the @2x and @3x variants, so this counts distinct requests by the bar
    // itself and not the lookups the cache adds to them.
    EXPECT_EQ(first.size(), 16u) << testing::PrintToString(first);
    const SP<title_bar_control> first_bar = bar;
    const SP<control> first_content = content;
    // Forgets the first bar's requests, so that what is recorded from here on belongs to the
    // second.
    reader.requested.clear();
    ASSERT_NE(open_bar(), nullptr);
    // This looks at the full record, not at images(), so even a request for a variant would fail
    // the test.
    EXPECT_TRUE(reader.requested.empty()) << testing::PrintToString(reader.requested);
    EXPECT_EQ(background().close()->icon()->textures(), first_bar->background()->close()->icon()->textures());
}

TEST_F(title_bar_test, a_button_waiting_for_its_image_is_repainted_when_it_arrives) {
    // The steps of open_bar are repeated without its reader.run(), because the test needs a window
    // that is laid out while its images are still on their way.
    content = new control;
    bar = new title_bar_control(content.get());
    bar->set_theme(theme.get());
    window* w = factory->create_window(nullptr, 400, 200, "Caption", 0, bar.get());
    ASSERT_NE(w, nullptr);
    w->set_handler(&owner);
    w->show();
    pump();
    native = w->native_window();
    ASSERT_FALSE(reader.queue.empty());
    // The centre of the close icon, where its cross is drawn.
    const rect close = background().close()->bounds();
    // The cast applies to the sum and the division is then done in integers: with close from 353
    // to 399, 752 / 2 gives 376. The button's top is 0, so half of y1 is its middle.
    const int x = int(close.x0 + close.x1) / 2;
    const int y = int(close.y1 / 2);
    // Count and pixel are taken while the images are pending. Nothing but their arrival happens
    // before the second reading, so a further present must come from it.
    const int presents = px_headless_present_count(native);
    const uint32_t before = px_headless_pixel(native, x, y);

    reader.run();
    paint();
    EXPECT_GT(px_headless_present_count(native), presents);
    const uint32_t after = px_headless_pixel(native, x, y);
    EXPECT_NE(after, before) << std::hex << after;
}

// Counts the destruction of the control it listens to.
struct destruction_counter : control_listener {
    int destroyed = 0;
    void control_destroyed(control&) override { ++destroyed; }
};

TEST_F(title_bar_test, a_window_closed_before_its_images_arrive_keeps_its_icons_until_they_do) {
    // A second window keeps the loop running after the first closes.
    const SP<control> other(new control);
    ASSERT_NE(open(other.get()), nullptr);
    content = new control;
    bar = new title_bar_control(content.get());
    bar->set_theme(theme.get());
    window* w = factory->create_window(nullptr, 400, 200, "Caption", 0, bar.get());
    ASSERT_NE(w, nullptr);
    w->set_handler(&owner);
    w->show();
    pump();
    ASSERT_FALSE(reader.queue.empty());
    // The listener reports the icon's end without owning it. A reference held by the test would
    // itself keep the icon alive and spoil the check.
    destruction_counter icon_gone;
    background().close()->icon()->add_listener(&icon_gone);

    w->close();
    pump();
    ASSERT_EQ(owner.destroyed, 1);
    // With the window closed, these are the test's last references to the tree. The icon must
    // outlive them, because its image request is still pending.
    bar.reset();
    content.reset();
    EXPECT_EQ(icon_gone.destroyed, 0);

    // The arrival repaints a control without a window and lets it go.
    reader.run();
    pump();
    // Serving the requests releases the last hold on the icon, so it is destroyed exactly once.
    EXPECT_EQ(icon_gone.destroyed, 1);
}

TEST_F(title_bar_test, hovering_a_button_fades_in_the_overlay_that_contrasts_with_the_bar) {
    struct overlay_case {
        value fg;
        value bg;
        // Alpha first. Black at 0.1 over white leaves 255 * 0.9 = 229.5, drawn as 0xE6 (230), and
        // white at 0.1 over black gives 25.5, drawn as 0x19 (25).
        uint32_t hovered_pixel;
    };
    const overlay_case cases[] = {
        // Black text on white: a black overlay at 0.1.
        {rgb_value(0, 0, 0), rgb_value(255, 255, 255), 0xFFE6E6E6u},
        // White text on black: a white overlay at 0.1.
        {rgb_value(255, 255, 255), rgb_value(0, 0, 0), 0xFF191919u},
    };
    for (const overlay_case& c : cases) {
        use_colors(c.fg, c.bg);
        ASSERT_NE(open_bar(), nullptr);
        minimize_button& button = *background().minimize();
        const rect r = button.bounds();
        // Close to the button's corner and clear of the icon in its middle, so the pixel shows
        // only the bar's colour and the overlay.
        const vec2 inside{r.x0 + 3, r.y0 + 3};
        px_headless_motion(native, inside);
        pump();
        // The hover attribute is set as soon as the motion is handled, while the overlay needs
        // frames to reach its full opacity.
        EXPECT_TRUE(button.attributes() & theme_attribute::hover);
        // The time is read once, so the 40 ticks run evenly from t + 0.1 to t + 4 seconds and
        // leave the fade time to finish.
        const double t = animation_time();
        for (int i = 1; i <= 40; ++i) {
            px_headless_frame(t + 0.1 * i);
            pump();
        }
        EXPECT_EQ(px_headless_pixel(native, int(inside.x), int(inside.y)), c.hovered_pixel)
            << std::hex << px_headless_pixel(native, int(inside.x), int(inside.y));
        bar.reset();
        content.reset();
    }
}

TEST_F(title_bar_test, the_caption_buttons_act_on_their_window) {
    ASSERT_NE(open_bar(), nullptr);
    background().maximize()->click();
    pump();
    EXPECT_TRUE(px_is_window_maximized(native));
    // The same button restores a maximised window, so a second click has to undo the first.
    background().maximize()->click();
    pump();
    EXPECT_FALSE(px_is_window_maximized(native));
    background().close()->click();
    pump();
    // Closing is put to the window's handler as a request, which is what the test counts.
    EXPECT_EQ(owner.close_requests, 1);
}

// --- Properties ---

TEST_F(title_bar_test, colour_and_style_properties_read_their_text_forms) {
    // Properties can be set on a bar with neither content nor window.
    const SP<title_bar_control> b(new title_bar_control(nullptr));
    set_property(*b, "fg", value("system"));
    // "system" is kept as a flag with a zero colour beside it, since the real colour depends on
    // the platform and on activation.
    EXPECT_EQ(b->fg(), (title_bar_color{true, rgba8{0}}));
    set_property(*b, "bg", rgb_value(0x33, 0x66, 0x99));
    EXPECT_EQ(b->bg(), (title_bar_color{false, rgba8{0xFF996633}}));
    set_property(*b, "bg", value("not a colour"));
    // Text that cannot be read leaves the former colour in place and does not reset it.
    EXPECT_EQ(b->bg(), (title_bar_color{false, rgba8{0xFF996633}}));
    EXPECT_EQ(get_property(*b, "fg").string_value(), "system");

    // The theme is attached before the style is set, because the style is passed on to it, as the
    // check on theme->title_bar_style() shows.
    b->set_theme(theme.get());
    set_property(*b, "style", value("dark"));
    EXPECT_EQ(b->style(), px_title_bar_style_dark);
    EXPECT_EQ(theme->title_bar_style(), px_title_bar_style_dark);
    set_property(*b, "style", value("sepia"));
    // An unknown style name is ignored, so the bar keeps the dark style.
    EXPECT_EQ(b->style(), px_title_bar_style_dark);
    EXPECT_EQ(get_property(*b, "style").string_value(), "dark");
}

} // namespace
