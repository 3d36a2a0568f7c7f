// Annotations of the text control: one note per row with the crowded-row padding, right-aligned
// when it fits and clipped after the line when it does not, removed when scrolled out, a one-letter
// colour ignored; hovering or clicking a note opens the popup listing its row.
#include "render/support/recording_render_context.h"
#include "render/support/text_font_support.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/support/view_fixture.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/popup/annotation_popup_window.h"
#include "ui/window/support/window_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Lays out notes beside a small text and checks where they land, what they draw and how the popup
// made from them behaves. The fixture opens a window with a text control; annotate writes keyed
// regions into the view's selection, lay_out has the control rebuild its notes, and notes returns
// the controls. Drawing tests run a note through a recording context and search its log. Tests of
// measuring, wrapping and image reads build notes by hand instead. Positions follow from the text
// built here: row one covers 0 to 5, the long row starts at 6, the short rows at 67.
std::u32string annotated_text() {
    std::u32string text = U"short\n";
    text += std::u32string(60, U'w') + U"\n";
    for (int i = 0; i < 60; ++i)
        text += U"line\n";
    return text;
}

// Writes into a vector owned by the test through a plain pointer, so the test can read the calls
// without reaching into the handler. The vector has to exist for as long as hovers may arrive.
struct hover_log : skyline_text_control::handler {
    std::vector<std::pair<int64_t, int32_t>>* seen;
    explicit hover_log(std::vector<std::pair<int64_t, int32_t>>* s) : seen(s) {}
    void hover(int64_t position, int32_t zone) override { seen->emplace_back(position, zone); }
};

class annotations : public window_test {
protected:
    // The viewport, the view width, the control's bounds and the window share one size, 400 by
    // 300, so positions in the tests can be compared without scaling. A failed open is fatal here,
    // and gtest then skips the test body but still runs TearDown.
    void SetUp() override {
        window_test::SetUp();
        test_support::use_test_fonts();
        root = make_sp<control>();
        views.view->viewport_size = {400, 300};
        views.view->set_view_width(400);
        text = make_sp<skyline_text_control>(views.view.get(),
                                             text_control_init_data{.parts = &standard_text_control_parts()});
        text->set_bounds({0, 0, 400, 300});
        root->add_child(text.get());
        ASSERT_NE(open(root.get(), 400, 300), nullptr);
    }
    // Undoes SetUp from the inside out: the popup goes first, while its text control is still in
    // the window, then the control leaves its parent, and both references are dropped before the
    // base class tears the window down.
    void TearDown() override {
        text->hide_popup();
        root->remove_child(text.get());
        text = nullptr;
        root = nullptr;
        window_test::TearDown();
    }
    // Notes under a key, each at the start of its region.
    void annotate(const char* key, std::vector<std::pair<int64_t, std::string>> notes,
                  std::string colour = "") {
        // Indexing creates the entry on first use and finds the same one later, so annotating a
        // key again replaces its notes instead of adding to them.
        region_entry& entry = views.view->selection()->keyed_regions()[region_key(key)];
        auto source = std::make_shared<region_annotations>();
        entry.regions.regions.clear();
        // Region i and html i are pushed together and belong together by index. Each region is
        // empty, its start equal to its end, so a note hangs on a position and not on a stretch of
        // text.
        for (auto& [position, html] : notes) {
            entry.regions.regions.push_back({position, position});
            source->html.push_back(html);
        }
        source->color = std::move(colour);
        entry.annotations = source;
    }
    // annotate edits the selection's map directly, so the control is told here that its notes are
    // out of date before the layout runs. Changes to a region entry have to be made before this
    // call to show up in the notes.
    void lay_out() {
        text->mark_annotations_dirty();
        text->update_layout();
    }
    // Hands out borrowed pointers in the order of the control's own container. A later lay_out may
    // drop a note, so take a counted reference to keep one across it, and tell several notes apart
    // by their position rather than by index.
    std::vector<annotation_html_control*> notes() {
        std::vector<annotation_html_control*> out;
        for (auto& [html, note] : text->annotation_controls())
            out.push_back(note.get());
        return out;
    }

    // Declared before the controls and so destroyed after them, because the text control is built
    // on a raw pointer to this view.
    view_fixture views{annotated_text()};
    SP<control> root;
    SP<skyline_text_control> text;
};

