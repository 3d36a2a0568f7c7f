// The text control's bookkeeping (run under ASan): handlers replaced and deleted, every callback
// gone with the control, the background modifier, the indentation check after a load; and what
// draw paints: backgrounds, the placeholder, shadows and the carets' clip.
#include "core/concurrency/clock.h"
#include "platform/pixel_snap.h"
#include "platform/support/platform_test_support.h"
#include "render/support/recording_render_context.h"
#include "text/buffer/buffer/buffer_source.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/support/view_fixture.h"
#include "text/scopes/selectors/scope_atoms.h"
#include "text/view/control/caret_control.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/render/token_renderer.h"
#include "text/view/render/token_renderer_factory.h"
#include "text/view/support/display_dump.h"
#include "ui/controls/commands/command.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using test_support::recording_render_context;

// Counts repaints instead of passing them to a window.
struct counted_control : skyline_text_control {
    using skyline_text_control::skyline_text_control;
    // Nothing is passed on to the base class, so the count grows by one for each request and the
    // control needs no window.
    void invalidate_rect(rect) override { ++repaints; }
    int repaints = 0;
};

// Writes each notification to a log owned by the test, and its own deletion too. The log is held
// by reference and the tests declare it after the fixture, so it dies first: the handler has to be
// removed before the test ends, or its destructor would write to a dead vector.
struct recording_handler : skyline_text_control::handler {
    explicit recording_handler(std::vector<std::string>& log, std::string name)
        : log(log), name(std::move(name)) {}
    ~recording_handler() override { log.push_back(name + " deleted"); }
    void text_modified() override { log.push_back(name + " modified"); }
    void selection_modified() override { log.push_back(name + " selection"); }
    void text_loaded() override { log.push_back(name + " loaded"); }
    // Offers a single command under the name the control looks for after a load. Running it only
    // logs the argument, so a test can tell both that it ran and how it was called.
    void add_commands(std::vector<std::unique_ptr<command>>& list) override {
        struct detect : command {
            std::vector<std::string>& log;
            explicit detect(std::vector<std::string>& l) : log(l) {}
            const char* name() const override { return "detect_indentation"; }
            void run(const value& args) override {
                log.push_back(std::string("detect_indentation show_message=") +
                              (args.members().at("show_message").boolean_value() ? "true" : "false"));
            }
        };
        list.push_back(std::make_unique<detect>(log));
    }
    std::vector<std::string>& log;
    std::string name;
};

// A control on the base fixture's view. As a member of the derived struct it is destroyed before
// the view and buffer it points to.
struct control_fixture : view_fixture {
    SP<counted_control> control;
    explicit control_fixture(const std::u32string& text = U"some text\n") : view_fixture(text) {
        control = make_sp<counted_control>(view.get(),
                                           text_control_init_data{.parts = &standard_text_control_parts()});
    }
    // Finishes a load directly with an empty token storage, so the loaded notification comes
    // without a source or a reload in progress.
    void load() { buffer->reload_done(std::make_unique<TokenStorage>(syntax)); }
};

TEST(skyline_text_control, a_replaced_handler_is_deleted_and_leaves_no_callbacks) {
    control_fixture f;
    std::vector<std::string> log;
    f.control->assign_handler(new recording_handler(log, "first"));
    // Assigning hands over ownership: the control deletes the first handler here, which is the
    // only entry the log may hold at this point.
    f.control->assign_handler(new recording_handler(log, "second"));
    EXPECT_EQ(log, (std::vector<std::string>{"first deleted"}));
    log.clear();
    f.insert(0, U"x");
    // The whole log is compared, so callbacks left over from the first handler would show up as
    // extra or doubled lines.
    EXPECT_EQ(log, (std::vector<std::string>{"second modified", "second selection"}))
        << "one set of callbacks";
    f.control->assign_handler(nullptr);
    // Removing the handler logged "second deleted"; clearing that leaves only what the next
    // insertion might add.
    log.clear();
    f.insert(0, U"y");
    EXPECT_TRUE(log.empty());
}

