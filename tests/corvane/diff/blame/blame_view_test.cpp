// The blame view over a repository made by git: every line's commit is the one git blame names,
// a block moved in from another file says where it came from; and in a window, the hover popup's
// gating by speed and approach, the highlight a click toggles, and the first scroll that centres
// the line asked for.
#include "corvane/diff/blame/blame_builder.h"
#include "corvane/diff/blame/blame_text_control.h"
#include "corvane/diff/support/laid_out_text.h"
#include "corvane/lexed/text/lex_lines.h"
#include "corvane/lexed/text/lexed_file.h"
#include "corvane/operations/graph/locked_graph.h"
#include "corvane/operations/reads/blame_operation.h"
#include "corvane/operations/source/source_test_support.h"
#include "corvane/operations/support/git_history_graph.h"
#include "platform/px_dialog.h"
#include "platform/px_event.h"
#include "platform/window/key_binding.h"
#include "render/raster/skia_render_context.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/storage/model/token_storage.h"
#include "text/view/environment/text_control_environment.h"
#include "text/view/popup/text_control_popup_window.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/support/window_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace resources_test {
namespace {

using test_support::git_repository;
using test_support::id_of;

// git blame --porcelain: the commit of every line, in line order.
std::vector<std::string> git_blame_commits(const git_repository& repo, const std::string& path) {
    // Git's indent heuristic may slide an ambiguous hunk up or down and so give a line to another
    // commit; it is switched off so that the reference uses the plain diff.
    std::istringstream in(repo.git({"blame", "--porcelain", "--no-indent-heuristic", "--", path}));
    std::string line;
    std::vector<std::string> out;
    // A porcelain header starts with 40 hex digits and a space, so the first character that is not
    // a hex digit must be at index 40. A line such as "author Ada" already stops at index 1, and
    // file contents are preceded by a tab, so source text cannot pass for a header.
    while (std::getline(in, line))
        if (line.size() > 41 && line[40] == ' ' && line.find_first_not_of("0123456789abcdef") == 40)
            out.push_back(line.substr(0, 40));
    return out;
}

// The range is half open: from 0 to 4 gives the lines "first 0" to "first 3". The last line ends
// with a newline too, so pieces can be joined with + and a view of the result has an empty row at
// the end.
std::string numbered(int from, int to, const std::string& what) {
    std::string text;
    for (int i = from; i < to; ++i)
        text += what + " " + std::to_string(i) + "\n";
    return text;
}

class blame_view : public resource_fixture {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
    void SetUp() override {
        mount({{"Packages/", dir / "p", {}}});
        environment.views.fonts = environment.font_factory.get();
        environment.views.layouts = &layouts;
        install_raster_renderer();
    }
    void TearDown() override {
        if (shown)
            shown->close();
        // Pumping after the close lets messages still queued run while the fixture's members
        // exist, before they are destroyed.
        px_pump_message_loop(0, nullptr);
        // The window factory draws the platform's message boxes as windows from then on; a later
        // test of this program whose box nobody answers would wait in the box's loop for ever.
        px_set_dialog_box_hook(nullptr);
    }

