// The git command history overlay: the empty panel, the rows of the commands newest first, the copy
// of a command's text, the output of the selected command and the messages the panel posts.
#include "corvane/views/console/git_command_history.h"

#include "core/json/json_value.h"
#include "corvane/browse/model/browse_page_state_records.h"
#include "corvane/operations/commands/git_command.h"
#include "corvane/views/repo_view_context.h"
#include "platform/px_clipboard.h"
#include "platform/px_headless.h"
#include "render/support/text_font_support.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/builders/controls/hinted_link_label.h"
#include "ui/builders/support/manual_timers.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/table/table_control.h"
#include "ui/window/support/window_test_support.h"

#include "corvane/views/support/control_search.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

namespace {

// Walks the controls depth first, a control before its children and siblings in order, so the
// texts come out in tree order; the row test relies on that when it reads captions and values by
// position. Texts are appended to what the vector already holds.
void collect_labels(control& c, std::vector<std::string>& texts) {
    if (auto* label = dynamic_cast<label_control*>(&c))
        texts.push_back(label->text());
    for (control* child = c.first_child(); child; child = child->next_sibling())
        collect_labels(*child, texts);
}

std::vector<std::string> labels_of(control& c) {
    std::vector<std::string> texts;
    collect_labels(c, texts);
    return texts;
}

using views_test::find_control;

command_record record(git_command command, command_status status, std::string output = {},
                      ostrel::packed_time started = ostrel::pack_time(std::time(nullptr), 0)) {
    command_record r;
    r.command = std::move(command);
    r.status = status;
    r.output = std::move(output);
    r.started = started;
    return r;
}

// Labels measure their texts in the test fonts.
class git_command_history : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

TEST_F(git_command_history, an_empty_history_shows_only_its_label) {
    command_history_ring ring;
    std::vector<size_t> posted;
    // Row 3 is selected although the ring is empty, and the panel must still come out as the bare
    // label.
    auto builder = render_git_command_history(
        repo_view_context{}, [&](browse_page_message&& m) { posted.push_back(m.kind()); }, ring, 3,
        clock_format::twenty_four_hour, value());
    const SP<control> panel = builder->create();
    ASSERT_NE(dynamic_cast<empty_git_command_history_control*>(panel.get()), nullptr);
    EXPECT_STREQ(panel->class_name(), "overlay_control");
    EXPECT_EQ(labels_of(*panel), (std::vector<std::string>{"No previous command history"}));
    // At least half of the offered height.
    EXPECT_GE(panel->measure({400, 600}).preferred.y, 300);
    EXPECT_TRUE(posted.empty());
}

TEST_F(git_command_history, rows_show_the_newest_command_first_with_status_and_time_of_day) {
    command_history_ring ring;
    // Started a day ago: against itself the short date is still the time of day.
    const ostrel::packed_time yesterday = ostrel::pack_time(std::time(nullptr) - 86400, 0);
    ring.push_back(
        record(git_command::commit(commit_mode::plain, "fix: it's done", false), command_status::succeeded));
    ring.push_back(record(git_command{stage_hunk_payload{}}, command_status::running));
    ring.push_back(record(git_command::fetch(fetch_mode::fetch, "origin"), command_status::failed));
    ring.push_back(record(git_command{revert_hunk_payload{}}, command_status::cancelled));
    // Pushed last, so this is row 0 although it started a day before the others: the order is that
    // of pushing, not of the start times. Status 7 leaves the status label empty.
    ring.push_back(record(git_command{stage_hunk_payload{}}, static_cast<command_status>(7), {}, yesterday));
    // Row r shows the entry at position 4 - r of the five pushed: row 0 is the last stage command
    // and row 4 the commit that went in first.
    const struct {
        uint64_t row;
        std::string command;
        std::string status;
    } rows[] = {
        {0, "Stage Hunk", ""},
        {1, "Revert Hunk", "Cancelled"},
        {2, "git fetch --end-of-options origin", "Failed"},
        {3, "Stage Hunk", "Running"},
        {4, "git commit -q -m \"fix: it's done\"", "Success"},
    };
    for (const auto& r : rows) {
        auto builder =
            render_git_command_history_row(repo_view_context{}, ring, clock_format::twenty_four_hour, r.row);
        ASSERT_NE(builder, nullptr) << r.row;
        const SP<control> row = builder->create();
        EXPECT_STREQ(row->class_name(), "command_history_container");
        const std::vector<std::string> texts = labels_of(*row);
        // Three pairs of caption and value: captions sit at the even positions, values at the odd
        // ones. The size is asserted first because the checks below index the vector.
        ASSERT_EQ(texts.size(), 6u) << r.row;
        EXPECT_EQ(texts[0], "Command");
        EXPECT_EQ(texts[1], r.command) << r.row;
        EXPECT_EQ(texts[2], "Status");
        EXPECT_EQ(texts[3], r.status) << r.row;
        EXPECT_EQ(texts[4], "Date");
        // The times come from the real clock, so only their shape is checked. The whole text has
        // to match, so an added date or seconds would fail.
        EXPECT_TRUE(std::regex_match(texts[5], std::regex("[0-2][0-9]:[0-5][0-9]"))) << texts[5];
    }
    // Five entries take rows 0 to 4, so row 5 is the first one without an entry and gives no
    // builder.
    EXPECT_EQ(render_git_command_history_row(repo_view_context{}, ring, clock_format::twenty_four_hour, 5),
              nullptr);
}

class git_command_history_click_test : public window_test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

TEST_F(git_command_history_click_test,
       clicking_the_command_copies_its_text_and_a_new_command_copies_its_own) {
    manual_timers timers;
    const repo_view_context context{&timers.timers, nullptr, factory.get()};
    command_history_ring ring;
    ring.push_back(record(git_command::commit(commit_mode::plain, "a\nb", false), command_status::succeeded));
    const SP<control> root(new control);
    auto builder = render_git_command_history_row(context, ring, clock_format::twenty_four_hour, 0);
    const SP<control> row = builder->create();
    root->add_child(row.get());
    row->set_bounds({0, 0, 500, 120});
    window_impl* w = open(root.get(), 500, 120);
    ASSERT_NE(w, nullptr);
    px_window_t* native = w->native_window();
    px_headless_focus(native, true);
    pump();

    // Looks the link up and takes its bounds at each click, since an update may have moved it. A
    // failed assertion leaves only the lambda.
    auto click_link = [&] {
        auto* link = find_control<hinted_link_label_control>(*row);
        ASSERT_NE(link, nullptr);
        const rect at = link->bounds_in_window();
        const vec2 middle{(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2};
        pointer_press(native, middle);
        pointer_release(native, middle);
    };
    std::string text;
    click_link();
    ASSERT_TRUE(px_read_clipboard(px_clipboard_t::system, &text, "", nullptr));
    // The line break in the message comes out as a backslash and an n inside $'...' quoting, so
    // the copied command stays on one line. The commit message in the rows test has no line break
    // and gets double quotes.
    EXPECT_EQ(text, "git commit -q -m $'a\\nb'");

    // The ring moved on: row 0 is another command, and its label copies that one.
    ring.push_back(record(git_command::fetch(fetch_mode::fetch, "origin"), command_status::running));
    auto replaced = render_git_command_history_row(context, ring, clock_format::twenty_four_hour, 0);
    // The update goes into the control that is already in the window, so the second click proves
    // that the link took over the new command. can_update is asserted first, since a builder may
    // only be applied to a control it accepts.
    ASSERT_TRUE(replaced->can_update(row.get()));
    replaced->update(*row);
    pump();
    click_link();
    ASSERT_TRUE(px_read_clipboard(px_clipboard_t::system, &text, "", nullptr));
    // The clipboard still held the commit command before this click, so a click that copied
    // nothing would fail here.
    EXPECT_EQ(text, "git fetch --end-of-options origin");
    // Moves the manual clock on while the row and the window still exist, so a timer due by then
    // runs before they go.
    timers.advance(2000);
    w->close();
    pump();
}

} // namespace

namespace resources_test {
namespace {

class git_command_history_panel_test : public resource_fixture {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
    void SetUp() override { mount({{"Packages/", dir / "p", {}}}); }
    // The order of this member and the next matters: the environment takes the address of the
    // settings, and members are built in the order they are declared.
    settings_loader settings_files{loader, nullptr};
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
    std::vector<browse_page_message> posted;

