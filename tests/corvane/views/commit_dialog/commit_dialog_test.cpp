// The commit dialog's states and buttons from repositories git left in each unfinished operation,
// the labels of earlier messages, and what its line callbacks post.
#include <gtest/gtest.h>

#include "corvane/client/support/git_service_rig.h"
#include "corvane/views/commit_dialog/commit_dialog.h"
#include "support/run_command.h"

#include <functional>
#include <string>
#include <vector>

namespace commit_dialog_state_test {
namespace {

using test_support::git_repository;

// post() captures this, so the recorder must stay in place and outlive every callback or button
// made from it.
struct recorder {
    std::vector<browse_page_message> messages;
    browse_page_post post() {
        return [this](browse_page_message&& m) { messages.push_back(std::move(m)); };
    }
};

// Two branches that change the same line of c.txt: "main" (checked out) and "side".
void diverged(const git_repository& r) {
    r.write("c.txt", "base\n");
    r.write("other.txt", "o\n");
    r.commit_all("base");
    r.git({"checkout", "-q", "-b", "side"});
    r.write("c.txt", "side\n");
    r.commit_all("side");
    // "checkout -" goes back to the branch left before, so the setup does not depend on the name
    // git gives the first branch.
    r.git({"checkout", "-q", "-"});
    r.write("c.txt", "main\n");
    r.commit_all("main");
}

// Runs git directly because the setup needs it to stop with a non-zero exit, as a conflicting
// merge does. A mismatch is recorded with git's error text, but the setup carries on.
void fails(const git_repository& r, const std::vector<std::string>& arguments,
           const std::vector<std::string>& environment = {}) {
    std::vector<std::string> argv{"git"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env = test_support::git_environment();
    env.insert(env.end(), environment.begin(), environment.end());
    const auto out = test_support::run_command(argv, r.path(), "", env);
    EXPECT_NE(out.exit_code, 0) << out.err;
}

// The counterpart of fails() for commands that need extra environment variables, here the scripted
// sequence editor of an interactive rebase.
void succeeds(const git_repository& r, const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment) {
    std::vector<std::string> argv{"git"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env = test_support::git_environment();
    env.insert(env.end(), environment.begin(), environment.end());
    const auto out = test_support::run_command(argv, r.path(), "", env);
    EXPECT_EQ(out.exit_code, 0) << out.err;
}

// Three commits on top of base, so an interactive rebase has steps left after a stop.
void three_commits(const git_repository& r) {
    r.write("a.txt", "0\n");
    r.commit_all("base");
    // Each commit rewrites the same line, and "rebase -i HEAD~2" then lists c2 and c3, so a stop
    // at c2 leaves c3 to do.
    for (int i = 1; i <= 3; ++i) {
        r.write("a.txt", std::to_string(i) + "\n");
        r.commit_all("c" + std::to_string(i));
    }
}

// One repository state and the dialog it must lead to. The captions are compared as whole strings,
// so an empty one means that the dialog offers no such caption.
struct state_case {
    const char* name;
    std::function<void(const git_repository&)> setup;
    char state;
    const char* abort;
    const char* next;   // "" for none
    const char* commit; // "" for none
    bool split;
    bool message_box;
    // The kind the continue button posts; -1 inert.
    int32_t continue_posts;
    // Compared only when the button posts a run_git_command. Rows that post a commit or have an
    // inert button leave the default, which no check reads.
    git_command_kind continue_command = git_command_kind::stage_files;
};

TEST(commit_dialog_states, from_the_states_git_leaves) {
    const std::string editor = "GIT_SEQUENCE_EDITOR=sed -i -e '1s/^pick/edit/'";
    // Adds a "break" line after the first pick, so the rebase stops between c2 and c3 without a
    // commit being marked for editing. The dialog must look the same as for the edit stop.
    const std::string breaker = "GIT_SEQUENCE_EDITOR=sed -i -e '1a break'";
    const state_case cases[] = {
        {"merge with conflicts",
         [](const git_repository& r) {
             diverged(r);
             // Both branches changed the line in c.txt, so the merge leaves it unmerged. The
             // continue caption then tells the user to stage, and the button does nothing.
             fails(r, {"merge", "side"});
         },
         'D', "Abort merge", "Stage all unmerged files to continue", "", false, true, -1},
        {"merge without conflicts, 2 staged",
         [](const git_repository& r) {
             r.write("x.txt", "x\n");
             r.commit_all("base");
             r.git({"checkout", "-q", "-b", "side"});
             r.write("y.txt", "y\n");
             r.write("z.txt", "z\n");
             r.commit_all("side");
             r.git({"checkout", "-q", "-"});
             r.write("w.txt", "w\n");
             r.commit_all("main");
             // --no-commit stops a clean merge before its commit. Only y.txt and z.txt are staged
             // against HEAD, since w.txt is already committed there, hence "2 files" in the
             // caption.
             r.git({"merge", "-q", "--no-commit", "--no-ff", "side"});
         },
         'G', "Abort merge", "", "Commit merge with 2 files changed", true, true, -1},
        {"merge with the conflict staged and nothing left",
         [](const git_repository& r) {
             diverged(r);
             fails(r, {"merge", "side"});
             // Resolving to HEAD's own content leaves nothing staged, yet the merge is still in
             // progress. The dialog must still offer the commit, but without the split button.
             r.write("c.txt", "main\n");
             r.git({"add", "c.txt"});
         },
         'G', "Abort merge", "", "Commit merge with no changes", false, true, -1},
        {"rebase -i stopped at edit",
         [editor](const git_repository& r) {
             three_commits(r);
             succeeds(r, {"rebase", "-i", "HEAD~2"}, {editor});
         },
         'C', "Abort rebase", "Continue rebase", "Nothing to commit", false, true,
         int32_t(browse_page_kind<browse_messages::run_git_command>), git_command_kind::rebase_continue},
        {"rebase -i stopped at break",
         [breaker](const git_repository& r) {
             three_commits(r);
             succeeds(r, {"rebase", "-i", "HEAD~2"}, {breaker});
         },
         'C', "Abort rebase", "Continue rebase", "Nothing to commit", false, true,
         int32_t(browse_page_kind<browse_messages::run_git_command>), git_command_kind::rebase_continue},
        {"rebase with a conflict",
         [](const git_repository& r) {
             diverged(r);
             // Replays the "main" commit on top of side, where it conflicts. This is the one row
             // without a message box, and its continue button skips the commit.
             fails(r, {"rebase", "side"});
         },
         'A', "Abort rebase", "Continue rebase (skip)", "", false, false,
         int32_t(browse_page_kind<browse_messages::run_git_command>), git_command_kind::rebase_skip},
        {"cherry-pick conflict",
         [](const git_repository& r) {
             diverged(r);
             fails(r, {"cherry-pick", "side"});
         },
         'D', "Abort cherry pick", "Stage all unmerged files to continue", "", false, true, -1},
        {"cherry-pick with the conflict staged",
         [](const git_repository& r) {
             diverged(r);
             fails(r, {"cherry-pick", "side"});
             // Unlike the merge row resolved to "main", this content differs from HEAD, so a
             // staged change remains and the cherry-pick can be continued.
             r.write("c.txt", "both\n");
             r.git({"add", "c.txt"});
         },
         'F', "Abort cherry pick", "Continue cherry pick", "", false, true,
         int32_t(browse_page_kind<browse_messages::run_git_command>), git_command_kind::cherry_pick_continue},
        {"revert conflict",
         [](const git_repository& r) {
             diverged(r);
             r.write("c.txt", "later\n");
             r.commit_all("later");
             // HEAD~1 is the "main" commit. Undoing it would turn "main" back into "base", but the
             // line now reads "later", so the revert conflicts.
             fails(r, {"revert", "--no-edit", "HEAD~1"});
         },
         'D', "Abort revert", "Stage all unmerged files to continue", "", false, true, -1},
        {"revert with the conflict staged",
         [](const git_repository& r) {
             diverged(r);
             r.write("c.txt", "later\n");
             r.commit_all("later");
             fails(r, {"revert", "--no-edit", "HEAD~1"});
             // Once the conflict is staged, the revert is finished through the dialog's own commit
             // message and not through a git "continue" command, which is why this row expects a
             // commit to be posted.
             r.write("c.txt", "resolved\n");
             r.git({"add", "c.txt"});
         },
         'E', "Abort revert", "Complete revert", "", false, true,
         int32_t(browse_page_kind<browse_messages::commit>)},
        {"cherry-pick and revert heads at once",
         [](const git_repository& r) {
             diverged(r);
             fails(r, {"cherry-pick", "side"});
             r.write("c.txt", "both\n");
             r.git({"add", "c.txt"});
             // Writes the revert marker by hand next to the cherry-pick that is already under way.
             // The two captions then disagree: abort follows the cherry-pick, while the state and
             // the continue button follow the revert.
             r.write(".git/REVERT_HEAD", r.git({"rev-parse", "HEAD"}));
         },
         'E', "Abort cherry pick", "Complete revert", "", false, true,
         int32_t(browse_page_kind<browse_messages::commit>)},
    };
    for (const state_case& c : cases) {
        SCOPED_TRACE(c.name);
        git_repository repository;
        c.setup(repository);
        git_service_rig rig(repository);
        rig.service->update(rig.subscription({}));
        // Waits for a second snapshot and reads the latest, so the result does not rest on the
        // first one alone.
        ASSERT_TRUE(rig.pump([&] { return rig.snapshots.size() >= 2; }));
        const ostrel::repository_snapshot& snapshot = rig.snapshots.back();

        recorder out;
        commit_dialog_inputs in;
        in.context.post = out.post();
        set_operation_flags(in, snapshot.operation);
        // The inputs point into the snapshot and copy nothing, so the rig has to outlive the
        // checks below.
        in.staged_files = &snapshot.working_tree.staged_changes;
        in.unmerged_files = &snapshot.working_tree.unmerged_files;
        const commit_dialog_buttons b = choose_commit_dialog_buttons(in);
        EXPECT_EQ(b.state, c.state);
        EXPECT_EQ(b.abort_caption, c.abort);
        EXPECT_EQ(b.continue_caption, c.next);
        EXPECT_EQ(b.commit_caption, c.commit);
        EXPECT_EQ(b.split_commit, c.split);
        EXPECT_EQ(b.message_box, c.message_box);
        EXPECT_EQ(bool(b.continue_action), c.continue_posts >= 0) << "inert continue buttons";
        // Only a button with an action is pressed. The recorder is new for each row, so exactly
        // one message shows that a press posts nothing besides the expected one.
        if (b.continue_action) {
            b.continue_action();
            ASSERT_EQ(out.messages.size(), 1u);
            EXPECT_EQ(int32_t(out.messages[0].payload.index()), c.continue_posts);
            if (auto* run = std::get_if<browse_messages::run_git_command>(&out.messages[0].payload))
                EXPECT_EQ(run->command.kind(), c.continue_command);
        }
    }
}

// Starts from default inputs, with no file list set, which must read as nothing staged. Only the
// number of entries matters for the captions, so the entries stay blank.
TEST(commit_dialog_states, plain_commit_captions_and_split_button) {
    commit_dialog_inputs in;
    EXPECT_EQ(choose_commit_dialog_buttons(in).commit_caption, "Nothing to commit");
    EXPECT_FALSE(choose_commit_dialog_buttons(in).split_commit);
    std::vector<ostrel::diff_summary_entry> staged(1);
    in.staged_files = &staged;
    EXPECT_EQ(choose_commit_dialog_buttons(in).commit_caption, "Commit 1 file");
    EXPECT_TRUE(choose_commit_dialog_buttons(in).split_commit);
    // in points at the vector and not at its elements, so growing it is seen by the next call
    // without setting the pointer again.
    staged.resize(3);
    in.merging = true;
    EXPECT_EQ(choose_commit_dialog_buttons(in).commit_caption, "Commit merge with 3 files changed");
    EXPECT_EQ(choose_commit_dialog_buttons(in).abort_caption, "Abort merge");
}

TEST(commit_dialog_states, previous_message_labels) {
    const std::string a32(32, 'a');
    const std::string e = "\xC3\xA9"; // é
    // Ends up 64 bytes long but 32 code points, so a limit counted in bytes would wrongly cut it
    // in half.
    std::string e32;
    for (int i = 0; i < 32; ++i)
        e32 += e;
    // The label is the first line that has text, cut after 32 code points with "…" added. A body
    // after the line break is dropped without the "…". The literal "ab\xFF" is split from "cd"
    // because c and d are hex digits and would otherwise be read as part of the escape.
    struct row {
        const char* name;
        std::string message;
        std::string label;
    } rows[] = {
        {"32 code points show whole", a32 + "\nbody", a32},
        {"33 are cut after 32", a32 + "b", a32 + "…"},
        {"32 two-byte code points show whole", e32, e32},
        {"33 two-byte code points", e32 + e, e32 + "…"},
        {"malformed UTF-8 cuts before the bad byte",
         "ab\xFF"
         "cd",
         "ab…"},
        {"a sequence cut short", "ab\xC3", "ab…"},
        {"leading blank lines are skipped", "\n\n  \tsubject\nbody", "subject"},
        {"an empty first line", "", ""},
    };
    for (const row& r : rows)
        EXPECT_EQ(previous_message_label(r.message), r.label) << r.name;
}

// The three calls post four messages: unstaging by a plain click posts the resize message and then
// its command, while the discard and the stage post one each.
TEST(commit_dialog_states, author_line_and_callbacks) {
    recorder out;
    const working_row_callbacks c = make_commit_dialog_callbacks(out.post());
    file_diff_key key;
    key.new_path = "src/a.c";
    const std::vector<diff_line_bounds> bounds{{1, 2, 3, 4}};
    c.unstage(key, bounds, resize_delay_action::plain_click);
    c.discard(key, bounds, prompt_message_type::hunk);
    c.stage(key, bounds, resize_delay_action::other);
    ASSERT_EQ(out.messages.size(), 4u);
    EXPECT_EQ(out.messages[0].kind(), browse_page_kind<browse_messages::set_resize_commit_sections>);
    const auto& unstage = std::get<browse_messages::run_git_command>(out.messages[1].payload);
    EXPECT_EQ(unstage.command.kind(), git_command_kind::stage_hunk);
    // Unstaging is a stage_hunk command with the two halves of the bounds swapped, so {1, 2, 3, 4}
    // becomes {3, 4, 1, 2} and the hunk is applied backwards.
    EXPECT_EQ(unstage.command.get<stage_hunk_payload>().bounds[0], (diff_line_bounds{3, 4, 1, 2}));
    // A discard is not run at once: the command travels inside a confirmation message. Its bounds
    // are swapped as for unstaging, because it also takes a change back.
    const auto& discard = std::get<browse_messages::confirm_git_command>(out.messages[2].payload);
    EXPECT_EQ(discard.message, "Discard selected hunk changes to src/a.c?");
    EXPECT_EQ(discard.title, "Confirm Discard");
    EXPECT_EQ(discard.command.get<discard_hunk_payload>().bounds[0], (diff_line_bounds{3, 4, 1, 2}));
    const auto& stage = std::get<browse_messages::run_git_command>(out.messages[3].payload);
    EXPECT_EQ(stage.command.get<stage_hunk_payload>().bounds[0], bounds[0]) << "staging keeps the bounds";

    // The argument is the time that files are compared with. A file changed 1 unit before it is
    // recent, and one exactly 86'400'000'000'000 units before is not, so the limit itself is
    // excluded.
    const recent_file_test recent = make_recent_file_test(int64_t(100'000'000'000'000));
    ostrel::working_diff_entry fresh;
    fresh.mtime = int64_t(100'000'000'000'000) - 1;
    ostrel::working_diff_entry old;
    old.mtime = int64_t(100'000'000'000'000) - int64_t(86'400'000'000'000);
    EXPECT_TRUE(recent(fresh));
    EXPECT_FALSE(recent(old));
    // With a reference time of 0 even the file that was recent a moment ago is not.
    EXPECT_FALSE(make_recent_file_test(0)(fresh));
}

} // namespace
} // namespace commit_dialog_state_test