    // A null `blame` stands for data that has not arrived: the text is shown and the entries stay
    // empty. What the view sends through its callback collects in `posted`, in order of sending.
    std::unique_ptr<blame_builder> builder_for(const std::string& text, const blame_data* blame,
                                               const ostrel::object_id& commit, uint64_t line = 0) {
        auto file = std::make_shared<lexed_file>();
        lex_lines(substring(text), encoding_utf8, decoded_line_endings::kept, text.size(),
                  make_plain_text_syntax(), *file);
        return render_blame_contents([this](browse_page_message&& m) { posted.push_back(std::move(m)); },
                                     "a.txt", line, commit, blame, file, graph_handle(graph),
                                     clock_format::twenty_four_hour, &environment);
    }
    // The builder's control in a scroll area, as the page shows it, in a window of the headless
    // platform, laid out.
    blame_text_control& show(std::unique_ptr<blame_builder> builder, double width = 600,
                             double height = 400) {
        scroll_area_builder area(std::move(builder));
        area.stick_to_top = 0;
        area.stick_to_bottom = 0;
        root = area.create();
        shown = factory.create_window(nullptr, width, height, "blame", 0, root.get());
        shown->set_handler(&owner);
        shown->show();
        // Layout and message loop take turns, so that work a layout leaves to the loop is done and
        // laid out again before a test reads positions or sends events.
        for (int i = 0; i < 3; ++i) {
            shown->event_handler()->layout();
            px_pump_message_loop(0, nullptr);
        }
        blame_text_control* text = find_blame(root.get());
        // ASSERT_NE would not compile here, as it needs a function that returns void.
        EXPECT_NE(text, nullptr);
        return *text;
    }
    // Searches depth first, a control before its children, and returns the first match, or null
    // when the subtree has none.
    static blame_text_control* find_blame(control* c) {
        if (auto* found = dynamic_cast<blame_text_control*>(c))
            return found;
        for (control* child = c->first_child(); child; child = child->next_sibling())
            if (blame_text_control* found = find_blame(child))
                return found;
        return nullptr;
    }
    // A window point over the gutter (x from the control's left) at the middle of a row.
    vec2 over_row(blame_text_control& text, double x, int64_t row) {
        TextBufferView& v = text.view();
        // Half a line height below the row's top keeps the point clear of both neighbouring rows,
        // so rounding cannot move it to another one.
        const double y =
            double(v.text_to_layout(v.buffer().storage().row_start(row)).y) + v.line_height() / 2;
        const rect b = text.bounds_in_window();
        return {b.x0 + text.visible_origin_x + x, b.y0 + y};
    }
    // Velocity and movement are set independently of the position, so a test can claim any speed
    // or direction for a point. The y axis grows downwards: the default movement goes right and
    // down, {0, -1} goes up.
    static px_event_t move(vec2 at, vec2 velocity, vec2 movement = {1, 1}) {
        px_event_t e(px_event_mouse_move, nullptr);
        e.move.position = at;
        e.move.velocity = velocity;
        e.move.movement = movement;
        return e;
    }
    static px_event_t press(vec2 at) {
        px_event_t e(px_event_mouse_button, nullptr);
        e.button.position = at;
        e.button.button = px_button_left;
        e.button.click_count = 1;
        return e;
    }