TEST_F(annotations, one_note_per_row_and_a_popup_listing_the_row) {
    // Positions 1 and 3 both fall in "short", which covers 0 to 4, so two separate keys compete
    // for the same row and one inline note has to stand for both.
    annotate("a", {{1, "<p>first</p>"}});
    annotate("b", {{3, "<p>second</p>"}});
    lay_out();
    ASSERT_EQ(notes().size(), 1u) << "one per row";
    annotation_html_control* note = notes()[0];
    EXPECT_EQ(note->left_padding(), 27) << "a crowded row";
    EXPECT_TRUE(note->more_content[0]) << "the row holds more than it shows";
    EXPECT_FALSE(note->document_is_own()) << "outside text: no command links";
    EXPECT_EQ(note->parent(), text.get());

    text->add_annotation_popup(note);
    // The popup is held through a base type, so the cast also checks that it is the annotation
    // kind. The listing holds two notes though the row showed one.
    auto* listing = dynamic_cast<annotation_popup_window*>(text->popup.get());
    ASSERT_NE(listing, nullptr);
    ASSERT_EQ(listing->notes().size(), 2u);
    EXPECT_TRUE(listing->notes()[0]->expanded);
    EXPECT_TRUE(text->annotation_popup_open());
    EXPECT_TRUE(note->faded()) << "the inline note fades while the popup shows the row";
    EXPECT_NE(listing->window(), nullptr) << "shown";
    EXPECT_GE(listing->shadow()->bounds_in_window().y0, note->bounds_in_window().y0);

    text->hide_popup();
    EXPECT_FALSE(text->annotation_popup_open());
    EXPECT_FALSE(note->faded());
}

TEST_F(annotations, right_aligned_when_it_fits_else_clipped_after_the_line) {
    annotate("fits", {{0, "<p>ok</p>"}});
    annotate("long", {{6, "<p>on a long line</p>"}});
    lay_out();
    ASSERT_EQ(notes().size(), 2u);
    // The right edge of the visible text, moved by the gutter into the control's coordinates,
    // which are those of the note's bounds.
    const double r0 = views.view->visible_rect().x1 + text->gutter_width();
    for (annotation_html_control* note : notes()) {
        // A laid-out note carries the end of its row, not the position it was given: the note put
        // at 0 reports 5, the line break after "short". The other one, put at 6, takes the else
        // branch.
        if (note->position == 5) {
            EXPECT_FALSE(note->clipped);
            EXPECT_EQ(note->bounds().x1, r0) << "right-aligned";
            EXPECT_EQ(note->left_padding(), 6);
            EXPECT_FALSE(note->more_content[0] || note->more_content[1]);
        } else {
            EXPECT_TRUE(note->clipped);
            EXPECT_EQ(note->overflow_width, note->bounds().x1 - r0);
            EXPECT_GT(note->bounds().x1, r0);
            EXPECT_TRUE(note->more_content[1]) << "its end is out of sight";
            EXPECT_EQ(note->right_reserve, note->bounds().x1 - r0);
        }
    }
}

TEST_F(annotations, scrolled_out_notes_go_at_the_next_update) {
    annotate("a", {{0, "<p>top</p>"}});
    lay_out();
    ASSERT_EQ(notes().size(), 1u);
    // A counted reference keeps the note alive after the control lets go of it, so that its parent
    // can still be read at the end.
    SP<annotation_html_control> shown = text->annotation_controls().begin()->second;
    // 6 + 61 + 5 * 50 = 317 is the start of the 51st "line" row, far enough down that the first
    // row and its note are out of the viewport.
    views.view->displayed_position = {0, views.view->text_to_layout(6 + 61 + 5 * 50).y};
    lay_out();
    EXPECT_TRUE(notes().empty());
    EXPECT_EQ(shown->parent(), nullptr);
}

