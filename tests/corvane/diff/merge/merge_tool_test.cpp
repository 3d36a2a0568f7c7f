// The merge tool on the fixture's text services: using hunks and taking sides (with the labels that
// undo brings back), conflict navigation, the alignment kept in step with edits, the panes' hunk
// edges and buttons, and saving (the question, conflict markers, atomic writes and their errors).
#include "corvane/diff/merge/merge_container.h"
#include "corvane/diff/merge/merge_label.h"
#include "corvane/diff/merge/merge_panes.h"
#include "corvane/diff/support/diff_view_fixture.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "corvane/lexed/merge/merge_lines.h"
#include "platform/px_dialog.h"
#include "render/support/recording_render_context.h"
#include "support/temp_dir.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/syntax/loading/syntax_loader.h"
#include "text/view/phantoms/html_phantom.h"
#include "ui/builders/scrolling/fluid_scroll_handler.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/tree/control_message.h"
#include "ui/widgets/buttons/button_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace resources_test {
namespace {

// Binary mode keeps CR LF as written, which the line ending cases compare. A file that cannot be
// opened reads as an empty string.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Two conflicts apart: line 1 changed on both sides, line 7 too; line 13 only on the right.
const char* const base_text = "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\n";
const char* const left_text = "a\nB-left\nc\nd\ne\nf\ng\nH-left\ni\nj\nk\nl\nm\n";
const char* const right_text = "a\nB-right\nc\nd\ne\nf\ng\nH-right\ni\nj\nk\nl\nM\n";
// The merged text as the merge leaves it: each conflict one empty line.
const char* const merged_text = "a\n\nc\nd\ne\nf\ng\n\ni\nj\nk\nl\nM\n";

// Builds a real merge container in a fake window and records what its callbacks report. A test
// calls make() first, because the other helpers reach through the tool it creates.
class merge_tool : public diff_view_fixture {
protected:
    // The boxes of a failed save must be recorded, not drawn: a window factory made by an earlier
    // test of the program leaves the platform's boxes drawn as windows, whose loop nobody answers.
    void SetUp() override {
        diff_view_fixture::SetUp();
        px_set_dialog_box_hook(nullptr);
    }
    void TearDown() override {
        // The window lets go of the tool before the base class takes its services down; the tool
        // itself stays owned by the fixture until that is destroyed.
        window.set_root_control(nullptr);
        // Recorded boxes outlive a test, so they are cleared here; otherwise the next test's count
        // of shown dialogs would include them.
        px_headless_clear_dialogs();
        diff_view_fixture::TearDown();
    }

    // Merges the three texts as plain text, creates the tool and lays it out at a fixed size. The
    // layout belongs to the setup: the first status report and the jump to the first conflict come
    // with it. A second call in one test replaces the tool.
    merge_container_control& make(const std::string& base, const std::string& left, const std::string& right,
                                  const std::string& save_path = {}, uint8_t normalisation = 0,
                                  uint8_t eol = 0) {
        auto merge = std::make_shared<lexed_merge>();
        build_merge_lines(*merge, substring(base), substring(left), substring(right), encoding_utf8,
                          environment.syntax_loader->plain_text());
        merge_tool_arguments arguments;
        arguments.merge = merge;
        // The two attribute values travel as raw bytes; a test that cares casts them from their
        // enums, the others leave both at 0.
        arguments.newline_normalisation = normalisation;
        arguments.eol_style = eol;
        arguments.left_caption = "Left";
        arguments.right_caption = "Right";
        arguments.save_path = save_path;
        arguments.environment = &environment;
        arguments.on_saved = [this] { events.push_back("saved"); };
        arguments.on_staged = [this] { events.push_back("staged"); };
        arguments.on_status = [this](const merge_status& s) { statuses.push_back(s); };
        merge_container_builder builder(std::move(arguments));
        tool = builder.create();
        window.set_root_control(tool.get());
        tool->set_bounds({0, 0, 1200, 600});
        tool->update_layout();
        return container();
    }
    // The cast is unchecked. It holds because make() creates the tool through
    // merge_container_builder directly, and it needs make() to have run.
    merge_container_control& container() const { return static_cast<merge_container_control&>(*tool); }
    std::string merged() const { return container().pane_view(merge_pane::merged).buffer().text(); }
    TextBuffer& merged_buffer() const { return container().pane_view(merge_pane::merged).buffer(); }
    // A region whose two ends are equal is a caret; the hunk commands act on that and ignore a
    // real selection.
    void caret_at(int64_t position) {
        container().pane_view(merge_pane::merged).selection()->regions() =
            region_set_from_region(text_region{position, position, -1.0});
    }
    int64_t caret() const {
        return container().pane_view(merge_pane::merged).selection()->regions().regions.back().b;
    }
    // Asks the tool for its commands anew and runs the first with this name. True says only that
    // the command exists, not that it changed anything; false means no command has the name.
    bool run(const char* name) {
        std::vector<std::unique_ptr<command>> commands;
        tool->create_commands(commands);
        for (auto& c : commands)
            if (std::string(c->name()) == name) {
                c->run(value());
                return true;
            }
        return false;
    }
    merge_status status() const { return container().status(); }

