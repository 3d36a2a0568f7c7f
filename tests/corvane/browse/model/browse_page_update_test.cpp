// The browse page's update: the kinds it handles itself, the after-step for every kind, and the
// table of contents following the selection.
#include "corvane/browse/effects/app_effect.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/browse/support/message_samples.h"
#include "corvane/browse/support/page_fixture.h"
#include "corvane/client/messages/repo_client_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using browse_test::id_of;

// A plain struct and not a GoogleTest fixture, so a test can build several, as the loop over every
// message kind does. Changes, effects and posted messages pile up across updates, so a test that
// looks at one step has to clear them first.
struct update_fixture : browse_test::page_fixture {
    repo_client_context context;
    browse_page_changes changes;
    std::vector<app_effect> effects;
    // Every rebuild counts a revision of its diff.
    uint64_t rebuilds() const {
        uint64_t total = 0;
        for (const loaded_file_diff& diff : page.file_diffs)
            total += diff.revision;
        return total;
    }

    // Posted messages are recorded and not fed back into the page, so a test sees the result of
    // one message and not of those that it asks for. Without effects the page receives a null
    // list.
    void update(browse_page_message&& message, bool with_effects = true) {
        page.update(
            &changes, with_effects ? &effects : nullptr,
            [this](browse_page_message&& m) { posted.push_back(std::move(m)); }, std::move(message));
    }

    // Adding another diff may move the stored ones, so take a lasting reference after the last
    // add. Paths are numbered from the size before the add: file0, file1 and so on.
    loaded_file_diff& add_file_diff(loaded_file_diff::load_state state, bool ignore_whitespace) {
        loaded_file_diff diff;
        diff.key.new_path = "file" + std::to_string(page.file_diffs.size());
        diff.state = state;
        diff.ignore_whitespace = ignore_whitespace;
        page.file_diffs.push_back(std::move(diff));
        return page.file_diffs.back();
    }
};

// Each of the three messages gives exactly one effect, and the list is cleared in between so that
// index 0 is the newest. Changes and posted messages are not cleared, so the checks at the end
// cover all three updates.
TEST(browse_page_update_test, error_highlight_and_dialog_append_just_their_effects) {
    update_fixture f;
    f.update(browse_messages::show_error{"fatal: not a git repository"});
    ASSERT_EQ(f.effects.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<dialog_effect>(f.effects[0].payload));
    const auto& error = std::get<dialog_effect>(f.effects[0].payload);
    ASSERT_EQ(error.kind(), dialog_effect_kind::error);
    EXPECT_EQ(std::get<dialog_error>(error.payload).text, "fatal: not a git repository");

    f.effects.clear();
    f.update(browse_messages::focus_highlight{});
    ASSERT_EQ(f.effects.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<control_effect>(f.effects[0].payload));
    EXPECT_EQ(std::get<control_effect>(f.effects[0].payload).kind, control_effect_kind::show_focus_highlight);

    f.effects.clear();
    // The callback holds this vector by reference, so it has to outlive every copy of the
    // question.
    std::vector<bool> answers;
    dialog_question question{"Stash the changes?", "Checkout", "Stash", "Discard",
                             [&answers](bool yes) { answers.push_back(yes); }};
    f.update(browse_messages::show_dialog{dialog_effect{question}});
    ASSERT_EQ(f.effects.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<dialog_effect>(f.effects[0].payload));
    const auto& shown = std::get<dialog_question>(std::get<dialog_effect>(f.effects[0].payload).payload);
    EXPECT_EQ(shown.message, "Stash the changes?");
    EXPECT_EQ(shown.no_caption, "Discard");
    // Calling the callback found in the effect shows that it came through the page still bound to
    // the test's vector.
    shown.on_answer(false);
    EXPECT_EQ(answers, std::vector<bool>{false});

    EXPECT_TRUE(f.changes.empty());
    EXPECT_TRUE(f.posted.empty());
}

// These three kinds append an effect when there is a list. Here the page gets a null pointer
// instead, so it has to check the pointer before it appends.
TEST(browse_page_update_test, without_an_effect_list_nothing_is_emitted) {
    update_fixture f;
    f.update(browse_messages::show_error{"lost"}, false);
    f.update(browse_messages::focus_highlight{}, false);
    f.update(browse_messages::show_dialog{dialog_effect{dialog_error{"lost"}}}, false);
    EXPECT_TRUE(f.effects.empty());
}