TEST(skyline_text_control, destruction_removes_every_callback) {
    control_fixture f;
    std::vector<std::string> log;
    f.control->assign_handler(new recording_handler(log, "owner"));
    // The fixture holds the control's only reference, so this destroys it and the handler it owns
    // while the view and buffer live on.
    f.control = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"owner deleted"}));
    // Every notification the control listened to fires into nothing (ASan reports a dangling one).
    f.insert(0, U"x");
    f.buffer->begin_edit("");
    // The selection is changed between the start and end of the edit, so that the edit covers a
    // selection change as well.
    f.view->selection()->regions().regions = {{1, 1}};
    f.buffer->end_edit(f.view.get(), false, false);
    f.view->run_refresh_callbacks();
    f.view->run_layout_callbacks();
    f.load();
    EXPECT_FALSE(f.view->scroll_handler) << "the view's scroll callback went too";
    // The one entry is the deletion itself; a callback that still reached the handler would have
    // added another.
    EXPECT_EQ(log.size(), 1u);
}

TEST(skyline_text_control, a_scroll_request_is_kept_and_restarts_the_scroll_anchor) {
    control_fixture f;
    // The anchor is a region set stored with the selection under a key. It starts at {5, 7} so
    // that the reset to {0, 0} below is a visible change.
    region_entry& anchor = f.view->selection()->keyed_regions()[region_key("scroll_position")];
    anchor.regions.regions = {{5, 7}};
    // Calls the callback which the control installed on the view, as the view does when it wants
    // to scroll. The control keeps the request as both point and offset.
    f.view->scroll_handler({3, 40}, false);
    EXPECT_EQ(f.control->scroll_anchor_point, (vec2{3, 40}));
    EXPECT_EQ(f.control->scroll_anchor_offset, (vec2{3, 40}));
    ASSERT_EQ(anchor.regions.regions.size(), 1u);
    EXPECT_EQ(anchor.regions.regions[0].a, 0);
    EXPECT_EQ(anchor.regions.regions[0].b, 0);
    EXPECT_EQ(anchor.flags, 4096);
}

TEST(skyline_text_control, an_unchanged_background_modifier_does_not_repaint) {
    control_fixture f;
    color_modifier darker;
    ASSERT_TRUE(darker.parse("blend(#000 20%)"));
    // Setting up the control may already have asked for repaints, so the count starts again from
    // here.
    f.control->repaints = 0;
    f.control->set_background_modifier(color_modifier{});
    EXPECT_EQ(f.control->repaints, 0);
    f.control->set_background_modifier(darker);
    // Only that a repaint was asked for matters here, not how many times. The unchanged cases, in
    // contrast, must ask for none.
    EXPECT_GT(f.control->repaints, 0);
    EXPECT_TRUE(f.view->settings_record.background_modifier == darker) << "the view draws with it";
    f.control->repaints = 0;
    f.control->set_background_modifier(darker);
    EXPECT_EQ(f.control->repaints, 0);
}

// Each row says which key the view's own settings set, which one a parent sets, whether detection
// is on, and whether the command should then run. An own tab_size stops it, while the same key
// inherited from the parent does not, since only the own layer counts as a choice for this view.
TEST(skyline_text_control, indentation_is_detected_unless_the_views_own_layer_sets_it) {
    struct row {
        const char* own;
        const char* parent;
        bool detect;
        bool runs;
    };
    for (const row& c : {row{nullptr, nullptr, true, true}, row{"tab_size", nullptr, true, false},
                         row{"translate_tabs_to_spaces", nullptr, true, false},
                         row{nullptr, "tab_size", true, true}, row{nullptr, nullptr, false, false}}) {
        control_fixture f;
        std::vector<std::string> log;
        f.control->assign_handler(new recording_handler(log, "owner"));
        SP<settings> parent = make_sp<settings>();
        f.values->add_parent(parent);
        // The value is 4 for either key, even translate_tabs_to_spaces, because the cases turn on
        // whether the key is present in that layer.
        if (c.own)
            f.values->set(c.own, value(4));
        if (c.parent)
            parent->set(c.parent, value(4));
        if (!c.detect)
            f.values->set("detect_indentation", value(false));
        // The check happens when the load is done, so the handler and all the settings have to be
        // in place before this call.
        f.load();
        // The match includes show_message=false: detection after a load runs without telling the
        // user.
        const bool ran =
            std::find(log.begin(), log.end(), "detect_indentation show_message=false") != log.end();
        EXPECT_EQ(ran, c.runs) << (c.own ? c.own : "-") << " / " << (c.parent ? c.parent : "-");
        // The log of this pass is destroyed before the fixture, so the handler goes first, while
        // its log still exists.
        f.control->assign_handler(nullptr);
    }
}