    // Declared before the tool, so that the tool is destroyed first.
    fake_window window;
    SP<control> tool;
    std::vector<std::string> events;
    // The whole history of reports is kept. Tests look at the last one, so extra reports on the
    // way do no harm.
    std::vector<merge_status> statuses;
};

// Of three hunks only two are conflicts, and the status counts conflicts alone. The first conflict
// starts at position 2, right after "a\n", which is where the caret must land.
TEST_F(merge_tool, the_hunks_and_the_first_status) {
    merge_container_control& c = make(base_text, left_text, right_text);
    ASSERT_EQ(c.hunks().size(), 3u);
    EXPECT_TRUE(c.hunks()[0].conflict);
    EXPECT_TRUE(c.hunks()[1].conflict);
    EXPECT_FALSE(c.hunks()[2].conflict);
    EXPECT_EQ(merged(), merged_text) << "conflicts as one empty line, the right side's change taken";
    EXPECT_EQ(status(), (merge_status{false, 2, 0}));
    ASSERT_FALSE(statuses.empty()) << "the host hears the counts once laid out";
    EXPECT_EQ(statuses.back(), (merge_status{false, 2, 0}));
    EXPECT_EQ(caret(), 2) << "the first layout goes to the first conflict";
    // The region of a phantom that is not in the buffer starts at -1, so this tests whether the
    // label is present.
    EXPECT_NE(merged_buffer().phantom_region(merge_container_control::hunk_key(0)).a, -1)
        << "a CONFLICT label";
}

// A label is drawn in the pane's own face and scheme colours from the start, not in the document's
// default serif face on a white ground until some later settings change restyles it.
TEST_F(merge_tool, a_conflict_label_is_styled_from_the_pane_when_made) {
    merge_container_control& c = make(base_text, left_text, right_text);
    std::unique_ptr<PhantomObject> label = make_conflict_label(c.merged_text_control().view());
    const auto* html = dynamic_cast<const html_phantom*>(label.get());
    ASSERT_TRUE(html);
    EXPECT_NE(html->style().css.find("font-family: "), std::string::npos) << html->style().css;
    EXPECT_NE(html->style().css.find("background-color: #"), std::string::npos) << html->style().css;
}

// Each use toggles one side's lines against what the hunk already holds. Starting from the empty
// line, left gives B-left, right adds its line after it, left again removes its own, and right
// again leaves nothing.
TEST_F(merge_tool, using_hunks_cycles_through_left_both_right_and_nothing) {
    make(base_text, left_text, right_text);
    merge_container_control& c = container();
    const struct {
        merge_pane side;
        const char* hunk;
    } steps[] = {{merge_pane::left, "B-left\n"},
                 {merge_pane::right, "B-left\nB-right\n"},
                 {merge_pane::left, "B-right\n"},
                 {merge_pane::right, ""}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.hunk);
        c.use_hunk(step.side, 0);
        int64_t b = 0, e = 0;
        // The region is fetched again after each use because its length changes, here from 7 to 15
        // to 8 to 0 characters.
        ASSERT_TRUE(c.hunk_region(0, b, e));
        EXPECT_EQ(merged().substr(size_t(b), size_t(e - b)), step.hunk);
        // Choosing nothing is a decision as well, so the conflict stays resolved in the last step.
        EXPECT_EQ(status().resolved, 1u);
    }
    // A hunk resolved to nothing has no line at all, while the untouched second conflict still
    // shows its one empty line.
    EXPECT_EQ(merged(), "a\nc\nd\ne\nf\ng\n\ni\nj\nk\nl\nM\n");
}