TEST_F(annotations, colours_of_one_character_are_ignored) {
    struct row {
        const char* colour;
        uint32_t expected;
    };
    // An expected 0 stands for no override, the same answer as for an empty colour. Opaque red
    // reads 0xFF0000FF in both RGBA and ABGR order, so this table does not pin down the byte
    // order.
    for (const row& c : {row{"r", 0}, row{"#ff0000", 0xFF0000FFu}, row{"", 0}}) {
        annotate("c", {{0, "<p>x</p>"}}, c.colour);
        lay_out();
        ASSERT_EQ(notes().size(), 1u);
        EXPECT_EQ(notes()[0]->color_override(), c.expected) << c.colour;
        // Removing the entry and laying out again keeps this round's note from being carried into
        // the next colour.
        views.view->selection()->keyed_regions().erase(region_key("c"));
        lay_out();
    }
}

TEST_F(annotations, hovering_a_note_opens_the_popup_and_tells_the_handler) {
    std::vector<std::pair<int64_t, int32_t>> seen;
    text->assign_handler(new hover_log(&seen));
    annotate("a", {{0, "<p>note</p>"}});
    lay_out();
    // The note has not been entered yet, so the hover goes to the handler and no popup opens.
    text->mouse_hover({30, 5});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].second, 1) << "over the text";
    EXPECT_EQ(text->popup, nullptr);

    // The next hover uses the same point as the first. What differs is that the note has been
    // entered, and that alone turns the hover into a popup instead of a handler call.
    notes()[0]->mouse_enter();
    text->mouse_hover({30, 5});
    EXPECT_NE(dynamic_cast<annotation_popup_window*>(text->popup.get()), nullptr);
    EXPECT_EQ(seen.size(), 1u) << "a popup with content is showing";
    // The note has to be left and the popup hidden before the handler hears of hovers again; the
    // count then goes from 1 to 2.
    notes()[0]->mouse_exit();
    text->hide_popup();
    text->mouse_hover({300, 5});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.back().second, 3) << "beyond the line's end";
}

} // namespace

namespace {

// Draws the note into a rectangle of its own size at the origin, so logged positions count from
// the note's left edge and not from the control's. The context's area, 1048576 on a side, is far
// larger than the notes drawn here.
std::string drawn_calls(annotation_html_control& note) {
    test_support::recording_render_context context{1.0, {0, 0, 1 << 20, 1 << 20}, false};
    note.draw(context, {0, 0, note.width(), note.height()});
    return context.log();
}

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa". An empty part would match at each position and at the end, giving the length plus one.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(annotations, a_faded_note_blends_its_colours_into_the_text_background_but_not_its_bar) {
    views.view->settings_record.globals.background = color{0, 0, 0, 1};
    annotate("a", {{0, "<span>red</span>"}}, "#00ff00");
    lay_out();
    ASSERT_EQ(notes().size(), 1u);
    annotation_html_control& note = *notes()[0];
    html_control_style_info style;
    // Box and text get the same red, so a single colour word in the log covers both. The bar takes
    // its green from the annotation, which lets the checks tell it apart.
    style.css = "html { background-color: #ff0000; color: #ff0000 }";
    note.set_style(style);

    // Pure red over black: 255 x 100 / 256, rounded down, opaque (ABGR words in the log).
    note.set_faded(true);
    const std::string faded = drawn_calls(note);
    EXPECT_NE(faded.find("draw_glyphs"), std::string::npos) << faded;
    // 255 x 100 / 256 is 99.6, cut to 99 or 0x63. Red is the low byte of the word and alpha the
    // high one, hence ff000063.
    EXPECT_NE(faded.find("color=ff000063"), std::string::npos) << "text and box: " << faded;
    EXPECT_EQ(faded.find("color=ff0000ff"), std::string::npos) << "nothing in full red: " << faded;
    EXPECT_NE(faded.find("color=ff00ff00"), std::string::npos) << "the bar keeps its colour: " << faded;