// Views laid out by the token renderer, drawn on the recording context.
color rgb_grey() {
    // Half of 255 rounds to 128, or 80 in hexadecimal, which is why the gutter's fill is looked
    // for as ff808080.
    return color{0.5f, 0.5f, 0.5f, 1};
}

// The base is built with an empty buffer and its own view. The constructor then sets the layout
// factory, makes a new view that uses it, inserts the text and makes a control for that view. The
// factory has to be set before the view is made, and the control comes last because it is tied to
// one view.
struct drawn_control : control_fixture {
    token_renderer_factory renderers;
    recording_render_context context{1.0, {0, 0, 1 << 20, 1 << 20}, false};
    explicit drawn_control(const std::u32string& text) : control_fixture(U"") {
        services.layouts = &renderers;
        view = make_view();
        if (!text.empty())
            insert(0, text);
        control = make_sp<counted_control>(view.get(),
                                           text_control_init_data{.parts = &standard_text_control_parts()});
        control->set_bounds({0, 0, 300, 100});
        view->set_view_width(300);
    }
    // Draws the whole control afresh and returns the arguments of one operation, in the order
    // drawn. The context is cleared first, so calls of an earlier draw are not counted.
    std::vector<std::string> calls(const char* operation) {
        context.clear();
        control->draw(context, {0, 0, 300, 100});
        std::vector<std::string> out;
        for (const auto& c : context.calls_of(operation))
            out.push_back(c.arguments);
        return out;
    }
};

TEST(skyline_text_control_drawing, equal_backgrounds_make_one_fill) {
    drawn_control f(U"abc");
    // The background fills reach far beyond the control; line highlights do not.
    auto background_fills = [&] {
        std::vector<std::string> out;
        // The largest float prints as 3.40282e+38, so a coordinate ending in e+38 picks out the
        // fills that are unbounded on some side.
        for (const std::string& fill : f.calls("draw_rect"))
            if (fill.find("e+38") != std::string::npos)
                out.push_back(fill);
        return out;
    };
    // With equal colours one unbounded fill serves both gutter and text. A gutter of its own
    // colour needs a second fill.
    f.view->settings_record.globals.gutter = f.view->settings_record.globals.background;
    std::vector<std::string> fills = background_fills();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_NE(fills[0].find("(-3.40282e+38,-3.40282e+38,3.40282e+38,3.40282e+38) color=ffffffff"),
              std::string::npos);
    f.view->settings_record.globals.gutter = rgb_grey();
    fills = background_fills();
    ASSERT_EQ(fills.size(), 2u) << "the text right of the gutter's edge, then the gutter";
    const double g = f.control->gutter_width();
    // Searching backwards from position 0 matches only at the start of the string, so this checks
    // the fill's left edge, cut to a whole number.
    EXPECT_EQ(fills[0].rfind("(" + std::to_string(int(g)) + ",", 0), 0u)
        << "fold buttons on: no separator " << fills[0];
    EXPECT_NE(fills[1].find("color=ff808080"), std::string::npos) << fills[1];
    // Without fold buttons at UI scale 2 the text background starts 2 units left of the edge.
    f.view->settings_record.fold_buttons = false;
    const double saved = ui_scale;
    ui_scale = 2;
    // The width is measured again because both the missing fold buttons and the new scale can
    // change it.
    const double narrow = f.control->gutter_width();
    fills = background_fills();
    // The scale is global. It is put back before the assertions, since a failed one leaves the
    // test at once and would pass scale 2 on to later tests.
    ui_scale = saved;
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].rfind("(" + std::to_string(int(narrow) - 2) + ",", 0), 0u) << fills[0];
}