    settings_loader settings_files{loader, nullptr};
    // Keeps the addresses of the loader and of `settings_files`, so it has to be declared after
    // them: members are built in the order of declaration.
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
    token_renderer_factory layouts;
    commit_graph graph;
    std::vector<browse_page_message> posted;
    default_window_factory factory{nullptr, nullptr, nullptr};
    recording_owner owner;
    SP<control> root;
    // Null while no window is open; TearDown closes whatever is set here, so a test that closes
    // the window itself must also reset the pointer.
    window* shown = nullptr;
};

TEST_F(blame_view, every_line_shows_the_commit_git_blame_names) {
    git_repository repo;
    repo.write("a.txt", numbered(0, 12, "first"));
    repo.write("b.txt", numbered(0, 10, "other file"));
    repo.commit_all("the files");
    std::string text = numbered(0, 4, "first") + numbered(0, 3, "second") + numbered(7, 12, "first");
    repo.write("a.txt", text);
    repo.commit_all("second");
    text += numbered(0, 2, "third");
    repo.write("a.txt", text);
    repo.commit_all("third");
    // The last commit moves a block of b.txt into the middle of a.txt.
    const std::string block = numbered(2, 8, "other file");
    // The six lines go in after the fourth line, so the block fills entries 4 to 9 and the file
    // grows from 14 lines to the 20 expected below.
    text = numbered(0, 4, "first") + block + text.substr(numbered(0, 4, "first").size());
    repo.write("a.txt", text);
    repo.write("b.txt", numbered(0, 2, "other file") + numbered(8, 10, "other file"));
    repo.commit_all("move a block");

    test_support::source_harness harness(repo);
    harness.rescan();
    const ostrel::object_id head = id_of(repo, "HEAD");
    bool delivered = false;
    blame_data data;
    // The result arrives later through the callback, which writes to locals of this test; they
    // must outlive the wait below. `delivered` is set last, when `data` is already complete.
    harness.source->blame(&graph, head, head, "a.txt", [&](const operation_result& result, blame_data&& d) {
        EXPECT_TRUE(result.success) << result.message;
        data = std::move(d);
        delivered = true;
    });
    ASSERT_TRUE(test_support::pump_until(harness.runner, [&] { return delivered; }));
    // The blame data names commits by id alone; author names come from the graph's nodes, so the
    // graph has to be filled before the builder creates the control.
    test_support::fill_graph_from_git(graph, repo.path(), true);

    // No window is needed here: the entries are ready as soon as the control is created.
    SP<control> made = builder_for(text, &data, head)->create();
    auto* blame = dynamic_cast<blame_text_control*>(made.get());
    ASSERT_NE(blame, nullptr);
    const std::vector<std::string> expected = git_blame_commits(repo, "a.txt");
    ASSERT_EQ(expected.size(), 20u);
    // The control may hold more entries than git reports lines, so the sizes need not match; the
    // loop compares the lines git reports.
    ASSERT_GE(blame->entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(ostrel::to_hex(blame_commit_id(blame->entries[i])), expected[i]) << "line " << i + 1;
    // The log command ends its output with a newline, which the stored name does not have.
    EXPECT_EQ(blame->entries[0].author_name + "\n", repo.git({"log", "-1", "--format=%an", expected[0]}));

    // The moved block was added by the blamed commit and came from b.txt.
    const blame_line& moved = blame->entries[4];
    EXPECT_EQ(blame_commit_id(moved), head);
    EXPECT_EQ(moved.origin_path, "b.txt");
    // Counted from zero: the block starts with "other file 2", the third line of b.txt before the
    // move, which the popup shows as b.txt:3.
    EXPECT_EQ(moved.origin_line, 2u);
    const blame_popup_text popup = make_blame_popup(moved, head, clock_format::twenty_four_hour, 0);
    EXPECT_NE(popup.html.find("Moved from <a href=\"o\">b.txt:3</a> in " + ostrel::to_short_hex(head)),
              std::string::npos)
        << popup.html;
    EXPECT_EQ(popup.link.commit, id_of(repo, "HEAD~1")) << "the origin is shown in the parent";

    // Following the links: another file blames there; the same file selects the commit.
    blame->navigate(popup.link.commit, popup.link.path, popup.link.line);
    // An empty path means the file already shown. This call posts two messages, one to select the
    // commit and one to set the line, while the call above posts a single one for the other file:
    // three in all.
    blame->navigate(blame_commit_id(blame->entries[0]), "", 0);
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].kind(), browse_page_kind<browse_messages::blame_file_at>);
    EXPECT_EQ(posted[1].kind(), browse_page_kind<browse_messages::navigate_to_commit>);
    EXPECT_EQ(posted[2].kind(), browse_page_kind<browse_messages::set_blame_line>);
}

// Keeps the marks the control hands its scroll area.
struct recording_scroller : scroller {
    std::vector<scroll_mark> marks;
    int mark_calls = 0;
    void scroll_to(vec2, bool, bool) override {}
    void scroll_by(vec2, bool, bool) override {}
    void scroll_rect_into_view(rect, int32_t, bool, bool) override {}
    void scroll_point_into_view(vec2, int32_t, bool, bool) override {}
    void refresh_bar_style() override {}
    void animate_target_size(const target_size_keyframe*, size_t) override {}
    void cancel_target_size_animation() override {}
    // A new list replaces the kept one, so `marks` is what the control asked for last, and an
    // empty list means that the bands were taken away.
    void set_scroll_marks(std::vector<scroll_mark> m) override {
        marks = std::move(m);
        ++mark_calls;
    }
};