    // Full red comes back without setting the style again, so fading has to leave the stored
    // colours alone and blend when it draws.
    note.set_faded(false);
    const std::string plain = drawn_calls(note);
    EXPECT_NE(plain.find("color=ff0000ff"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("color=ff000063"), std::string::npos) << plain;
}

TEST_F(annotations, a_collapsed_note_shows_its_first_line_and_the_more_mark_only_when_there_is_more) {
    annotate("one", {{0, "<span>one line</span>"}});
    annotate("two", {{6, "<div>first line</div><div>second line</div>"}});
    lay_out();
    ASSERT_EQ(notes().size(), 2u);
    annotation_html_control* single = nullptr;
    annotation_html_control* several = nullptr;
    // Position 5 is the end of the first row and marks the one-line note; the other note sits on
    // the long row.
    for (annotation_html_control* note : notes())
        (note->position == 5 ? single : several) = note;
    ASSERT_TRUE(single && several);

    EXPECT_EQ(occurrences(drawn_calls(*single), "draw_linear_gradient"), 0u) << "one line, no flags";
    // Set straight on the note with no layout after it: the flag is read when the note draws. The
    // gradient call serves as the sign of the mark in these counts.
    single->more_content[1] = true;
    EXPECT_EQ(occurrences(drawn_calls(*single), "draw_linear_gradient"), 1u) << "a flag asks for the mark";

    // Counts the runs with text in the first lines of a layout, stopping early if there are fewer
    // lines. A run with text is expected to give one glyph call, so this is the number to compare
    // with the log.
    const auto text_runs = [](const annotation_html_control& note, size_t lines) {
        size_t n = 0;
        for (size_t i = 0; i < lines && i < note.layout().lines.size(); ++i)
            for (const zarirevu::layout_run& run : note.layout().lines[i].runs)
                n += run.text.empty() ? 0 : 1;
        return n;
    };
    // Both lines are laid out even while the note is collapsed; the cut to one line shows in the
    // drawing and in content_rect, not in the line count.
    EXPECT_EQ(several->line_count(), 2u);
    const std::string collapsed = drawn_calls(*several);
    EXPECT_EQ(occurrences(collapsed, "draw_linear_gradient"), 1u) << collapsed;
    // The first line's glyphs and the mark's; the second line stays hidden.
    EXPECT_EQ(occurrences(collapsed, "draw_glyphs"), text_runs(*several, 1) + 1) << collapsed;
    const rect first = several->content_rect();
    EXPECT_LT(first.y1 - first.y0, 2 * views.view->line_height()) << "one line high";

    // Inside the popup the same note is whole: both lines, no mark.
    text->add_annotation_popup(several);
    auto* listing = dynamic_cast<annotation_popup_window*>(text->popup.get());
    ASSERT_NE(listing, nullptr);
    annotation_html_control& whole = *listing->notes()[0];
    ASSERT_TRUE(whole.expanded);
    // Three line heights leave room for both lines, so a missing second line could not be put down
    // to the bounds.
    whole.set_bounds({0, 0, 300, 3 * views.view->line_height()});
    const std::string expanded = drawn_calls(whole);
    EXPECT_EQ(occurrences(expanded, "draw_linear_gradient"), 0u) << expanded;
    EXPECT_EQ(whole.layout().lines.size(), 2u);
    EXPECT_EQ(occurrences(expanded, "draw_glyphs"), text_runs(whole, 2)) << expanded;
}

// Answers 10 by 10 whatever it is offered, so the button's expected edges can be written as plain
// numbers: 8 + 10 = 18.
struct ten_pixel_button : control {
    measure_result measure(vec2) override { return {{10, 10}, {10, 10}, {10, 10}}; }
};

TEST_F(annotations, the_close_button_sits_after_the_bar_centred_on_the_first_line) {
    SP<annotation_html_control> note = make_sp<annotation_html_control>();
    note->line_height = 16;
    note->set_html("<span>closable</span>");
    SP<control> close = make_sp<ten_pixel_button>();
    note->add_child(close.get());
    note->set_has_close_button(true);
    note->set_bounds({0, 0, 200, 16});
    // This note is in no window, so its layout is run by hand after the bounds are set. The
    // button's place is read from the result.
    note->on_layout();
    EXPECT_EQ(close->bounds().x0, 8);
    EXPECT_EQ(close->bounds().x1, 18);
    const rect content = note->content_rect();
    EXPECT_GE(close->bounds().y0, 0);
    // Compares the middle of the button with the middle of the content. One pixel of slack allows
    // for a half-pixel centre rounded either way.
    EXPECT_NEAR((close->bounds().y0 + close->bounds().y1) / 2, (content.y0 + content.y1) / 2, 1);
    note->remove_child(close.get());
}

// The x of the first glyph run a drawing placed.
double first_glyph_x(annotation_html_control& note) {
    // Takes the first run in drawing order, not the leftmost one, and returns -1 when no glyphs
    // were drawn. The expected positions are positive, so an empty drawing cannot pass for a
    // match.
    test_support::recording_render_context context{1.0, {0, 0, 1 << 20, 1 << 20}, false};
    note.draw(context, {0, 0, note.width(), note.height()});
    const std::vector<test_support::recorded_call> runs = context.calls_of("draw_glyphs");
    if (runs.empty())
        return -1;
    // Skips the single character in front of the first number; stod then stops where that number
    // ends, which leaves the x.
    return std::stod(runs.front().arguments.substr(1));
}

TEST_F(annotations, the_text_starts_after_the_bar_and_the_room_a_close_button_needs) {
    struct row {
        bool close;
        bool expanded;
        double text_x;
    };
    const std::string css = text->annotation_stylesheet();
    // The expected x is 4 plus the padding: 10 without a close button and 28 with one, which
    // clears a ten-pixel button ending at 18. Being expanded must not move the text, so both
    // states are tried.
    for (const row& c : {row{false, false, 4 + 6}, row{true, false, 4 + 24}, row{false, true, 4 + 6},
                         row{true, true, 4 + 24}}) {
        SP<annotation_html_control> note = make_sp<annotation_html_control>();
        html_control_style_info style;
        style.css = css;
        note->set_style(style);
        note->set_html("<span>two words</span>");
        note->line_height = 16;
        note->expanded = c.expanded;
        note->set_has_close_button(c.close);
        // The measured width holds the bar, the padding and the text, and the text fits in it on
        // one line.
        const vec2 wanted = note->measure({1000, 1000}).preferred;
        note->set_bounds({0, 0, wanted.x, wanted.y});
        EXPECT_EQ(first_glyph_x(*note), c.text_x) << c.close << c.expanded;
        EXPECT_EQ(note->line_count(), 1u) << c.close << c.expanded;
        const double text_width =
            note->layout().lines.front().bounds.x1 - note->layout().lines.front().bounds.x0;
        // The text ends at the note's right edge, with no padding after it beyond a pixel of
        // slack.
        EXPECT_NEAR(wanted.x, c.text_x + text_width, 1) << c.close << c.expanded;
        // Narrower than that, the words wrap inside the room after the padding.
        note->set_bounds({0, 0, wanted.x - 2, wanted.y});
        // The measured width exceeds the need by at most 1, so taking 2 off leaves too little for
        // one line and "two words" breaks at its space.
        EXPECT_EQ(note->line_count(), 2u) << c.close << c.expanded;
    }
}

TEST_F(annotations, a_note_with_a_close_button_gets_room_for_it_in_the_text) {
    annotate("a", {{0, "<span>closable</span>"}});
    // Has to follow annotate, which puts a new annotations object in the entry, and come before
    // lay_out. The function does nothing because its presence is what asks for the button.
    views.view->selection()->keyed_regions()[region_key("a")].annotations->on_close = [] {};
    lay_out();
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_TRUE(notes()[0]->has_close_button());
    EXPECT_EQ(notes()[0]->left_padding(), 27) << "the button sits at 8 and must not cover the text";
    EXPECT_EQ(first_glyph_x(*notes()[0]), 4 + 27);
}

TEST_F(annotations, the_more_mark_of_a_note_past_the_viewport_stays_in_sight) {
    // A short line with a note too wide for the room after it.
    annotate("long", {{0, "<span>a note much too long for the room the short first line leaves</span>"}});
    lay_out();
    ASSERT_EQ(notes().size(), 1u);
    annotation_html_control& note = *notes()[0];
    ASSERT_TRUE(note.clipped);
    ASSERT_LT(note.bounds().x0, 200) << "it starts after its line";
    // Part of the note lies past the viewport, so a mark drawn at the note's own far end would be
    // out of sight and fail the check below.
    ASSERT_GT(note.right_reserve, 15);
    test_support::recording_render_context context{1.0, {0, 0, 1 << 20, 1 << 20}, false};
    note.draw(context, {0, 0, note.width(), note.height()});
    const std::vector<test_support::recorded_call> runs = context.calls_of("draw_glyphs");
    ASSERT_GE(runs.size(), 2u) << "the note's line and the mark";
    // The mark is drawn after the note's line, so the last glyph run is the mark's. At least two
    // runs are required above, or this would be the text itself.
    const double mark_x = std::stod(runs.back().arguments.substr(1));
    // Turns the viewport's right edge into the note's own coordinates, the ones the log uses, by
    // taking off the note's left edge.
    const double visible = views.view->visible_rect().x1 + text->gutter_width() - note.bounds().x0;
    EXPECT_LE(mark_x + 15, visible);
    EXPECT_EQ(context.calls_of("draw_linear_gradient").size(), 1u);
}

// Reads nothing by itself: the test finishes each queued image read, with no bytes.
struct annotation_image_reads {
    struct read {
        std::string source;
        std::unique_ptr<read_file_callback> callback;
    };
    std::vector<read> reads;