// The left side deleted the line, so its part of the hunk is empty. Using it removes the
// placeholder line, turning "a\n\nc\n" into "a\nc\n", and still counts as resolving the conflict.
TEST_F(merge_tool, a_side_without_lines_empties_the_hunk) {
    make("a\nb\nc\n", "a\nc\n", "a\nB\nc\n");
    container().use_hunk(merge_pane::left, 0);
    EXPECT_EQ(merged(), "a\nc\n");
    EXPECT_EQ(status(), (merge_status{true, 1, 1}));
}

TEST_F(merge_tool, undo_brings_the_conflict_label_back_and_redo_takes_it_again) {
    make(base_text, left_text, right_text);
    merge_container_control& c = container();
    TextBufferView& view = c.pane_view(merge_pane::merged);
    // The key belongs to the hunk's index, so the same key finds the label again after undo has
    // restored it.
    const atom* key = merge_container_control::hunk_key(0);
    c.use_hunk(merge_pane::left, 0);
    EXPECT_EQ(status(), (merge_status{true, 2, 1}));
    EXPECT_EQ(merged_buffer().phantom_region(key).a, -1);
    EXPECT_EQ(statuses.back(), status()) << "the change handling reports the status";

    merged_buffer().undo(&view);
    EXPECT_EQ(merged(), merged_text);
    EXPECT_EQ(status(), (merge_status{false, 2, 0})) << "an undone resolution is unresolved again";
    EXPECT_NE(merged_buffer().phantom_region(key).a, -1) << "the label is back";
    EXPECT_EQ(statuses.back(), status());

    merged_buffer().redo(&view);
    EXPECT_EQ(status(), (merge_status{true, 2, 1}));
    EXPECT_EQ(merged_buffer().phantom_region(key).a, -1);

    // So Save asks again after an undo: a scripted Cancel writes nothing.
    merged_buffer().undo(&view);
    // The answer has to be queued before the save asks for it. Button 1 is Cancel here, button 0
    // is Continue.
    px_headless_queue_dialog_answer({1, {}, nullptr});
    c.save(true);
    // No save path was given, yet only one box appears: Cancel ends the save before it comes to
    // choosing a file.
    ASSERT_EQ(px_headless_dialogs_shown().size(), 1u);
    EXPECT_EQ(px_headless_dialogs_shown()[0].title, "Unresolved Merge Conflicts");
    EXPECT_TRUE(events.empty());
}

// Taking a side replaces the whole merged text, not just the conflicts. After take_ours the last
// line is "m" again, although the merge had already accepted the right side's "M".
TEST_F(merge_tool, taking_a_side_resolves_everything_and_undo_restores) {
    make(base_text, left_text, right_text);
    ASSERT_TRUE(run("take_ours"));
    EXPECT_EQ(merged(), left_text);
    EXPECT_EQ(status(), (merge_status{true, 2, 2}));
    int64_t b = 0, e = 0;
    // The second conflict now lies at 19 to 26, after "a\nB-left\n" and five lines of two
    // characters. Stale offsets would cut out other text.
    ASSERT_TRUE(container().hunk_region(1, b, e));
    EXPECT_EQ(merged().substr(size_t(b), size_t(e - b)), "H-left\n") << "the regions follow the side's lines";
    // A single undo must bring back the complete text and both unresolved conflicts.
    merged_buffer().undo(&container().pane_view(merge_pane::merged));
    EXPECT_EQ(merged(), merged_text);
    EXPECT_EQ(status().resolved, 0u);
    ASSERT_TRUE(run("take_theirs"));
    EXPECT_EQ(merged(), right_text);
}

