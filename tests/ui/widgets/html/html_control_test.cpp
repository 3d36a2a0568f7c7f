// The HTML control: the measure cache, rebuilding only on change, plain text, painting the root
// background, links (command links only in the host's own documents), tool tips, the link cursor
// and the broken-image picture.
#include "ui/widgets/html/html_control_support.h"

#include "platform/pixel_snap.h"
#include "platform/window/command_string.h"
#include "render/texture/texture_cache.h"
#include "ui/widgets/support/widget_test_support.h"

#include <limits>

namespace {

// Counts the layouts the control actually makes.
class counting_html_control : public html_control {
public:
    int layouts = 0;
    // A call with the same width as the one before adds nothing to the count, though the base
    // class still gets it.
    void layout_for_width(double width) override {
        if (width != laid_out_width())
            ++layouts;
        html_control::layout_for_width(width);
        last_width_ = width;
    }
    double laid_out_width() const { return last_width_; }

private:
    // No real width is negative, so the first layout always counts.
    double last_width_ = -1;
};

// Each link and span has a text of its own, because the tests find their click points by it. The
// web address contains a space to show that it is not split on the way to the opener.
constexpr const char* links_document = "<body style='margin:0'>"
                                       "<a href='velv:open_file {\"file\": \"x\"}'>json</a> "
                                       "<a href='velv:toggle_side_bar'>plain</a> "
                                       "<a href='velv:say hello world'>words</a> "
                                       "<a href='file:///etc/passwd'>file</a> "
                                       "<a href='https://example.com/a b'>web</a> "
                                       "<span title='A hint'>hinted</span> outside"
                                       "</body>";

// The tests call the control's handlers directly with window points. The control fills the window
// from its origin, so its own coordinates and the window's agree.
class html_control_behaviour : public html_control_test {
protected:
    // The window point at the middle of the first run with this text.
    vec2 point_of(const html_control& c, const char* text) {
        // The text must equal a whole run, and the first such run wins. Run boxes are in document
        // units and events in window units: a box from 10 to 30 has its middle at 20, which is 30
        // in the window at scale 1.5.
        for (const zarirevu::layout_line& line : c.layout().lines)
            for (const zarirevu::layout_run& run : line.runs)
                if (run.text == substring(text))
                    return {(run.box.x0 + run.box.x1) / 2 * ui_scale,
                            (run.box.y0 + run.box.y1) / 2 * ui_scale};
        ADD_FAILURE() << "no run " << text;
        // The failure above does not stop the test, so the caller goes on with the point (0, 0).
        return {};
    }

    // Clicks (press and release) at a point; answers whether the release was consumed.
    bool click(html_control& c, vec2 point, int32_t button = px_button_left) {
        // The control must already be in a window, since the events carry the native one. The
        // answer to the press is ignored.
        px_window_t* native = c.window()->native_window();
        c.handle_event(mouse_button_event(native, point, button, 1));
        return c.handle_event(mouse_button_event(native, point, button, 0));
    }

    SP<html_control> open_links(bool own) {
        SP<html_control> c(new html_control);
        c->set_html(links_document);
        c->set_document_is_own(own);
        window_ = open(c.get(), 800, 100);
        // Lays the document out at once, because point_of() reads the finished lines and no frame
        // need have been drawn yet.
        c->layout_for_width(c->width());
        return c;
    }