TEST(skyline_text_control_drawing, the_caret_line_is_highlighted_across_gutter_and_text) {
    drawn_control f(U"ab\ncd\n");
    f.view->selection()->regions().regions = {{4, 4}};
    f.view->settings_record.globals.line_highlight_mix = color{0.2f, 0.4f, 0.6f, 1};
    std::vector<std::string> highlights;
    // Colours print as alpha, blue, green, red. The blue part 0.6 x 255 = 153 is 99 in
    // hexadecimal, so the highlight begins with ff99.
    for (const std::string& fill : f.calls("draw_rect"))
        if (fill.find("color=ff99") != std::string::npos)
            highlights.push_back(fill);
    // The gutter's part, then the text's part, both on the second line (16 pixels high).
    ASSERT_EQ(highlights.size(), 2u);
    EXPECT_EQ(highlights[0].rfind("(0,16,", 0), 0u) << highlights[0];
    EXPECT_NE(highlights[1].find(",16,"), std::string::npos) << highlights[1];
    EXPECT_NE(highlights[1].find(",32) "), std::string::npos) << "to the line's bottom: " << highlights[1];
    // The band ends at 301, one unit past the control's width of 300.
    EXPECT_NE(highlights[1].find("301,"), std::string::npos) << "across the control: " << highlights[1];
}

TEST(skyline_text_control_drawing, without_a_gutter_the_caret_line_still_gets_its_band) {
    drawn_control f(U"ab\ncd\n");
    f.view->settings_record.gutter = false;
    f.view->selection()->regions().regions = {{4, 4}};
    f.view->settings_record.globals.line_highlight_mix = color{0.2f, 0.4f, 0.6f, 1};
    std::vector<std::string> highlights;
    for (const std::string& fill : f.calls("draw_rect"))
        if (fill.find("color=ff99") != std::string::npos)
            highlights.push_back(fill);
    // With no gutter there is no gutter part, so the text's part is the only fill, still from 16
    // to 32.
    ASSERT_EQ(highlights.size(), 1u);
    EXPECT_NE(highlights[0].find(",16,"), std::string::npos) << highlights[0];
    EXPECT_NE(highlights[0].find(",32) "), std::string::npos) << highlights[0];
}

TEST(skyline_text_control_drawing, the_placeholder_shows_only_while_the_buffer_is_empty) {
    drawn_control f(U"");
    test_support::logging_font font;
    f.view->settings_record.layout.base_font = &font;
    f.control->set_placeholder(U"Summary");
    auto texts = [&] {
        std::vector<std::string> out;
        f.context.clear();
        f.control->draw(f.context, {0, 0, 300, 100});
        for (const auto& c : f.context.calls_of("text"))
            out.push_back(c.arguments);
        return out;
    };
    std::vector<std::string> shown = texts();
    // An empty buffer has no text of its own to draw, so the single text call is the placeholder.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("\"Summary\""), std::string::npos);
    f.insert(0, U"x");
    shown = texts();
    for (const std::string& t : shown)
        EXPECT_EQ(t.find("Summary"), std::string::npos) << "one typed character hides the placeholder";
}

// At width 8 the left shadow's alpha is 40 at scroll 8 and 80 at scroll 16, and it stays at 80 at
// scroll 40. So it grows with the scroll up to twice the width, then holds. No scroll or no width
// means no shadow.
TEST(skyline_text_control_drawing, shadows_follow_the_horizontal_scroll) {
    struct row {
        double scroll;
        int width;
        const char* left_alpha;
    };
    for (const row& c :
         {row{0, 8, nullptr}, row{8, 8, "40"}, row{16, 8, "80"}, row{40, 8, "80"}, row{16, 0, nullptr}}) {
        drawn_control f(U"abc");
        f.view->settings_record.globals.shadow_width = c.width;
        f.view->settings_record.globals.shadow = color{0, 0, 0, 1};
        // The displayed position is set directly, which avoids a scroll animation and gives the
        // draw an exact offset.
        f.view->displayed_position.x = c.scroll;
        f.context.clear();
        f.control->draw_over(f.context, {0, 0, 300, 100});
        const auto gradients = f.context.calls_of("draw_linear_gradient");
        if (!c.left_alpha) {
            // "abc" is far narrower than the control, so no shadow is due on the right either and
            // the list must be empty.
            EXPECT_TRUE(gradients.empty()) << c.scroll << " / " << c.width;
            continue;
        }
        ASSERT_FALSE(gradients.empty()) << c.scroll;
        // The gradient runs from the shadow's black at the row's alpha to fully transparent.
        EXPECT_NE(gradients[0].arguments.find(std::string(c.left_alpha) + "000000-00000000"),
                  std::string::npos)
            << gradients[0].arguments;
    }
}

