// Composing in place: an input method's composition events, injected into a headless window,
// reach a real text control. Shown selected or with the caret inside, committed once as one undo
// step, at every caret, cancelled without a trace; the control's own input-client operations.
#include "text/buffer/support/view_fixture.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "ui/controls/tree/control_message.h"
#include "ui/controls/tree/focus.h"
#include "ui/window/support/window_test_support.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Keeps only the two ends of a region and leaves out its third value, so expectations need not
// state it. Direction still counts: {2, 4} and {4, 2} are different.
struct selection_range {
    int64_t a, b;
    bool operator==(const selection_range&) const = default;
};

class text_control_input_method_test : public window_test {
protected:
    // The field and its window go first, while the base fixture is still able to pump events.
    void TearDown() override {
        close_field();
        window_test::TearDown();
    }

    // Closes the window and pumps before letting go of the controls, since the window was opened
    // on a bare pointer to the holder. The field is released before the text, whose view it was
    // given. With nothing open it does no harm, which lets open_field() call it first and each
    // table row start afresh.
    void close_field() {
        if (w)
            w->close();
        pump();
        w = nullptr;
        field = nullptr;
        holder = nullptr;
        other = nullptr;
        text = nullptr;
    }

    // A focused text control over `content` with the selection.
    void open_field(const std::u32string& content, std::vector<text_region> selection) {
        close_field();
        holder = make_sp<control>();
        other = make_sp<control>();
        holder->add_child(other.get());
        other->set_bounds({0, 60, 10, 70});
        text = std::make_unique<view_fixture>(content);
        // Filling the buffer is not part of a test, so its undo steps are dropped; undoing then
        // goes back no further than this content.
        text->buffer->clear_undo();
        text->view->selection()->regions().regions = std::move(selection);
        field = make_sp<skyline_text_control>(
            text->view.get(), text_control_init_data{.parts = &standard_text_control_parts()});
        holder->add_child(field.get());
        field->set_bounds({0, 0, 200, 50});
        w = open(holder.get(), 200, 100);
        ASSERT_NE(w, nullptr);
        native = w->native_window();
        // The window gets the focus first and the control second, with a pump after each so that
        // the change is handled before composition events are injected.
        px_headless_focus(native, true);
        pump();
        focus(*field);
        pump();
    }

    std::u32string content() { return text->text(); }
    std::vector<selection_range> selection() {
        std::vector<selection_range> out;
        for (const text_region& r : text->view->selection()->regions().regions)
            out.push_back({r.a, r.b});
        return out;
    }
    size_t undo_depth() { return text->buffer->undo_history().size(); }

    SP<control> holder, other;
    std::unique_ptr<view_fixture> text;
    SP<skyline_text_control> field;
    window_impl* w = nullptr;
    px_window_t* native = nullptr;
};

// One row of the table. The input runs on a freshly opened field; it receives the second control
// for moving the focus away, and pump so that it can have events handled halfway. A row with no
// undo steps whose expected text differs from its content ends with the composition still open.
struct composition_case {
    const char* what;
    std::u32string content;
    std::vector<text_region> selection;
    std::function<void(px_window_t*, control& other, const std::function<void()>& pump)> input;
    std::u32string expected;
    std::vector<selection_range> expected_selection;
    // Undo steps the input added, and the text after undoing them all.
    size_t undo_steps;
    std::u32string after_undo;
};