TEST_F(merge_tool, the_nearest_hunk_wins_and_the_earlier_on_a_tie) {
    // Conflicts at lines 1 and 7: position 8 is five characters from the end of the first and from
    // the start of the second.
    make("a\nb\nc\nd\ne\nf\ng\nh\ni\n", "a\nB1\nc\nd\ne\nf\ng\nH1\ni\n", "a\nB2\nc\nd\ne\nf\ng\nH2\ni\n");
    ASSERT_EQ(merged(), "a\n\nc\nd\ne\nf\ng\n\ni\n");
    caret_at(8);
    ASSERT_TRUE(run("use_left_hunk"));
    EXPECT_EQ(merged(), "a\nB1\nc\nd\ne\nf\ng\n\ni\n");
    // The caret goes to the start of the second conflict, 15 now that the first holds "B1\n"
    // instead of an empty line. At distance zero that hunk wins although the first is already
    // resolved.
    caret_at(int64_t(std::string("a\nB1\nc\nd\ne\nf\ng\n").size()));
    ASSERT_TRUE(run("use_right_hunk"));
    EXPECT_EQ(merged(), "a\nB1\nc\nd\ne\nf\ng\nH2\ni\n");
    // A selection is not a caret: nothing happens.
    container().pane_view(merge_pane::merged).selection()->regions() =
        region_set_from_region(text_region{0, 2, -1.0});
    run("use_left_hunk");
    EXPECT_EQ(merged(), "a\nB1\nc\nd\ne\nf\ng\nH2\ni\n");
}

TEST_F(merge_tool, next_and_previous_conflict_at_the_ends_and_from_the_base) {
    make(base_text, left_text, right_text);
    // The second conflict starts at 13: two characters for the first line, one for the empty line
    // and ten for the five lines between.
    const int64_t first = 2, second = int64_t(std::string("a\n\nc\nd\ne\nf\ng\n").size());
    caret_at(first);
    run("next_conflict");
    EXPECT_EQ(caret(), second) << "from a conflict's start to the next";
    run("next_conflict");
    EXPECT_EQ(caret(), second) << "past the last stays on the last";
    run("prev_conflict");
    EXPECT_EQ(caret(), first);
    // Position 0 lies before both conflicts, so there is no previous one to go to.
    caret_at(0);
    run("prev_conflict");
    EXPECT_EQ(caret(), first) << "before the first goes to the first";

    run("show_base");
    EXPECT_FALSE(container().shows_merged());
    // Bit 8 is set on the button of the pane that shows, and below it has to move from one button
    // to the other.
    EXPECT_TRUE(container().base_button().attributes() & 8);
    // Run twice to prove that the command selects the base and does not toggle it.
    run("show_base");
    EXPECT_FALSE(container().shows_merged()) << "show_base while the base shows does nothing";
    run("next_conflict");
    EXPECT_TRUE(container().shows_merged()) << "navigating switches back to the merged pane";
    EXPECT_TRUE(container().merged_button().attributes() & 8);
    EXPECT_FALSE(container().base_button().attributes() & 8);
}

// Only the left side changed, so the merge takes "B" by itself and nothing is dirty. Save must
// write all the same, as the file does not hold the merged text yet.
TEST_F(merge_tool, a_merge_without_conflicts_saves_without_asking) {
    test_support::temp_dir folder;
    const std::string out = folder.path() + "/out.txt";
    make("a\nb\n", "a\nB\n", "a\nb\n", out);
    EXPECT_EQ(status(), (merge_status{false, 0, 0}));
    // With no conflict to go to, navigating must leave the text and the later save untouched.
    run("next_conflict");
    run("save");
    EXPECT_TRUE(px_headless_dialogs_shown().empty());
    EXPECT_EQ(read_all(out), "a\nB\n");
    // Staging is reported before saving, and the comparison fixes that order.
    EXPECT_EQ(events, (std::vector<std::string>{"staged", "saved"}));
}

// A conflict counts as untouched while its placeholder stands. The first one is written out as a
// marker block with both sides and the base; the second holds typed text and is written like any
// other line.
TEST_F(merge_tool, continue_writes_untouched_conflicts_with_markers_and_keeps_typed_text) {
    test_support::temp_dir folder;
    const std::string out = folder.path() + "/out.txt";
    make(base_text, left_text, right_text, out);
    // The second conflict is edited by hand: its text stands as typed.
    int64_t b = 0, e = 0;
    ASSERT_TRUE(container().hunk_region(1, b, e));
    // The begin and end calls frame the insertion as one edit. The text goes in front of the
    // placeholder's line end, so the hunk becomes "mine\n".
    merged_buffer().begin_edit("insert");
    merged_buffer().insertCharacters(b, u32_range(std::u32string(U"mine")), true, false);
    merged_buffer().end_edit();
    px_headless_queue_dialog_answer({0, {}, nullptr});
    // This variant of the save reports "saved" alone, without "staged".
    run("save_without_staging");
    ASSERT_EQ(px_headless_dialogs_shown().size(), 1u);
    EXPECT_EQ(px_headless_dialogs_shown()[0].buttons[0], "Continue");
    EXPECT_EQ(read_all(out), "a\n<<<<<<< ours\nB-left\n||||||| base\nb\n=======\nB-right\n>>>>>>> theirs\n"
                             "c\nd\ne\nf\ng\nmine\ni\nj\nk\nl\nM\n");
    EXPECT_EQ(merged(), "a\n\nc\nd\ne\nf\ng\nmine\ni\nj\nk\nl\nM\n") << "the markers go to the file only";
    EXPECT_EQ(events, (std::vector<std::string>{"saved"}));
    // The unsaved flag follows the file, not the conflicts: it clears here although the first
    // conflict is still unresolved in the pane.
    EXPECT_FALSE(status().dirty);
}