class blame_events : public blame_view {
protected:
    // Lines 0-9 of commit a, 10-19 of b, 20-29 of a again, 30-39 of the blamed commit c.
    void SetUp() override {
        // The base class must set up the resources, fonts and renderer first; this part adds
        // commits and blame data on top.
        blame_view::SetUp();
        const locked_graph held(graph);
        for (const uint8_t byte : {uint8_t(0xa1), uint8_t(0xb2), uint8_t(0xc3)}) {
            ostrel::object_id id;
            id.bytes.fill(byte);
            commit_fields fields;
            // Adding the byte gives the commits rising times, a the oldest and c the newest: 0xa1
            // adds 161, 0xb2 adds 178, 0xc3 adds 195.
            fields.commit_time = ostrel::pack_time(1600000000 + byte, 0);
            // The name contains markup on purpose: the hover test expects it escaped in the popup,
            // which shows that it went from the graph to the text.
            fields.author = held.intern_author("Ada <b>&", "ada@example.com");
            const substring subject("subject");
            held.fill_commit(held.get_or_add_commit(id), fields, nullptr, 0, &subject);
            ids.push_back(id);
        }
        for (int i = 0; i < 40; ++i) {
            // The conditions are tried in order: 25 meets the first and gives commit a, 15 fails
            // it but is below 20 and gives b, 35 fails both and gives c. Commit a therefore has
            // two separate runs, which the band test relies on.
            data.commits.push_back(ids[i < 10 || (i >= 20 && i < 30) ? 0 : i < 20 ? 1 : 2]);
            data.lines.push_back(uint64_t(i));
        }
    }
    std::vector<ostrel::object_id> ids;
    blame_data data;
};

TEST_F(blame_events, hovering_the_gutter_opens_the_popup_unless_the_pointer_sweeps) {
    // Tall enough that every line is in view, where popups can be placed.
    blame_text_control& text = show(builder_for(numbered(0, 40, "line"), &data, ids[2]), 600, 900);
    ASSERT_GT(text.height(), 0);
    const double x = 10;
    // None of these three moves opens the popup, though all are reported as handled: {400, 0} and
    // {-300, 20} are too fast, and a velocity of zero does not count as hovering. The move of
    // {299, 10} further down is just slow enough.
    EXPECT_TRUE(text.handle_event(move(over_row(text, x, 3), {400, 0}))) << "a fast sweep is swallowed";
    EXPECT_TRUE(text.handle_event(move(over_row(text, x, 3), {-300, 20})));
    EXPECT_TRUE(text.handle_event(move(over_row(text, x, 3), {0, 0})));
    EXPECT_EQ(text.hovered_line, -1);
    EXPECT_FALSE(text.popup);

    EXPECT_TRUE(text.handle_event(move(over_row(text, x, 3), {299, 10})));
    EXPECT_EQ(text.hovered_line, 3);
    ASSERT_TRUE(text.popup) << "the popup is shown";
    // Row 3 belongs to commit a while the blamed commit is c, so the popup starts with a link to
    // the commit.
    EXPECT_NE(text.popup_text().html.find("<a href=\".\">" + ostrel::to_hex(ids[0]) + "</a>"),
              std::string::npos);
    EXPECT_NE(text.popup_text().html.find("Ada &lt;b&gt;&amp; &lt;ada@example.com&gt;"), std::string::npos)
        << text.popup_text().html;
    // Kept to compare addresses later: moving to another row must refill the open popup, not
    // replace it with a new window.
    text_control_popup_window* shown_popup = text.popup.get();

    // Moving towards the popup's corner keeps it, even across other rows of the gutter.
    const rect r = text.popup->bounds_in_window();
    const vec2 corner{r.x0, r.y0};
    // The distance to the corner shrinks from about 40.3 to 20.6, which is an approach. The third
    // move is slightly farther off, about 21.1, but goes down and so still keeps row 3.
    EXPECT_TRUE(text.handle_event(move({corner.x - 5, corner.y - 40}, {50, 50})));
    EXPECT_TRUE(text.handle_event(move({corner.x - 5, corner.y - 20}, {50, 50})));
    EXPECT_TRUE(text.handle_event(move({corner.x - 5, corner.y - 20.5}, {50, 50}, {0, 1})))
        << "hovering about as close, not moving up";
    EXPECT_EQ(text.hovered_line, 3);

    // Moving away, upwards, over another row shows that row's commit in the same popup.
    EXPECT_TRUE(text.handle_event(move(over_row(text, x, 35), {50, 50}, {0, -1})));
    EXPECT_EQ(text.hovered_line, 35);
    EXPECT_EQ(text.popup.get(), shown_popup);
    // Row 35 belongs to the blamed commit and has no origin, so the refilled popup has words where
    // row 3 had a link.
    EXPECT_NE(text.popup_text().html.find("Added in this commit"), std::string::npos);
    EXPECT_FALSE(text.popup_text().has_link);

    // Rows past the entries open nothing.
    text.hide_popup();
    // Cleared by hand, because the line left by the previous hover would hide whether this move
    // set one. Row 40 is the empty row after the last newline, while the entries cover rows 0 to
    // 39.
    text.hovered_line = -1;
    EXPECT_TRUE(text.handle_event(move(over_row(text, x, 40), {50, 50})));
    EXPECT_EQ(text.hovered_line, -1);
}