// A source that never finishes. It takes the storage and keeps it without reporting the load as
// done, so the buffer stays in its reloading state at a steady progress of one half.
struct slow_source : BufferSource {
    std::string path() const override { return "/tmp/slow.c"; }
    void set_encoding(uint32_t) override {}
    void start_reading(TextBuffer&, std::unique_ptr<TokenStorage> storage) override {
        pending = std::move(storage);
    }
    void cancel() override {}
    float progress() const override { return 0.5f; }
    std::unique_ptr<TokenStorage> pending;
};

struct loading_control : headless_platform {};

TEST_F(loading_control, shows_its_bar_after_half_a_second_and_repaints_every_16_ms) {
    drawn_control f(U"old text");
    // Two clocks are in play: this one tells how long the load has lasted, while the fixture's own
    // clock makes posted repaints due. Keeping them apart lets the bar's delay and the 16 ms
    // repaint be tested separately.
    manual_tick_clock buffer_clock(5000);
    f.buffer->set_clock(buffer_clock);
    f.buffer->set_source(std::make_unique<slow_source>());
    f.buffer->reload(f.view.get());
    ASSERT_TRUE(f.buffer->reloading);
    // The bar: 0.75 of the width, centred, 2 units high at half the height.
    auto bar_fills = [&] {
        int n = 0;
        // The bar is 0.75 x 300 = 225 wide, so its left edge is at 37.5, drawn at 37. Its top is
        // half of 100. Each matching fill adds one to the count.
        for (const std::string& fill : f.calls("draw_rect"))
            n += fill.rfind("(37,50,", 0) == 0;
        return n;
    };
    buffer_clock.advance(400);
    EXPECT_EQ(bar_fills(), 0) << "no bar in the first half second";
    EXPECT_TRUE(f.context.calls_of("text").empty()) << "no text while loading";
    f.control->repaints = 0;
    // The draw above posted the repaint. At 15 ms it is not yet due; one more millisecond makes it
    // so.
    clock.advance(15);
    pump();
    EXPECT_EQ(f.control->repaints, 0);
    clock.advance(1);
    pump();
    EXPECT_EQ(f.control->repaints, 1) << "the repaint posted 16 ms after the paint";
    // The load has now lasted 400 + 200 = 600 ms, past the half second.
    buffer_clock.advance(200);
    EXPECT_EQ(bar_fills(), 2) << "the track and the loaded half";
    const auto fills = f.context.calls_of("draw_rect");
    // The loaded part is drawn last, over the track: half of 225 is 112.5, so it ends at 37 +
    // 112.5 = 149.5.
    EXPECT_NE(fills.back().arguments.find("(37,50,149.5,52)"), std::string::npos) << fills.back().arguments;
    // The last paint while loading posts a repaint as the first did; it is run here while the
    // control still exists.
    clock.advance(16);
    pump();
}