TEST_F(text_control_input_method_test, compositions_reach_the_text_control) {
    const composition_case cases[] = {
        {"shown selected",
         U"abc",
         {{2, 2, -1}},
         [](px_window_t* n, control&, const std::function<void()>&) {
             // The second draw replaces the first instead of adding to it. Without a caret
             // argument the two characters composed at 2 are shown selected, from 2 to 4.
             px_headless_preedit_start(n);
             px_headless_preedit_draw(n, "ka");
             px_headless_preedit_draw(n, "かな");
         },
         U"abかなc",
         {{2, 4}},
         0,
         U"abかなc"},
        {"the caret inside",
         U"abc",
         {{1, 1, -1}},
         [](px_window_t* n, control&, const std::function<void()>&) {
             // The caret counts characters, not UTF-8 bytes: 1 puts it after the first of the two,
             // at 1 + 1 = 2.
             px_headless_preedit_start(n);
             px_headless_preedit_draw(n, "かな", 1);
         },
         U"aかなbc",
         {{2, 2}},
         0,
         U"aかなbc"},
        {"a selection is replaced by the composition",
         U"one two",
         {{4, 7, -1}},
         [](px_window_t* n, control&, const std::function<void()>&) {
             // The selected word from 4 to 7 gives way to one character, and the caret follows it
             // to 4 + 1 = 5.
             px_headless_preedit_start(n);
             px_headless_preedit_draw(n, "x", 1);
         },
         U"one x",
         {{5, 5}},
         0,
         U"one x"},
        {"one commit in one undo step",
         U"abc",
         {{3, 3, -1}},
         [](px_window_t* n, control&, const std::function<void()>&) {
             // Five draws, an end and a result leave a single undo step that leads straight back
             // to the starting text: the intermediate strings must not show up in the history.
             // Passing true to the end announces that the result follows as text.
             px_headless_preedit_start(n);
             px_headless_preedit_draw(n, "k", 1);
             px_headless_preedit_draw(n, "か", 1);
             px_headless_preedit_draw(n, "かn", 2);
             px_headless_preedit_draw(n, "かん", 2);
             px_headless_preedit_draw(n, "漢", 1);
             px_headless_preedit_done(n, true);
             px_headless_text(n, "漢");
         },
         U"abc漢",
         {{4, 4}},
         1,
         U"abc"},
        {"three carets",
         U"a\nb\nc",
         {{1, 1, -1}, {3, 3, -1}, {5, 5, -1}},
         [](px_window_t* n, control&, const std::function<void()>&) {
             // Each caret gets the result, and each insertion pushes the later ones on by one: 1,
             // 3 and 5 become 2, 3 + 2 = 5 and 5 + 3 = 8. One undo removes all three.
             px_headless_preedit_start(n);
             px_headless_preedit_draw(n, "xy");
             px_headless_preedit_done(n, true);
             px_headless_text(n, "Z");
         },
         U"aZ\nbZ\ncZ",
         {{2, 2}, {5, 5}, {8, 8}},
         1,
         U"a\nb\nc"},
        {"the result before the end commits once",
         U"ab",
         {{1, 1, -1}},
         [](px_window_t* n, control&, const std::function<void()>&) {
             // The result arrives while the composition is still shown and takes its place. The
             // empty draw and the plain end that follow must then neither revert it nor insert it
             // again.
             px_headless_preedit_start(n);
             px_headless_preedit_draw(n, "e", 1);
             px_headless_text(n, "é");
             px_headless_preedit_draw(n, "");
             px_headless_preedit_done(n);
         },
         U"aéb",
         {{2, 2}},
         1,
         U"ab"},
        {"a composition after a commit is one of its own",
         U"ab",
         {{1, 1, -1}},
         [](px_window_t* n, control&, const std::function<void()>&) {
             // The committed character stays at 1 and the second composition starts after it, so
             // cancelling that one returns to the committed text and not to the original.
             px_headless_preedit_start(n);
             px_headless_preedit_draw(n, "e", 1);
             px_headless_text(n, "é");
             px_headless_preedit_draw(n, "x", 1);
             px_headless_preedit_done(n); // cancels the second only
         },
         U"aéb",
         {{2, 2}},
         1,
         U"ab"},
        {"the end, then the result, commits once",
         U"ab",
         {{1, 1, -1}},
         [](px_window_t* n, control&, const std::function<void()>&) {
             // The first text after the end is the result and completes the composition; the next
             // is ordinary typing. That gives two undo steps and a caret at 1 + 2 = 3.
             px_headless_preedit_start(n);
             px_headless_preedit_draw(n, "e", 1);
             px_headless_preedit_done(n, true);
             px_headless_text(n, "é");
             px_headless_text(n, "!"); // typed afterwards: a character of its own
         },
         U"aé!b",
         {{3, 3}},
         2,
         U"ab"},
        {"an end without a result cancels",
         U"abc",
         {{1, 2, -1}},
         [](px_window_t* n, control&, const std::function<void()>&) {
             // An end without true takes the composed text away again, and the character it had
             // replaced comes back along with its selection from 1 to 2.
             px_headless_preedit_start(n);
             px_headless_preedit_draw(n, "かな");
             px_headless_preedit_draw(n, "かなx", 3);
             px_headless_preedit_done(n);
         },
         U"abc",
         {{1, 2}},
         0,
         U"abc"},
        {"losing the focus cancels",
         U"abc",
         {{3, 3, -1}},
         [](px_window_t* n, control& other, const std::function<void()>& pump) {
             // The pump in the middle lets the composition reach the field before the focus
             // leaves, so there is something to cancel.
             px_headless_preedit_start(n);
             px_headless_preedit_draw(n, "かな");
             pump();
             focus(other);
             // What the input method still says about the dropped composition goes nowhere.
             px_headless_preedit_draw(n, "かなx");
             px_headless_preedit_done(n);
         },
         U"abc",
         {{3, 3}},
         0,
         U"abc"},
    };
    for (const composition_case& c : cases) {
        SCOPED_TRACE(c.what);
        open_field(c.content, c.selection);
        // Baselines for this row, read after the field is opened and before any input, so that
        // only what the input adds is counted.
        const size_t depth = undo_depth();
        const size_t redo = text->buffer->redo_history().size();
        c.input(native, *other, [this] { pump(); });
        pump();
        EXPECT_EQ(utf32_to_utf8(u32_range(content())), utf32_to_utf8(u32_range(c.expected)));
        EXPECT_EQ(selection(), c.expected_selection);
        // The composition machine is not left holding a cancelled or finished composition.
        if (c.undo_steps > 0 || c.expected == c.content) {
            // Skipped for rows that end with an open composition, such as the first, where the
            // text has changed but no step is expected. In the others a cancelled composition must
            // leave no undo step, and nothing to redo either.
            EXPECT_EQ(undo_depth(), depth + c.undo_steps);
            EXPECT_EQ(text->buffer->redo_history().size(), redo);
        }
        // With zero steps the loop does nothing, and the text afterwards has to equal the expected
        // text.
        for (size_t i = 0; i < c.undo_steps; ++i)
            text->buffer->undo(text->view.get());
        EXPECT_EQ(utf32_to_utf8(u32_range(content())), utf32_to_utf8(u32_range(c.after_undo)));
    }
}