// What the sample of each kind hands on; every other kind only changes the page.
size_t emitted_effects(size_t kind) {
    // The counts hold for the sample messages on a fresh update_fixture, not for the kinds in
    // general: set_commit_message counts because its sample asks for focus.
    switch (kind) {
    case browse_page_kind<browse_messages::show_error>:
    case browse_page_kind<browse_messages::focus_highlight>:
    case browse_page_kind<browse_messages::show_dialog>:
    case browse_page_kind<browse_messages::confirm_git_command>:
    case browse_page_kind<browse_messages::cancel_git_command>:
    case browse_page_kind<browse_messages::rescan>:
    case browse_page_kind<browse_messages::run_git_command>:
    case browse_page_kind<browse_messages::open_submodule>:
    case browse_page_kind<browse_messages::set_commit_message>: // with focus
    case browse_page_kind<browse_messages::cancel_edit_commit_message>:
    case browse_page_kind<browse_messages::show_commit_message_history>:
    case browse_page_kind<browse_messages::edit_git_user>:
    case browse_page_kind<browse_messages::show_history>: // focus
    case browse_page_kind<browse_messages::show_table_of_contents>:
    case browse_page_kind<browse_messages::show_locations>:
    case browse_page_kind<browse_messages::navigate_to_head>:
    case browse_page_kind<browse_messages::navigate_to_commit_text>: // no such commit
        return 1;
    case browse_page_kind<browse_messages::navigate_to_commit_dialog>: // two focus steps and the highlight
        return 3;
    case browse_page_kind<browse_messages::set_gitflow_config>: // a first set-up without branches: nine keys,
                                                                // master, its commit, develop
        return 12;
    // A kind that is not listed is expected to emit nothing, so a new kind that does emit fails
    // the test below until it gets a case here.
    default:
        return 0;
    }
}

// Counts the messages that the page posts for later handling, apart from the effects. They too
// depend on the samples and on the state of a fresh page, such as having no user yet.
size_t posted_messages(size_t kind) {
    switch (kind) {
    case browse_page_kind<browse_messages::toggle_refs_filter>: // asks for the filter's focus
    case browse_page_kind<browse_messages::toggle_files_filter>:
    case browse_page_kind<browse_messages::command_started>: // selects its history row
    case browse_page_kind<browse_messages::commit>:          // the page knows no user yet
    case browse_page_kind<browse_messages::squash_with_parent>:
    case browse_page_kind<browse_messages::edit_gitflow_config>:
    case browse_page_kind<browse_messages::hide_overlay>: // the command history's first row
        return 1;
    case browse_page_kind<browse_messages::set_git_user>: // name and e-mail, both new
        return 2;
    default:
        return 0;
    }
}

TEST(browse_page_update_test, every_kind_runs_the_after_step_and_only_the_effect_kinds_emit) {
    // The loop variable is a non-const reference because the message is moved out of it. The kind
    // is stored beside the message, so it can still be read after the move.
    for (message_samples::kind_case& row : message_samples::every_kind()) {
        SCOPED_TRACE(row.name);
        update_fixture f;
        // The diff is loaded with the flag off and the page's flag is then turned on. This
        // mismatch is what the after-step has to repair, so one rebuild shows that the step ran
        // for this kind.
        f.add_file_diff(loaded_file_diff::load_state::loaded, false);
        f.page.ignore_diff_white_space = true;
        f.update(std::move(row.message));
        // A delivery replaces the diff; a view change for a diff that is not loaded skips the step.
        const bool replaced_or_skipped = row.kind == browse_page_kind<browse_messages::deliver_file_diffs> ||
                                         row.kind == browse_page_kind<browse_messages::toggle_full_context> ||
                                         row.kind == browse_page_kind<browse_messages::expand_hunk_context>;
        EXPECT_EQ(f.rebuilds(), replaced_or_skipped ? 0u : 1u);
        EXPECT_EQ(f.effects.size(), emitted_effects(row.kind));
        EXPECT_EQ(f.posted.size(), posted_messages(row.kind));
    }
}