TEST(skyline_text_control_children, carets_keep_off_the_gutter_and_fade_with_their_alpha) {
    drawn_control f(U"abc");
    SP<caret_control> caret = make_sp<caret_control>();
    f.control->add_child(caret.get());
    caret->set_bounds({10, 0, 12, 16});
    caret->left_limit = 30;
    caret->colour = rgba8{0x80102030u};
    caret->set_alpha(128);
    f.context.clear();
    caret->draw(f.context, {0, 0, 2, 16});
    const std::string log = f.context.log();
    EXPECT_NE(log.find("clip_rect"), std::string::npos);
    // Clipped from the gutter's edge (30 in the parent) in the caret's own coordinates.
    EXPECT_NE(log.find("(20,0,290,100)"), std::string::npos) << log;
    // The right end of the clip, 290, is the control's width of 300 less the caret's left edge at
    // 10. For the colour, 128 x 128 / 255 is about 64, or 40 in hexadecimal.
    EXPECT_NE(log.find("color=40102030"), std::string::npos) << "alpha 0x80 x 128 / 255: " << log;
    f.control->remove_child(caret.get());
}

TEST(skyline_text_control_children, a_phantom_wrapper_sizes_its_child) {
    SP<phantom_wrapper_control> wrapper = make_sp<phantom_wrapper_control>();
    SP<control> hosted = make_sp<control>();
    wrapper->add_child(hosted.get());
    wrapper->set_bounds({5, 5, 105, 45});
    wrapper->on_layout();
    // The child gets the wrapper's size, 105 - 5 by 45 - 5, at the origin, because its bounds are
    // in the wrapper's own coordinates.
    EXPECT_EQ(hosted->bounds(), (rect{0, 0, 100, 40}));
    wrapper->remove_child(hosted.get());
}

} // namespace