TEST_F(text_control_input_method_test, without_a_focused_text_control_the_composition_is_dropped) {
    open_field(U"abc", {{3, 3, -1}});
    focus(*other);
    pump();
    // Read after the focus has moved, so that a reset caused by the move itself is not mistaken
    // for the one the dropped composition brings.
    const int resets = px_headless_input_resets(native);
    px_headless_preedit_start(native);
    px_headless_preedit_draw(native, "x");
    pump();
    EXPECT_GT(px_headless_input_resets(native), resets);
    EXPECT_EQ(utf32_to_utf8(u32_range(content())), "abc");
}

// Reverting the composition would revert the later edit too: the composed text stays instead.
TEST_F(text_control_input_method_test, an_edit_from_elsewhere_ends_the_composition_and_keeps_both) {
    open_field(U"abc", {{3, 3, -1}});
    px_headless_preedit_start(native);
    px_headless_preedit_draw(native, "かな", 2);
    pump();
    const int resets = px_headless_input_resets(native);
    // Our own replacing of the composition never counts as an edit from elsewhere.
    EXPECT_EQ(resets, 0);
    // The foreign edit is a group of its own in front of the composition, so the composed
    // characters shift from 3..5 to 4..6 while they are still provisional.
    text->buffer->begin_edit("");
    text->insert(0, U"z");
    text->buffer->end_edit(text->view.get(), false, false);
    pump();
    // Exactly one reset: the input method is told once that its composition is over.
    EXPECT_EQ(px_headless_input_resets(native), resets + 1);
    EXPECT_EQ(utf32_to_utf8(u32_range(content())), "zabcかな");
    // The input method's late end finds no composition; what is typed next is plain typing.
    px_headless_preedit_done(native, true);
    px_headless_text(native, "!");
    pump();
    EXPECT_EQ(utf32_to_utf8(u32_range(content())), "zabcかな!");
    // One undo takes back only the character typed last; the foreign edit and the kept composition
    // remain.
    text->buffer->undo(text->view.get());
    EXPECT_EQ(utf32_to_utf8(u32_range(content())), "zabcかな");
}