    // Each call makes a fresh builder with the same stored state of 321 and a callback that
    // captures this, so a panel must not outlive the fixture.
    std::unique_ptr<control_builder> render(const command_history_ring& ring, int32_t selected) {
        return render_git_command_history(
            repo_view_context{nullptr, &environment, nullptr},
            [this](browse_page_message&& m) { posted.push_back(std::move(m)); }, ring, selected,
            clock_format::twenty_four_hour, value(321.0));
    }
};

TEST_F(git_command_history_panel_test,
       the_output_pane_follows_the_selected_row_and_the_divider_posts_its_state) {
    command_history_ring ring;
    ring.push_back(
        record(git_command::fetch(fetch_mode::fetch, "origin"), command_status::failed, "older output"));
    ring.push_back(
        record(git_command::fetch(fetch_mode::fetch, "other"), command_status::succeeded, "newer output"));
    const SP<control> panel = render(ring, 0)->create();
    auto* split = dynamic_cast<git_command_history_split_container*>(panel.get());
    ASSERT_NE(split, nullptr);
    EXPECT_STREQ(split->first_pane()->class_name(), "command_table_container command_history");
    EXPECT_STREQ(split->second_pane()->class_name(), "git_output_data_container");
    // The pointer is kept across the updates below, so they must fill this same text control and
    // not replace it.
    auto* output = find_control<skyline_text_control>(*split->second_pane());
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->text(), "newer output");