TEST_F(blame_events, a_click_in_the_blame_column_toggles_the_commit_and_its_bands) {
    blame_text_control& text = show(builder_for(numbered(0, 40, "line"), &data, ids[2]));
    recording_scroller bar;
    // The control keeps a pointer to this local object, so it must be detached at the end of the
    // test, before `bar` goes out of scope.
    text.set_scroller(&bar);
    const double column = text.blame_column_width();
    ASSERT_GT(column, 20);

    // Two pixels inside the right edge of the blame column still count as the column; a click just
    // past it might not.
    EXPECT_TRUE(text.handle_event(press(over_row(text, column - 2, 12))));
    EXPECT_EQ(text.highlighted_commit, ids[1]);
    ASSERT_EQ(bar.marks.size(), 1u);
    TextBufferView& v = text.view();
    TokenStorage& storage = v.buffer().storage();
    // A band runs from the top of the first row of a run to the top of the row after it: rows 10
    // to 19 give the tops of rows 10 and 20.
    EXPECT_EQ(bar.marks[0].start, v.text_to_layout(storage.row_start(10)).y);
    EXPECT_EQ(bar.marks[0].end, v.text_to_layout(storage.row_start(20)).y);
    EXPECT_EQ(bar.marks[0].color, text.colors[text.entries[12].palette_index]);

    // Commit a has two runs: two bands.
    EXPECT_TRUE(text.handle_event(press(over_row(text, 5, 25))));
    // One click moves the highlight straight from b to a; nothing has to be cleared in between.
    EXPECT_EQ(text.highlighted_commit, ids[0]);
    EXPECT_EQ(bar.marks.size(), 2u);
    // Row 2 lies in the other run of commit a than row 25, so the toggle goes by commit and not by
    // row or run.
    EXPECT_TRUE(text.handle_event(press(over_row(text, 5, 2)))) << "the same commit again";
    EXPECT_TRUE(object_id_is_zero(text.highlighted_commit));
    EXPECT_TRUE(bar.marks.empty());

    // A click in the text clears the highlight and goes on to the text control (the caret).
    text.handle_event(press(over_row(text, 5, 2)));
    // Makes sure that a highlight is on, since otherwise the checks after the click in the text
    // would pass without anything being cleared.
    ASSERT_FALSE(object_id_is_zero(text.highlighted_commit));
    // False tells the caller that the event was not used up, unlike clicks in the column, which
    // return true.
    EXPECT_FALSE(text.handle_event(press(over_row(text, text.gutter_width() + 30, 2))));
    EXPECT_TRUE(object_id_is_zero(text.highlighted_commit));
    EXPECT_TRUE(bar.marks.empty());
    text.set_scroller(nullptr);
}