TEST_F(text_control_input_method_test, the_candidates_go_to_the_composition) {
    open_field(U"abcd", {{2, 2, -1}});
    px_headless_preedit_start(native);
    px_headless_preedit_draw(native, "xy", 0);
    pump();
    // The composition starts where the caret was, at 2, and its own caret is at 0, so both mean
    // the same position. The field sits at the window's origin, which is why its coordinates can
    // be compared with the window's without an offset.
    const vec2 p = field->point_for_position(2);
    const pixel_rect spot = px_headless_candidate_spot(native);
    EXPECT_EQ(spot.x0, int(std::lround(p.x)));
    EXPECT_EQ(spot.y0, int(std::lround(p.y)));
    EXPECT_EQ(spot.y1 - spot.y0, int(field->line_height()));
}

// The control's own operations, without a window.
TEST(text_control_input_client, ranges_marked_text_and_provisional_input) {
    view_fixture f(U"one two three");
    SP<skyline_text_control> field = make_sp<skyline_text_control>(
        f.view.get(), text_control_init_data{.parts = &standard_text_control_parts()});
    px_input_client& client = *field;
    // A live reference to the view's regions: assigning to it changes the selection that the
    // client reports, and it shows what the client sets.
    auto& regions = f.view->selection()->regions().regions;

    // A caret is an empty region and does not count as a selected range, so the answer is the pair
    // of -1.
    regions = {{3, 3, -1}};
    EXPECT_EQ(client.selected_range(), (px_text_range{-1, -1})) << "carets only";
    regions = {{7, 4, -1}};
    EXPECT_EQ(client.selected_range(), (px_text_range{4, 7})) << "a reversed region";

    // Only the leading ascending run is taken.
    client.set_selected_ranges({{0, 3}, {4, 7}, {5, 9}, {10, 13}});
    // {5, 9} starts before {4, 7} ends, so the run stops there. {10, 13} is dropped as well,
    // although it overlaps nothing.
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[1].a, 4);
    EXPECT_EQ(regions[1].b, 7);

    // The ranges go in as what to replace and come back as where the new text lies. The first
    // shrinks from three characters to one, so the second moves left by two: {4, 7} becomes {2,
    // 3}.
    std::vector<px_text_range> ranges{{0, 3}, {4, 7}};
    client.replace_ranges(U"A", ranges);
    EXPECT_EQ(f.text(), U"A A three");
    EXPECT_EQ(ranges, (std::vector<px_text_range>{{0, 1}, {2, 3}}));
    EXPECT_EQ(client.text_in_range({2, 9}), "A three");

    // Marked text at every selection, replaced by the next marked text, then deleted.
    client.set_selected_ranges({{1, 1}, {3, 3}});
    // The text goes in at carets 1 and 3; the second copy is pushed on by the two characters of
    // the first and lies at 5..7, which is the range reported. The caret inside the marked text is
    // at 1, so the first region lands at 1 + 1 = 2.
    client.set_marked_text("xy", {1, 1});
    EXPECT_EQ(f.text(), U"Axy Axy three");
    EXPECT_TRUE(client.has_marked_text());
    EXPECT_EQ(client.marked_range(), (px_text_range{5, 7}));
    EXPECT_EQ(regions[0].a, 2);
    client.set_marked_text("z", {1, 1});
    EXPECT_EQ(f.text(), U"Az Az three");
    // Unmarking here deletes the provisional characters at both places and does not keep them as
    // text.
    client.unmark_text();
    EXPECT_FALSE(client.has_marked_text());
    EXPECT_EQ(f.text(), U"A A three");
    EXPECT_EQ(client.marked_range(), (px_text_range{-1, -1}));

    // Provisional input is refused read-only and in command mode.
    control_message message;
    f.buffer->read_only = true;
    EXPECT_FALSE(field->dispatch_message(message_kind::begin_composition, message));
    f.buffer->read_only = false;
    f.set("command_mode", value(true));
    EXPECT_FALSE(field->dispatch_message(message_kind::begin_composition, message));
    f.set("command_mode", value(false));
    // Taken after the edits above, so the comparison at the end shows that begin, insert and
    // cancel together leave no undo step behind.
    const size_t depth = f.buffer->undo_history().size();
    EXPECT_TRUE(field->dispatch_message(message_kind::begin_composition, message));
    client.insert_text("tentative ", {0, 0});
    EXPECT_TRUE(field->dispatch_message(message_kind::cancel_composition, message));
    EXPECT_EQ(f.text(), U"A A three");
    EXPECT_EQ(f.buffer->undo_history().size(), depth);
}

} // namespace