    // Kept here so that each test can assert on it: open_links() returns a value, and ASSERT_NE
    // works only in functions returning void.
    window_impl* window_ = nullptr;
};

// The fixed 350 x 20 box makes the preferred size the same at every width, so the layout count
// tells whether the cache answered.
TEST_F(html_control_behaviour, measure_cache_reuses_a_wider_entry_while_the_content_fits) {
    const SP<counting_html_control> c(new counting_html_control);
    c->set_html("<body style='margin:0'><div style='width:350px;height:20px'></div></body>");
    EXPECT_EQ(c->measure({500, 1000}).preferred, (vec2{350, 20}));
    EXPECT_EQ(c->layouts, 1);
    // 400 is narrower than 500 but not narrower than the content: the 500 entry answers.
    EXPECT_EQ(c->measure({400, 1000}).preferred, (vec2{350, 20}));
    EXPECT_EQ(c->layouts, 1);
    // 300 is less than the 350 the content needs, so the entry for 500 cannot answer and a second
    // layout is made.
    const measure_result narrow = c->measure({300, 1000});
    EXPECT_EQ(c->layouts, 2);
    EXPECT_EQ(narrow.minimum, (vec2{0, 0}));
    EXPECT_EQ(narrow.maximum, narrow.preferred);
    // The entry for 500 has survived the measuring at 300, so the count stays at 2.
    EXPECT_EQ(c->measure({500, 1000}).preferred, (vec2{350, 20}));
    EXPECT_EQ(c->layouts, 2);
    // An unbounded width lays out as wide as the content wants.
    EXPECT_EQ(c->measure({std::numeric_limits<double>::infinity(), 1000}).preferred, (vec2{350, 20}));
}

// An unchanged document pointer and an unchanged count of the parent's measure notifications
// together show that nothing was rebuilt.
TEST_F(html_control_behaviour, set_html_rebuilds_only_for_new_text_or_mode_and_plain_text_shows_markup) {
    const SP<counting_parent> parent(new counting_parent);
    const SP<html_control> c(new html_control);
    parent->add_child(c.get());
    c->set_html("<b>bold</b>");
    const zarirevu::document* first = c->document();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(parent->measure_changes, 1);
    c->set_html("<b>bold</b>");
    EXPECT_EQ(c->document(), first);
    EXPECT_EQ(parent->measure_changes, 1);

    // The text is the same and only the mode differs, which must be enough to rebuild.
    c->set_html("<b>bold</b>", 1);
    EXPECT_EQ(parent->measure_changes, 2);
    c->layout_for_width(400);
    // The runs are joined before comparing, so it does not matter where the layout splits the
    // text.
    std::string shown;
    for (const zarirevu::layout_line& line : c->layout().lines)
        for (const zarirevu::layout_run& run : line.runs)
            shown += run.text.to_string();
    EXPECT_EQ(shown, "<b>bold</b>");
    parent->remove_child(c.get());
}

// The first row is the control case: with no style sheet the root does fill the whole area once,
// so the 0 in the second row comes from the transparent colour.
TEST_F(html_control_behaviour, a_transparent_root_paints_no_full_area_box) {
    struct row {
        const char* css;
        int full_area_fills;
    };
    const row rows[] = {{"", 1}, {"html {background-color: transparent}", 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.css);
        const SP<html_control> c(new html_control);
        c->set_style({r.css, "", 0});
        c->set_html(
            "<body style='margin:10px'><p style='margin:0;background-color:#f00;width:50px'>x</p></body>");
        c->set_bounds({0, 0, 200, 100});
        test_support::recording_render_context context;
        c->draw(context, {0, 0, 200, 100});
        int full_area = 0;
        int paragraph = 0;
        for (const test_support::recorded_call& call : context.calls_of("draw_rect")) {
            // rfind with position 0 tests for a prefix, and the bool adds 0 or 1 to the count.
            full_area += call.arguments.rfind("(0,0,200,100)", 0) == 0;
            // The body margin of 10 puts the red paragraph at (10, 10), and its 50 width ends it
            // at 60. Finding it once proves that the control painted even when the root did not.
            paragraph += call.arguments.find("color=ff0000ff") != std::string::npos &&
                         call.arguments.rfind("(10,10,60,", 0) == 0;
        }
        EXPECT_EQ(full_area, r.full_area_fills) << context.log();
        EXPECT_EQ(paragraph, 1) << context.log();
    }
}

TEST_F(html_control_behaviour, the_background_modifier_darkens_the_colour_the_scroll_bars_get) {
    const SP<html_control> c(new html_control);
    rgba8 color;
    // Before any document is set there is no background to report, and the colour reads as opaque
    // white.
    EXPECT_FALSE(c->background_color(color));
    EXPECT_EQ(color, (rgba8{0xFFFFFFFF}));
    c->set_html("<p>x</p>");
    EXPECT_TRUE(c->background_color(color));
    EXPECT_TRUE(c->has_light_background());
    // The base colour is white. The result can be below 0x80 only when black has the larger share,
    // so the 20% is what white keeps: about 51 of 255.
    set_property(*c, "background_modifier", value("blend(#000 20%)"));
    EXPECT_NE(get_property(*c, "background_modifier").string_value(), "");
    EXPECT_TRUE(c->background_color(color));
    EXPECT_LT(color.red(), 0x80u);
    EXPECT_FALSE(c->has_light_background());
}

// Three forms of command are tried: a name with JSON arguments, a bare name, and a name followed
// by plain words.
TEST_F(html_control_behaviour, command_links_run_through_the_menu_delegate_in_the_hosts_own_document) {
    const SP<html_control> c = open_links(true);
    ASSERT_NE(window_, nullptr);
    px_window_t* native = window_->native_window();

    // Kept in a variable because the click position becomes part of the command with JSON
    // arguments and is needed again for the expected text.
    const vec2 json = point_of(*c, "json");
    EXPECT_TRUE(click(*c, json));
    EXPECT_TRUE(click(*c, point_of(*c, "plain")));
    EXPECT_TRUE(click(*c, point_of(*c, "words")));
    ASSERT_EQ(delegate.runs.size(), 3u);
    const std::string expected_json = make_event_args(substring("open_file {\"file\": \"x\"}"), json, 0);
    EXPECT_EQ(delegate.runs[0].command, expected_json);
    EXPECT_NE(delegate.runs[0].command.find("\"event\""), std::string::npos);
    // Commands without JSON arguments arrive as written after the "velv:" prefix, with no event
    // added.
    EXPECT_EQ(delegate.runs[1].command, "toggle_side_bar");
    EXPECT_EQ(delegate.runs[2].command, "say hello world");
    for (const test_support::recorded_menu_run& run : delegate.runs)
        EXPECT_EQ(run.window, native);

    // With on_link set, the callback hears every link, command links included.
    std::vector<std::string> heard;
    c->on_link = [&](substring target) { heard.push_back(target.to_string()); };
    click(*c, point_of(*c, "plain"));
    click(*c, point_of(*c, "file"));
    EXPECT_EQ(heard, (std::vector<std::string>{"velv:toggle_side_bar", "file:///etc/passwd"}));
    // Three runs came before the callback was set and the "plain" click adds the fourth, so
    // on_link does not replace running the command. The file link adds none.
    EXPECT_EQ(delegate.runs.size(), 4u);
}

// The same links as in the test above, but with the document marked as not the host's own. The
// clicks are still consumed, so they do not fall through to something else.
TEST_F(html_control_behaviour, command_links_of_other_documents_run_nothing) {
    const SP<html_control> c = open_links(false);
    ASSERT_NE(window_, nullptr);
    EXPECT_TRUE(click(*c, point_of(*c, "json")));
    EXPECT_TRUE(click(*c, point_of(*c, "plain")));
    EXPECT_TRUE(delegate.runs.empty());
    std::vector<std::string> heard;
    c->on_link = [&](substring target) { heard.push_back(target.to_string()); };
    // Only running is withheld: the callback still gets the full target, prefix included.
    click(*c, point_of(*c, "plain"));
    EXPECT_TRUE(delegate.runs.empty());
    EXPECT_EQ(heard, (std::vector<std::string>{"velv:toggle_side_bar"}));
}

// What is consumed depends on the button and not on whether a link was hit.
TEST_F(html_control_behaviour, clicks_outside_links_are_consumed_and_other_buttons_are_not) {
    const SP<html_control> c = open_links(true);
    ASSERT_NE(window_, nullptr);
    EXPECT_TRUE(click(*c, point_of(*c, "outside")));
    // The point lies on a link, so the refusal comes from the right button alone.
    EXPECT_FALSE(click(*c, point_of(*c, "json"), px_button_right));
    // A file link is consumed like any click but starts no command.
    EXPECT_TRUE(click(*c, point_of(*c, "file")));
    EXPECT_TRUE(delegate.runs.empty());
}

TEST_F(html_control_behaviour, web_links_reach_the_desktop_opener_as_one_argument) {
    // The window is opened inside the action, so the opener is started while the changed PATH is
    // in force. A failed ASSERT leaves only the lambda; the record then stays empty and the
    // comparison below fails as well.
    const std::string record = run_with_fake_opener([&] {
        const SP<html_control> c = open_links(true);
        ASSERT_NE(window_, nullptr);
        EXPECT_TRUE(click(*c, point_of(*c, "web")));
    });
    // The leading 1 is the argument count: the space in the address has not split it in two.
    EXPECT_EQ(record, "1|https://example.com/a b\n");
    EXPECT_TRUE(delegate.runs.empty());
}

TEST_F(html_control_behaviour, title_tool_tip_anchors_on_the_line_and_links_show_the_hand) {
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        // Set before the control is made and laid out, so the whole round works at one scale.
        ui_scale = scale;
        const SP<html_control> c = open_links(true);
        ASSERT_NE(window_, nullptr);
        const vec2 hinted = point_of(*c, "hinted");
        EXPECT_TRUE(c->has_tool_tip(hinted));
        // Starts as the bounds of the whole control; create_tool_tip() narrows it to the pointer's
        // x and the height of the line.
        rect anchor = c->bounds_in_window();
        EXPECT_NE(c->create_tool_tip(hinted, anchor), nullptr);
        // The first line is the right one only because the text fits on a single line in a window
        // 800 wide, even at scale 1.5, where that is about 533 document units.
        const zarirevu::layout_line& line = c->layout().lines.front();
        EXPECT_DOUBLE_EQ(anchor.x0, hinted.x);
        EXPECT_DOUBLE_EQ(anchor.x1, hinted.x);
        EXPECT_DOUBLE_EQ(anchor.y0, line.bounds.y0 * scale);
        EXPECT_DOUBLE_EQ(anchor.y1, line.bounds.y1 * scale);
        EXPECT_FALSE(c->has_tool_tip(point_of(*c, "outside")));

        // Neither -1 nor the later 0 is the value expected over a link, so each check shows
        // whether the call changed the variable.
        int32_t cursor = -1;
        EXPECT_TRUE(c->cursor_at(point_of(*c, "web"), cursor));
        EXPECT_EQ(cursor, 3);
        cursor = 0;
        EXPECT_TRUE(c->cursor_at(point_of(*c, "outside"), cursor));
        EXPECT_EQ(cursor, 0);
        // Beside every box (as while the window closes around the pointer): no link, no crash.
        EXPECT_TRUE(c->cursor_at({-500, -500}, cursor));
        EXPECT_EQ(cursor, 0);
        EXPECT_FALSE(c->has_tool_tip({-500, -500}));
        // Each round closes its window and handles the pending events before the next one opens at
        // another scale.
        window_->close();
        pump();
    }
    // The scale is global, and the tests that follow expect 1.
    ui_scale = 1;
}