TEST_F(merge_tool, a_save_into_a_missing_folder_names_the_folder_and_calls_nothing) {
    test_support::temp_dir folder;
    const std::string missing = folder.path() + "/missing";
    make(base_text, left_text, right_text, missing + "/out.txt");
    // Resolving everything first keeps the question about conflicts away, so the one box shown can
    // only be the error.
    run("take_theirs");
    run("save");
    ASSERT_EQ(px_headless_dialogs_shown().size(), 1u);
    // Searching backwards from position 0 matches only at the start, which makes this a prefix
    // test. The system's reason after the colon is left open.
    EXPECT_EQ(px_headless_dialogs_shown()[0].text.rfind("Unable to save " + missing + ": ", 0), 0u)
        << px_headless_dialogs_shown()[0].text;
    EXPECT_TRUE(events.empty());
    // The text must stay marked as unsaved after a failure, or Cancel would no longer ask before
    // dropping it.
    EXPECT_TRUE(status().dirty);
}

TEST_F(merge_tool, a_failed_save_names_the_folder_calls_nothing_and_stays_dirty) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    test_support::temp_dir folder;
    const std::string locked = folder.path() + "/locked";
    // The folder exists but takes no new files, so the save fails at writing and not at finding
    // the folder as in the test above.
    ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
    make(base_text, left_text, right_text, locked + "/out.txt");
    run("take_theirs");
    run("save");
    ASSERT_EQ(px_headless_dialogs_shown().size(), 1u);
    EXPECT_EQ(px_headless_dialogs_shown()[0].text.rfind("Unable to save " + locked + ": ", 0), 0u)
        << px_headless_dialogs_shown()[0].text;
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(status().dirty);
    // Write permission is restored so that the temporary folder can be cleaned out even if
    // something was left inside.
    chmod(locked.c_str(), 0755);
}

// Replacing a file by renaming another over it needs write permission on the folder only, so the
// file's own mode would not stop an atomic write. The old contents and the mode are both checked
// for that reason.
TEST_F(merge_tool, a_read_only_file_is_not_overwritten_and_the_error_says_so) {
    test_support::temp_dir folder;
    const std::string out = folder.path() + "/out.txt";
    { std::ofstream(out) << "old\n"; }
    // The mode changes only after the old text is written, since a read-only file could not be
    // filled by an ordinary user.
    chmod(out.c_str(), 0444);
    make(base_text, left_text, right_text, out);
    run("take_ours");
    run("save");
    ASSERT_EQ(px_headless_dialogs_shown().size(), 1u);
    EXPECT_EQ(px_headless_dialogs_shown()[0].text.rfind("Unable to save " + folder.path() + ": ", 0), 0u);
    EXPECT_EQ(read_all(out), "old\n");
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u) << "still read-only";
    EXPECT_TRUE(events.empty());
}

TEST_F(merge_tool, without_a_path_the_save_dialog_chooses_and_a_cancel_writes_nothing) {
    test_support::temp_dir folder;
    make(base_text, left_text, right_text);
    // With the conflicts resolved, the queued answers go to the file dialog and not to the
    // question about unresolved conflicts.
    run("take_ours");
    // Button -1 stands for a dismissed dialog. The second save must ask again, so a cancel may not
    // leave a path behind.
    px_headless_queue_dialog_answer({-1, {}, nullptr});
    run("save");
    EXPECT_TRUE(events.empty());
    px_headless_dialog_answer chosen;
    chosen.button = 0;
    chosen.paths = std::vector<std::string>{folder.path() + "/chosen.txt"};
    px_headless_queue_dialog_answer(chosen);
    run("save");
    EXPECT_EQ(read_all(folder.path() + "/chosen.txt"), left_text);
    EXPECT_EQ(events, (std::vector<std::string>{"staged", "saved"}));
}