    // Row 0 is the newest command, so row 1 shows the older output. Row 2 is one past the end and
    // -1 is no row; both empty the pane. Returning to 0 shows that the text comes back.
    const struct {
        int32_t selected;
        const char* text;
    } selections[] = {{1, "older output"}, {2, ""}, {-1, ""}, {0, "newer output"}};
    for (const auto& s : selections) {
        auto builder = render(ring, s.selected);
        ASSERT_TRUE(builder->can_update(panel.get()));
        builder->update(*panel);
        EXPECT_EQ(output->text(), s.text) << s.selected;
        EXPECT_EQ(output->placeholder(), U"No Output");
    }

    // Moving the table's selection down a row asks the page to select it.
    auto* table = find_control<table_control>(*split->first_pane());
    ASSERT_NE(table, nullptr);
    // From row 0, where the loop left the selection, one step down must post row 1.
    table->data_source().move_selection(1, false, false);
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_EQ(posted[0].kind(), browse_page_kind<browse_messages::set_command_history_row>);
    EXPECT_EQ(std::get<browse_messages::set_command_history_row>(posted[0].payload).row, 1);
    posted.clear();

    ASSERT_TRUE(split->state_callback);
    // Called by hand with 480, which differs from the 321 the panel was rendered with, so the
    // posted number can only come from this call.
    split->state_callback(value(480.0));
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_EQ(posted[0].kind(), browse_page_kind<browse_messages::set_command_history_state>);
    EXPECT_EQ(std::get<browse_messages::set_command_history_state>(posted[0].payload).state.floating_value(),
              480.0);

    // Offered 1000 by 800, the panel asks for at least half the height and no more than the width.
    const measure_result size = panel->measure({1000, 800});
    EXPECT_GE(size.preferred.y, 400);
    EXPECT_LE(size.preferred.x, 1000);
    EXPECT_EQ(size.minimum.x, 0);
}

} // namespace
} // namespace resources_test