TEST_F(blame_events, the_first_viewport_centres_the_line_asked_for) {
    for (const uint64_t line : {uint64_t(0), uint64_t(500)}) {
        SCOPED_TRACE(line);
        if (shown)
            shown->close();
        // Dropped so that the closed window cannot be closed a second time by TearDown.
        shown = nullptr;
        // Passing no blame data shows that the scroll depends on the text's layout alone and does
        // not wait for the blame.
        blame_text_control& text = show(builder_for(numbered(0, 1000, "line"), nullptr, ids[2], line));
        EXPECT_FALSE(text.first_scroll_pending);
        TextBufferView& v = text.view();
        if (line == 0) {
            EXPECT_EQ(v.displayed_position.y, 0) << "line 0 does not scroll";
            // Later renders with another line show that line.
            builder_for(numbered(0, 1000, "line"), nullptr, ids[2], 900)->update(text);
            // The update does not scroll the view at once for certain, so layout and loop run
            // again before the position is read.
            for (int i = 0; i < 3; ++i) {
                shown->event_handler()->layout();
                px_pump_message_loop(0, nullptr);
            }
            const double y_900 = v.text_to_layout(v.buffer().storage().row_start(900)).y;
            // For a later line it is enough that the whole row lies inside the viewport; being
            // centred is asked of the first scroll.
            EXPECT_GE(y_900, v.displayed_position.y);
            EXPECT_LE(y_900 + v.line_height(), v.displayed_position.y + v.viewport_size.y);
            continue;
        }
        const double y_line = v.text_to_layout(v.buffer().storage().row_start(500)).y;
        const double visible = v.viewport_size.y;
        ASSERT_GT(visible, 0);
        EXPECT_NEAR(v.displayed_position.y + visible / 2, y_line, 1) << "the line is in the middle";
        EXPECT_TRUE(text.entries.empty()) << "no blame yet: no gutter entries";
    }
}

TEST_F(blame_events, the_view_answers_its_context_for_key_bindings_and_commands) {
    blame_text_control& text = show(builder_for(numbered(0, 40, "line"), &data, ids[2]));
    context_rule rule;
    rule.key = "is_blame";
    // Taken together the three answers fix the value: the rule as built matches, the same rule
    // with not_equal does not, and not_equal to false matches again, so `is_blame` is true.
    EXPECT_TRUE(text.query_context(rule));
    rule.op = context_operator::not_equal;
    EXPECT_FALSE(text.query_context(rule));
    rule.operand = value(false);
    EXPECT_TRUE(text.query_context(rule));

    // Without a point: the end of the last selection; with one: the place under it, past the gutter.
    text.view().selection()->regions().regions = {{0, 0, -1.0}, {30, 33, -1.0}};
    // Of the two selected regions the last one counts, and of that its end, 33, not its start, 30.
    context_variable_map variables;
    text.add_context_variables(variables, nullptr);
    EXPECT_EQ(variables["path"], "a.txt");
    EXPECT_EQ(variables["line"], "5") << "position 33 is on the fifth line";
    EXPECT_EQ(variables["col"], "6");
    const vec2 point = over_row(text, text.gutter_width() + 1, 7);
    text.add_context_variables(variables, &point);
    EXPECT_EQ(variables["line"], "8");
    EXPECT_EQ(variables["col"], "1");
}

} // namespace
} // namespace resources_test