// The attributes convert line ends only when the texts hold no CR: "a\nB\n" with text set and
// eol=crlf is written as "a\r\nB\r\n", but "a\r\nB\n" keeps its mixed ends. With text unset,
// eol=crlf has no effect.
TEST_F(merge_tool, the_merged_line_ending_follows_the_texts_and_the_attributes) {
    using ostrel::eol_style;
    using ostrel::newline_normalisation;
    const struct {
        const char* name;
        std::string base, left, right;
        newline_normalisation normalisation;
        eol_style eol;
        std::string written;
    } cases[] = {
        {"all CR LF", "a\r\nb\r\n", "a\r\nB\r\n", "a\r\nb\r\n", newline_normalisation::none,
         eol_style::native, "a\r\nB\r\n"},
        {"LF, text with eol=crlf", "a\nb\n", "a\nB\n", "a\nb\n", newline_normalisation::text_set,
         eol_style::crlf, "a\r\nB\r\n"},
        {"LF, text=auto with eol=lf", "a\nb\n", "a\nB\n", "a\nb\n", newline_normalisation::text_auto,
         eol_style::lf, "a\nB\n"},
        {"LF, native is LF here", "a\nb\n", "a\nB\n", "a\nb\n", newline_normalisation::text_set,
         eol_style::native, "a\nB\n"},
        {"a CR in one text keeps the texts' ends", "a\nb\n", "a\r\nB\n", "a\nb\n",
         newline_normalisation::text_set, eol_style::crlf, "a\r\nB\n"},
        {"-text", "a\nb\n", "a\nB\n", "a\nb\n", newline_normalisation::text_unset, eol_style::crlf, "a\nB\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::temp_dir folder;
        const std::string out = folder.path() + "/out.txt";
        // From the second case on the window still holds the previous tool, which must be detached
        // before make() replaces it.
        window.set_root_control(nullptr);
        make(c.base, c.left, c.right, out, uint8_t(c.normalisation), uint8_t(c.eol));
        run("save");
        EXPECT_EQ(read_all(out), c.written);
    }
}

TEST_F(merge_tool, a_new_line_in_a_hunk_moves_the_later_boundaries_in_every_pane) {
    make(base_text, left_text, right_text);
    merge_container_control& c = container();
    const scroll_mapping before = c.mapping();
    // Three hunks and the four stretches before, between and after them make seven segments. Count
    // 3 of a segment is its number of lines in the merged text.
    ASSERT_EQ(before.size(), 7u);
    int64_t b = 0, e = 0;
    ASSERT_TRUE(c.hunk_region(0, b, e));
    merged_buffer().begin_edit("insert");
    // One line break is typed at the very start of the hunk, so the edit sits on a boundary and
    // its line could belong to either neighbour.
    merged_buffer().insertCharacters(b, u32_range(std::u32string(U"x\ny")), true, false);
    merged_buffer().end_edit();
    ASSERT_TRUE(c.hunk_region(0, b, e));
    const scroll_mapping after = c.mapping();
    EXPECT_EQ(after[0].counts[3], before[0].counts[3] + 1)
        << "the stretch before the hunk took the typed line";
    // Segments store line counts, not positions. One larger count at the front therefore shifts
    // all later boundaries, and those later counts must stay as they were.
    for (size_t k = 1; k < after.size(); ++k)
        EXPECT_EQ(after[k].counts[3], before[k].counts[3]) << k;
    for (merge_pane pane : every_merge_pane) {
        // Each pane scrolls by its own list of chunks, so a change in the merged text has to reach
        // the handlers of the other panes too.
        const std::vector<fluid_chunk>& chunks = c.pane_handler(pane).chunks();
        ASSERT_EQ(chunks.size(), after.size());
        EXPECT_EQ(chunks[0].lines[3], uint64_t(after[0].counts[3])) << "pane " << pane_column(pane);
    }
    // Text after the last hunk leaves the last segment alone.
    merged_buffer().begin_edit("insert");
    merged_buffer().insertCharacters(merged_buffer().size(), u32_range(std::u32string(U"z\n")), true, false);
    merged_buffer().end_edit();
    EXPECT_EQ(c.mapping().back().counts[3], before.back().counts[3]);
}

TEST_F(merge_tool, the_panes_draw_their_hunk_edges_and_the_side_buttons_sit_on_their_hunks) {
    make(base_text, left_text, right_text);
    merge_container_control& c = container();
    for (merge_pane pane : {merge_pane::left, merge_pane::merged, merge_pane::right}) {
        SCOPED_TRACE(pane_column(pane));
        test_support::recording_render_context context;
        merge_pane_text_control& text = c.pane_text_control(pane);
        // Drawing is what fills the border segments, so it has to come before they are read.
        text.draw(context, text.local_rect());
        EXPECT_EQ(context.calls_of("draw_bezier").size(), 6u) << "top and bottom of three hunks";
        ASSERT_EQ(text.border_segments().size(), 6u);
        for (const merge_border_segment& s : text.border_segments()) {
            // A pane's edges run level and end exactly at its right side, where the neighbouring
            // drawing can take them up.
            EXPECT_EQ(s.end.x, text.width());
            EXPECT_EQ(s.start.y, s.end.y);
        }
    }
    // The left pane joins itself: straight lines.
    test_support::recording_render_context context;
    c.pane_text_control(merge_pane::left).draw(context, c.pane_text_control(merge_pane::left).local_rect());
    const std::vector<merge_border_segment>& left = c.pane_text_control(merge_pane::left).border_segments();
    EXPECT_LT(left[0].start.y, left[1].start.y) << "a hunk's top above its bottom";

    // Only the left and right panes are side controls, so this cast would be wrong for the merged
    // pane.
    auto& side = static_cast<merge_side_text_control&>(c.pane_text_control(merge_pane::right));
    ASSERT_EQ(side.hunk_buttons().size(), 3u);
    EXPECT_EQ(side.hunk_buttons()[0].button->tool_tip, "Use this hunk");
    const rect first = side.hunk_buttons()[0].button->bounds();
    EXPECT_GE(first.y0, 0);
    EXPECT_LT(first.y0, side.view().text_to_layout(side.hunk_buttons()[0].end).y + side.view().line_height());
    // A click has the same effect as using the right side on hunk 0: the empty line becomes
    // "B-right\n", and the second conflict stays open.
    side.hunk_buttons()[0].button->click();
    EXPECT_EQ(merged(), "a\nB-right\nc\nd\ne\nf\ng\n\ni\nj\nk\nl\nM\n");

    // A resolved conflict loses its band.
    EXPECT_EQ(c.merged_text_control().bands().size(), 1u);
}

// The button sits halfway down a hunk of three lines; its tip opens under the last of them instead
// of over the text the button offers.
TEST_F(merge_tool, the_use_hunk_tip_opens_under_the_hunk_it_offers) {
    // All three middle lines differ on both sides, which makes one conflict and hence one button
    // in each side pane.
    make("a\nb\nc\nd\ne\n", "a\nL1\nL2\nL3\ne\n", "a\nR1\nR2\nR3\ne\n");
    for (merge_pane pane : {merge_pane::left, merge_pane::right}) {
        SCOPED_TRACE(pane_column(pane));
        auto& side = static_cast<merge_side_text_control&>(container().pane_text_control(pane));
        ASSERT_EQ(side.hunk_buttons().size(), 1u);
        const merge_side_text_control::hunk_button& button = side.hunk_buttons()[0];
        // The hunk's end is the start of the line after it, so its y is the bottom edge of the
        // hunk's last line.
        const double hunk_bottom = side.view().text_to_layout(button.end).y;
        ASSERT_LT(button.button->bounds().y1, hunk_bottom) << "the button lies within the hunk";
        control_message tip;
        // The message starts with the button's own bounds as its anchor. The handler may only
        // stretch the bottom down to the hunk's end; the left edge stays, so the tip still lines
        // up with the button.
        tip.anchor = button.button->bounds();
        ASSERT_TRUE(button.button->dispatch_message(message_kind::create_tool_tip, tip));
        EXPECT_TRUE(tip.created_tool_tip);
        EXPECT_DOUBLE_EQ(tip.anchor.y1, hunk_bottom);
        EXPECT_DOUBLE_EQ(tip.anchor.x0, button.button->bounds().x0);
    }
}

// The merged pane measures only the bands it draws: the ones that reach into the clip, found by
// halving, and each at the height of its conflict's text.
TEST_F(merge_tool, the_merged_pane_draws_the_bands_that_reach_into_the_clip) {
    std::string base, left, right;
    for (int i = 0; i < 60; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        base += line;
        left += i % 6 == 3 ? "left " + line : line;
        right += i % 6 == 3 ? "right " + line : line;
    }
    merge_container_control& c = make(base, left, right);
    merge_result_text_control& text = c.merged_text_control();
    const std::vector<std::pair<double, double>> bands = text.bands();
    ASSERT_EQ(bands.size(), 10u);
    // Band and hunk indices agree only because every hunk in this text is a conflict; a one-sided
    // change would have a hunk but no band.
    for (size_t i = 0; i < bands.size(); ++i) {
        int64_t begin = 0, end = 0;
        ASSERT_TRUE(c.hunk_region(i, begin, end));
        EXPECT_EQ(bands[i].first, text.view().text_to_layout(begin).y);
        EXPECT_EQ(bands[i].second, text.view().text_to_layout(end).y);
    }
    // Draws just the given strip and counts the rectangles in colour 30, the ones that stand for
    // bands.
    const auto drawn_bands = [&](double top, double bottom) {
        test_support::recording_render_context context;
        text.draw(context, rect{0, top, text.width(), bottom});
        size_t n = 0;
        for (const test_support::recorded_call& call : context.calls_of("draw_rect"))
            n += call.arguments.find(" color=30") != std::string::npos;
        return n;
    };
    // The plain count over all the bands, as a check on the halving search. A band that merely
    // touches the clip's edge counts as reaching into it.
    const auto reaching = [&](double top, double bottom) {
        return size_t(std::count_if(bands.begin(), bands.end(),
                                    [&](const auto& b) { return b.second >= top && b.first <= bottom; }));
    };
    const double h = text.view().line_height();
    struct row {
        double top, bottom;
    };
    // The offsets of one unit keep the clips off the exact band edges, so rounding cannot decide a
    // case.
    const row clips[] = {
        {0, bands.back().second + h},                            // all of them
        {bands[3].first + 1, bands[5].first + 1},                // from inside the fourth to the sixth's top
        {bands[2].second + 1, bands[3].first - 1},               // between two bands
        {bands.back().second + h, bands.back().second + 10 * h}, // below the last
        {0, bands[0].first - 1},                                 // above the first
    };
    for (const row& r : clips) {
        SCOPED_TRACE("clip " + std::to_string(r.top) + " to " + std::to_string(r.bottom));
        EXPECT_EQ(drawn_bands(r.top, r.bottom), reaching(r.top, r.bottom));
    }
    // These two fix the reference count itself, so that the comparison above cannot pass with both
    // sides at zero. The second clip reaches the bands with indices 3, 4 and 5.
    EXPECT_EQ(reaching(clips[0].top, clips[0].bottom), 10u);
    EXPECT_EQ(reaching(clips[1].top, clips[1].bottom), 3u);
}

// The path is only compared; nothing is saved in this test.
TEST_F(merge_tool, the_builder_keeps_the_tool_only_for_the_same_merge_and_path) {
    make(base_text, left_text, right_text, "/x/a.txt");
    merge_tool_arguments same = container().arguments();
    EXPECT_TRUE(merge_container_builder(same).can_update(tool.get()));
    merge_tool_arguments other_path = same;
    other_path.save_path = "/x/b.txt";
    EXPECT_FALSE(merge_container_builder(other_path).can_update(tool.get()));
    merge_tool_arguments other_merge = same;
    // The copy has equal contents but is another object, and that alone is enough to refuse: the
    // merge is compared by identity.
    other_merge.merge = std::make_shared<lexed_merge>(*same.merge);
    EXPECT_FALSE(merge_container_builder(other_merge).can_update(tool.get()));
    merge_tool_arguments loading = same;
    loading.merge = nullptr;
    // Without a merge the factory returns a different kind of builder, which the failed cast
    // shows.
    EXPECT_EQ(dynamic_cast<merge_container_builder*>(make_merge_container_builder(loading).get()), nullptr)
        << "the loading indicator";
}

} // namespace
} // namespace resources_test