// The picture is shared by the whole process, so what this test can observe depends on whether an
// earlier test has already asked for it.
TEST_F(html_control_behaviour, the_broken_image_is_requested_once_and_waiting_controls_repaint) {
    test_support::stepping_reader& reader = resource_reader();
    const std::size_t requests_before = reader.requested.size();
    // Any earlier request makes the one-time part below impossible to check, so that part is
    // skipped and only the drawing is tested.
    const bool already_loaded = requests_before > 0;
    const SP<html_control> first(new html_control);
    const SP<html_control> second(new html_control);
    for (html_control* c : {first.get(), second.get()}) {
        c->set_html("<body><img src='missing.png' style='width:20px;height:18px'></body>");
        c->set_bounds({0, 0, 100, 50});
    }
    test_support::recording_render_context context;
    first->draw(context, {0, 0, 100, 50});
    second->draw(context, {0, 0, 100, 50});
    // The first control draws again while it is still waiting, which must neither ask again nor
    // draw the picture.
    first->draw(context, {0, 0, 100, 50});
    if (!already_loaded) {
        // One read (and its scale variants) for any number of controls, and nothing drawn yet.
        std::size_t broken = 0;
        // Only requests made since the start of this test are looked at.
        for (std::size_t i = requests_before; i < reader.requested.size(); ++i)
            broken += reader.requested[i] == html_control::broken_image_path;
        EXPECT_EQ(broken, 1u);
        // Three draws give three rectangles, one background each, so no picture was among them.
        EXPECT_TRUE(context.calls_of("draw_rect").size() == 3u) << context.log();
        // The waiting list holds a reference to each control until the picture arrives.
        EXPECT_GT(first->ref_count(), 1);
        reader.run();
        // Back to the one reference held here: finishing the read has emptied the waiting list, so
        // it keeps no control alive.
        EXPECT_EQ(first->ref_count(), 1);
        EXPECT_EQ(second->ref_count(), 1);
    }
    // Clears the log first, so the answer concerns this draw alone. A rectangle with a texture
    // other than 0 counts as the picture.
    const auto drew_picture = [&](html_control& c) {
        context.clear();
        c.draw(context, {0, 0, 100, 50});
        for (const test_support::recorded_call& call : context.calls_of("draw_rect"))
            if (call.arguments.find("texture=0") == std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(drew_picture(*first)) << context.log();

    // An image whose read has not finished shows nothing rather than the broken picture.
    std::vector<std::unique_ptr<read_file_callback>> unanswered;
    const SP<html_control> loading(
        new html_control([&](substring, std::unique_ptr<read_file_callback> callback, std::uint64_t) {
            // The callback is kept but never called, which leaves the read pending for the rest of
            // the test.
            unanswered.push_back(std::move(callback));
        }));
    loading->set_html("<body><img src='res://slow.png' style='width:20px;height:18px'></body>");
    loading->set_bounds({0, 0, 100, 50});
    EXPECT_FALSE(drew_picture(*loading)) << context.log();
    // The draw just above did ask for the image, once and through the control's own reader, so the
    // empty result means waiting and not a missing request.
    EXPECT_EQ(unanswered.size(), 1u);
}

} // namespace