namespace {

TEST(skyline_text_control_drawing, highlights_reach_the_renderer) {
    drawn_control f(U"alpha beta alpha (x)");
    f.view->viewport_size = {300, 100};
    f.view->settings_record.globals.highlight_style.background = color{0, 0, 1, 1};
    auto all_calls = [&] {
        f.context.clear();
        f.control->draw(f.context, {0, 0, 300, 100});
        return f.context.log();
    };
    // Selects the first "alpha", positions 0 to 5. Its other occurrence, 11 to 16, is the match.
    // With a gutter of 40 and characters 8 wide, that runs from 40 + 88 = 128 to 40 + 128 = 168.
    f.view->selection()->regions().regions = {{0, 5, -1.0}};
    // The other "alpha", outlined in the highlight colour and not filled.
    const std::string match = "draw_polygon (128,0)(168,0)(168,17)(128,17) fill=00000000 stroke=ffff0000";
    // Off comes first, which proves that the outline looked for belongs to the matching and not to
    // something else drawn there.
    f.view->settings_record.match_selection = false;
    EXPECT_EQ(all_calls().find(match), std::string::npos);
    f.view->settings_record.match_selection = true;
    EXPECT_NE(all_calls().find(match), std::string::npos);

    // A keyed set drawn in the highlight colour, filled; a hidden one not at all.
    auto keyed = [&](const char* key, int32_t flags, text_region r) {
        region_entry e;
        e.scope = global_scope_atoms().intern(substring(""));
        e.flags = flags;
        region_set_add(e.regions, r);
        f.view->selection()->keyed_regions()[region_key(substring(key))] = std::move(e);
    };
    keyed("beta", 0x40, {6, 10, -1.0});
    // Has the same flags as "beta" plus 0x80, which keeps it from being drawn. It would start at
    // 40 + 17 x 8 = 176, the corner whose absence is checked below.
    keyed("hidden", 0x40 | 0x80, {17, 20, -1.0});
    const std::string log = all_calls();
    EXPECT_NE(log.find("draw_polygon (88,0)(120,0)(120,17)(88,17) fill=ffff0000 stroke=ffff0000"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("(176,0)"), std::string::npos) << log;
}

} // namespace

namespace {

// Draws its carets as a focused control does.
struct focused_text_control : counted_control {
    using counted_control::counted_control;
    bool holds_focus() const override { return true; }
};

TEST(skyline_text_control_drawing, block_carets_carry_their_border_colour) {
    drawn_control f(U"abc\ndef");
    // The constructor of the base made an ordinary control, so this one replaces it and needs its
    // bounds set again.
    f.control = make_sp<focused_text_control>(
        f.view.get(), text_control_init_data{.parts = &standard_text_control_parts()});
    f.control->set_bounds({0, 0, 300, 100});
    f.view->viewport_size = {300, 100};
    f.view->selection()->regions().regions = {{1, 1}};
    f.view->settings_record.inverse_caret = true;
    // A solid caret, so that the blink phase at the moment of drawing cannot hide it.
    f.view->settings_record.caret = caret_style::solid;
    scheme_globals& g = f.view->settings_record.globals;
    // With colours printed as alpha, blue, green, red, the blue block reads ffff0000 and the red
    // border ff0000ff.
    g.block_caret = color{0, 0, 1, 1};
    g.block_caret_border = color{1, 0, 0, 1};
    g.block_caret_corner_radius = 0;
    g.block_caret_corner_style = corner_style::square;
    // The selection and settings were written directly, so the carets are marked out of date by
    // hand and the layout then brings them up to date before drawing.
    f.control->mark_carets_dirty();
    f.control->update_layout();
    const std::string log = [&] {
        f.context.clear();
        f.control->draw(f.context, {0, 0, 300, 100});
        return f.context.log();
    }();
    // The block in its colour, outlined in the border colour so that it shows over its own colour.
    EXPECT_NE(log.find("fill=ffff0000 stroke=ff0000ff"), std::string::npos) << log;

    // A transparent border leaves the plain block.
    g.block_caret_border = color{1, 0, 0, 0};
    // No new layout is needed: the draw picks up the changed border. The block is now a plain
    // fill, logged with "color=" instead of the polygon's "fill=" and "stroke=".
    f.context.clear();
    f.control->draw(f.context, {0, 0, 300, 100});
    EXPECT_EQ(f.context.log().find("stroke=ff0000ff"), std::string::npos);
    EXPECT_NE(f.context.log().find("color=ffff0000"), std::string::npos) << f.context.log();
}

// Writes down what the control asks of its scroll area.
struct bar_style_scroller final : scroller {
    int refreshed = 0;
    void scroll_to(vec2, bool, bool) override {}
    void scroll_by(vec2, bool, bool) override {}
    void scroll_rect_into_view(rect, int32_t, bool, bool) override {}
    void scroll_point_into_view(vec2, int32_t, bool, bool) override {}
    void refresh_bar_style() override { ++refreshed; }
    void animate_target_size(const target_size_keyframe*, size_t) override {}
    void cancel_target_size_animation() override {}
    void set_scroll_marks(std::vector<scroll_mark>) override {}
};

TEST(skyline_text_control, a_new_background_restyles_the_scroll_bars_once) {
    control_fixture f;
    bar_style_scroller area;
    f.control->set_scroller(&area);
    // The first call settles the control on the present background, and may restyle the bars
    // itself. The counts below are therefore compared with the number reached here.
    f.control->apply_color_scheme();
    const int before = area.refreshed;
    f.view->settings_record.globals.background = color{0.1f, 0.1f, 0.1f, 1};
    f.control->apply_color_scheme();
    EXPECT_EQ(area.refreshed, before + 1);
    f.control->apply_color_scheme();
    EXPECT_EQ(area.refreshed, before + 1) << "an unchanged background asks nothing";
    // The scroll area is declared after the fixture and so is destroyed first; the control must
    // let go of it before that.
    f.control->set_scroller(nullptr);
}

TEST(skyline_text_control_children, a_text_view_shown_as_a_phantom_lays_out_for_the_whole_wrapper) {
    control_fixture f(U"one\ntwo\nthree\n");
    SP<phantom_wrapper_control> wrapper = make_sp<phantom_wrapper_control>();
    wrapper->add_child(f.control.get());
    wrapper->set_bounds({5, 5, 205, 65});
    wrapper->on_layout();
    const double gutter = f.control->gutter_width();
    // The wrapper is 200 by 60. The gutter takes its share of the width only, so the view gets the
    // rest of the width and the full height.
    EXPECT_EQ(f.view->viewport_size, (vec2{200 - gutter, 60}));
    EXPECT_EQ(double(f.view->view_width()), 200 - gutter);
    EXPECT_EQ(f.view->displayed_position, (vec2{0, 0})) << "never scrolled";
    wrapper->remove_child(f.control.get());
}

} // namespace