    // The returned function holds a pointer to this object, so the object must stay in place and
    // outlive the notes that read through it. The source is copied into a string because the
    // answer comes long after the call.
    image_source_reader function() {
        return [this](substring source, std::unique_ptr<read_file_callback> callback, std::uint64_t) {
            reads.push_back({source.to_string(), std::move(callback)});
        };
    }
    // Answers with a null buffer of 0 bytes, first to file_read and then to main_file_read, and
    // lets the callback go. An index can be failed once, since its callback is gone afterwards.
    void fail(size_t i) {
        read& r = reads[i];
        r.callback->file_read(substring(r.source), nullptr, 0);
        r.callback->main_file_read(substring(r.source), nullptr, 0);
        r.callback.reset();
    }
};

TEST_F(annotations, the_popup_waits_for_every_notes_images_before_it_is_placed_again) {
    annotate("a", {{0, "<span>note</span>"}});
    lay_out();
    annotation_image_reads reads;
    // Hides the fixture's notes() inside this test. Declared after reads, so the notes are
    // destroyed before the object their readers point to.
    std::vector<SP<annotation_html_control>> notes;
    for (const char* html : {"<img src=\"res://one.png\">one", "plain", "<img src=\"res://two.png\">two"}) {
        SP<annotation_html_control> note = make_sp<annotation_html_control>(reads.function());
        note->expanded = true;
        note->line_height = 16;
        note->set_html(html);
        note->measure({300, 300});
        notes.push_back(note);
    }
    // Two of the three notes name an image, and both reads are queued by the time the notes are
    // measured. The plain one asks for nothing and must not be waited for.
    ASSERT_EQ(reads.reads.size(), 2u);
    SP<annotation_popup_window> listing = make_sp<annotation_popup_window>(
        make_sp<scrollable_linear_container_control>(linear_container_control::column), notes,
        [] { return html_control_style_info{}; }, vec2{300, 200}, *text, vec2{0, 0});
    text->show_popup(listing.get(), 27);
    EXPECT_EQ(listing->images_pending(), 2);
    reads.fail(0);
    EXPECT_EQ(listing->images_pending(), 1);
    // Repeats the first note's report by hand. Counted again it would bring the number to 0 and
    // place the popup while the second image is still out.
    notes[0]->on_images_loaded();
    EXPECT_EQ(listing->images_pending(), 1) << "a note counts once";
    reads.fail(1);
    EXPECT_EQ(listing->images_pending(), 0);
    EXPECT_EQ(text->popup, listing) << "placed again, still shown";
    text->hide_popup();
    // Drops the last reference held here while the notes live on in the vector, so a function left
    // on them would call into a popup that no longer exists.
    listing = nullptr;
    EXPECT_FALSE(notes[0]->on_images_loaded) << "a popup that is gone hears nothing";
}

TEST_F(annotations, the_popup_closes_when_the_pointer_leaves_and_follows_new_styles) {
    annotate("a", {{0, "<span>note</span>"}});
    lay_out();
    ASSERT_EQ(notes().size(), 1u);
    text->add_annotation_popup(notes()[0]);
    auto* listing = dynamic_cast<annotation_popup_window*>(text->popup.get());
    ASSERT_NE(listing, nullptr);
    EXPECT_TRUE(listing->refresh_style()) << "a style function and its stack of notes";
    // Leaving closes this popup at once, without the clock being moved. The listing pointer is
    // borrowed from the control, so it must not be used after mouse_exit.
    listing->mouse_enter();
    listing->mouse_exit();
    EXPECT_EQ(text->popup, nullptr);
    EXPECT_FALSE(text->annotation_popup_open());
}

} // namespace