// The after-step rebuilds a diff when it is loaded and its flag differs from the page's. The four
// diffs cover both flags of a loaded diff and the two states that are left alone.
TEST(browse_page_update_test, a_differing_whitespace_flag_rebuilds_each_loaded_diff_once) {
    update_fixture f;
    f.add_file_diff(loaded_file_diff::load_state::loaded, false);
    f.add_file_diff(loaded_file_diff::load_state::loaded, true);
    f.add_file_diff(loaded_file_diff::load_state::waiting, false);
    f.add_file_diff(loaded_file_diff::load_state::failed, false);
    // The reference is taken after the last diff was added, since an add could move the element it
    // refers to.
    const loaded_file_diff& stale = f.page.file_diffs[0];
    f.page.ignore_diff_white_space = true;

    f.update(browse_messages::focus_highlight{});
    // The first, third and fourth diffs all differ from the page's flag now, but just the first is
    // loaded. The second already has the flag set.
    EXPECT_EQ(f.rebuilds(), 1u);
    EXPECT_TRUE(stale.ignore_whitespace);
    EXPECT_EQ(stale.revision, 1u);

    f.update(browse_messages::rescan{});
    f.update(browse_messages::toggle_console{});
    EXPECT_EQ(f.rebuilds(), 1u) << "the same setting again rebuilds nothing";
    EXPECT_EQ(stale.revision, 1u);

    f.page.ignore_diff_white_space = false;
    f.update(browse_messages::show_history{});
    // The first diff took over the flag in its rebuild and the second began with it, so turning
    // the flag off makes both differ: 1 + 2 = 3.
    EXPECT_EQ(f.rebuilds(), 3u) << "both loaded diffs now differ";
    EXPECT_FALSE(f.page.file_diffs[2].ignore_whitespace) << "a waiting diff is left alone";
    EXPECT_EQ(f.page.file_diffs[3].revision, 0u) << "a failed diff is left alone";
}

TEST(browse_page_update_test,
     the_table_of_contents_follows_the_selection_and_an_unchanged_one_emits_no_steps) {
    update_fixture f;
    f.make_history(3);
    f.page.head = f.row_id(0);
    f.select_rows(0, 1);
    f.deliver_tree_diff({browse_test::changed_file("a.txt"), browse_test::changed_file("src/b.cpp")});

    // Toggling the side bar doesn't touch the selection. It is sent for its after-step, which
    // compares the contents with the selected commit's files and records the steps between them.
    f.update(browse_messages::toggle_side_bar{});
    const std::vector<list_change>& section = f.changes.contents_section(5);
    ASSERT_FALSE(section.empty());
    uint64_t inserted = 0;
    for (const list_change& step : section) {
        inserted += step.inserted;
        EXPECT_EQ(step.kind, row_animation::animated) << "rows animate once HEAD is known";
    }
    // The inserted rows are summed because the two files may arrive in one step or in several. The
    // total has to be 2 either way.
    EXPECT_EQ(inserted, 2u);

    // The first fill has to be dropped here, or its steps would hide whether the next four
    // messages add any of their own.
    f.changes.clear();
    f.update(browse_messages::toggle_side_bar{});
    f.update(browse_messages::rescan{});
    f.update(browse_messages::set_ignore_whitespace{false});
    f.update(browse_messages::focus_highlight{});
    EXPECT_TRUE(f.changes.empty()) << "the same selection gives the same lists";

    // The selection moves before the delivery, so that the new file list belongs to row 1's
    // comparison.
    f.select_rows(1, 2);
    f.deliver_tree_diff({browse_test::changed_file("c.txt")});
    f.update(browse_messages::toggle_side_bar{});
    EXPECT_FALSE(f.changes.contents_section(5).empty()) << "another commit's files replace the list";
}

// The same steps as in the test above, except that page.head is left unset. The rows still appear,
// but with no animation.
TEST(browse_page_update_test, without_head_the_first_lists_appear_unanimated) {
    update_fixture f;
    f.make_history(2);
    f.select_rows(0, 1);
    f.deliver_tree_diff({browse_test::changed_file("a.txt")});
    f.update(browse_messages::rescan{});
    const std::vector<list_change>& section = f.changes.contents_section(5);
    ASSERT_FALSE(section.empty());
    for (const list_change& step : section)
        EXPECT_EQ(step.kind, row_animation::none);
}

// The settings arrive as one object whose keys set fields of the page, with the text 24h turned
// into a clock_format value.
TEST(browse_page_update, posted_settings_reach_the_page_and_a_non_object_changes_nothing) {
    update_fixture f;
    value::object values;
    values["display_author_date"] = value(true);
    values["time_format"] = value(std::string("24h"));
    f.update(browse_messages::load_settings{value(std::move(values))});
    EXPECT_TRUE(f.page.settings_loaded);
    EXPECT_TRUE(f.page.display_author_date);
    EXPECT_EQ(f.page.time_format, clock_format::twenty_four_hour);

    // A second page is needed because settings_loaded is already true on the first one and could
    // not show that the string was turned down.
    update_fixture g;
    g.update(browse_messages::load_settings{value(std::string("not settings"))});
    EXPECT_FALSE(g.page.settings_loaded);
}

} // namespace
