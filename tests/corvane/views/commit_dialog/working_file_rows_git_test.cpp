// Every action of a working-directory file row, run by the repository service on a repository git
// made, leaves git's status as the same git command does.
#include <gtest/gtest.h>

#include "core/json/json_value.h"
#include "corvane/client/support/git_service_rig.h"
#include "corvane/diff/file/file_diff_builder.h"
#include "corvane/diff/file/file_diff_header.h"
#include "corvane/views/commit_dialog/working_file_rows.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/index/index.h"
#include "ostrel/status/working_changes.h"
#include "support/run_command.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/menus/split_button_builder.h"
#include "ui/controls/commands/command.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace working_rows_test {
namespace {

using test_support::git_repository;

// What a row posted, in order: the commands it asks to run (confirmed ones included).
struct posted {
    // Treats each confirmation as accepted by taking the command out of it, so a test can run what
    // the user would have agreed to. kinds also records messages that carry no command.
    std::vector<git_command> commands;
    std::vector<size_t> kinds;

    // The callback captures this, so the object must outlive the rows that post through it.
    browse_page_post post() {
        return [this](browse_page_message&& message) {
            kinds.push_back(message.kind());
            if (auto* run = std::get_if<browse_messages::run_git_command>(&message.payload))
                commands.push_back(run->command);
            if (auto* confirm = std::get_if<browse_messages::confirm_git_command>(&message.payload))
                commands.push_back(confirm->command);
        };
    }
};

// Presses a button the way a mouse does; the click source matters, as some rows post an extra
// message for it. A failed ASSERT here leaves only this helper, and the calling test goes on.
void click(control_builder* button) {
    auto* b = dynamic_cast<button_builder*>(button);
    ASSERT_TRUE(b && b->on_click);
    b->on_click(0, click_source::mouse);
}

// Has the row fill a fresh list with its commands and runs the first one with this name, passing
// an empty value. A missing name fails the test, so a renamed command cannot go unnoticed.
void run_command_named(file_diff_builder& row, const char* name) {
    std::vector<std::unique_ptr<command>> list;
    ASSERT_TRUE(row.added_commands);
    row.added_commands(list);
    for (const auto& c : list)
        if (std::string(c->name()) == name) {
            c->run(value());
            return;
        }
    FAIL() << "no command " << name;
}

file_diff_header_builder& header_of(file_diff_builder& row) {
    return static_cast<file_diff_header_builder&>(*row.header);
}

// Runs the posted commands through the repository service, in order.
void run_all(git_service_rig& rig, const std::vector<git_command>& commands) {
    for (const git_command& c : commands) {
        // Waits for each command to finish before sending the next, because later ones build on
        // earlier ones: a conflict side must be checked out before it is staged. An empty entry in
        // finished means that the command reported no error.
        const size_t before = rig.finished.size();
        rig.service->apply(repository_effect{repository_run{"row", c}});
        ASSERT_TRUE(rig.pump([&] { return rig.finished.size() > before; }));
        EXPECT_EQ(rig.finished.back(), "");
    }
}

const ostrel::repository_snapshot& scan(git_service_rig& rig) {
    rig.service->update(rig.subscription({}));
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return a reference. That reference points into the rig, which must stay alive while it is
    // used.
    EXPECT_TRUE(rig.pump([&] { return rig.snapshots.size() >= 2; }));
    return rig.snapshots.back();
}

// Callers have to name the entry type: a lambda does not let the compiler deduce it through
// std::function. The result points into the list and is null when no path matches, so callers
// check it first.
template <class entry>
const entry* find_path(const std::vector<entry>& list, const std::string& path,
                       std::function<std::string(const entry&)> path_of) {
    for (const entry& e : list)
        if (path_of(e) == path)
            return &e;
    return nullptr;
}

// Version 2 of the format prints modes and object ids for tracked changes, so equal output also
// means equal staged content and not just equal file names. Untracked files are listed one by one,
// not folded into their directory.
std::string status(const git_repository& r) {
    return r.git({"status", "--porcelain=v2", "--untracked-files=all"});
}

// Selects both the snapshot list that is searched and the render function. Modified and untracked
// files come from the same list, working_changes, and differ only in how they are rendered.
enum class row_kind { unmerged, modified, untracked, staged };

// One user action and the git command that must leave the same status. setup runs twice, once per
// repository, so it must give the same result each time.
struct action_case {
    const char* name;
    // Makes the same state in both repositories.
    std::function<void(const git_repository&)> setup;
    row_kind kind;
    std::string path;
    // Acts on the row; the posted commands are run afterwards.
    std::function<void(file_diff_builder&)> act;
    // git's own way to the expected state, run in the twin.
    std::function<void(const git_repository&)> with_git;
};

// "*.c" is a real file name here. Taken as a pattern it would match x.c too, and since both files
// are changed, an action that reaches too far shows up in the status.
void modified_pair(const git_repository& r) {
    r.write("*.c", "star\n");
    r.write("x.c", "x\n");
    r.write("f.txt", "one\n");
    r.commit_all("base");
    r.write("*.c", "star changed\n");
    r.write("x.c", "x changed\n");
    r.write("f.txt", "one\ntwo\n");
}

// The same trap for files that are not tracked: y.c must survive when "*.c" is deleted.
void untracked_pair(const git_repository& r) {
    r.write("base.txt", "b\n");
    r.commit_all("base");
    r.write("*.c", "new star\n");
    r.write("y.c", "new y\n");
}

// The content stays the same across the move, so the staged change is reported as one rename and
// not as a deletion plus an addition.
void staged_rename(const git_repository& r) {
    r.write("a.txt", "some text that stays the same\nover several lines\nso git sees a rename\n");
    r.commit_all("base");
    r.git({"mv", "a.txt", "b.txt"});
}

void conflict(const git_repository& r) {
    r.write("c.txt", "base\n");
    r.commit_all("base");
    r.git({"checkout", "-q", "-b", "side"});
    r.write("c.txt", "theirs\n");
    r.commit_all("theirs");
    // Returns to the first branch without naming it, so "ours" is HEAD's side when the merge runs.
    r.git({"checkout", "-q", "-"});
    r.write("c.txt", "ours\n");
    r.commit_all("ours");
    // The merge stops with the conflict: git exits non-zero.
    EXPECT_NE(test_support::git(r.path(), {"merge", "-q", "side"}).exit_code, 0);
}

void symlink_change(const git_repository& r) {
    r.write("target.txt", "t\n");
    r.commit_all("base");
    // The link is made after the commit, so it is untracked. Staging must record the link itself
    // and not the content of target.txt; the modes and ids in the compared status would tell the
    // two apart.
    std::filesystem::create_symlink("target.txt", r / "link");
}

TEST(working_file_rows_git, each_action_leaves_the_status_git_leaves) {
    // The first action on the right is the main one for each kind of row: it stages working files
    // and unstages staged ones. The second discards a modified file or deletes an untracked one.
    auto stage_button = [](file_diff_builder& row) { click(header_of(row).right_action.get()); };
    auto second_button = [](file_diff_builder& row) { click(header_of(row).second_right_action.get()); };
    const action_case cases[] = {
        {"stage a modified file", modified_pair, row_kind::modified, "f.txt", stage_button,
         [](const git_repository& r) {
             r.git({"add", "--", "f.txt"});
         }},
        {"discard *.c touches only that file", modified_pair, row_kind::modified, "*.c", second_button,
         [](const git_repository& r) {
             // --literal-pathspecs makes git take "*.c" as a plain name. Without it the twin would
             // restore x.c as well, and the expected status would be wrong.
             r.git({"--literal-pathspecs", "checkout", "--", "*.c"});
         }},
        {"the discard command, confirmed", modified_pair, row_kind::modified, "*.c",
         [](file_diff_builder& row) { run_command_named(row, "discard_file"); },
         [](const git_repository& r) {
             r.git({"--literal-pathspecs", "checkout", "--", "*.c"});
         }},
        {"stage *.c stages only that file", modified_pair, row_kind::modified, "*.c", stage_button,
         [](const git_repository& r) {
             r.git({"--literal-pathspecs", "add", "--", "*.c"});
         }},
        {"stage an untracked file", untracked_pair, row_kind::untracked, "y.c", stage_button,
         [](const git_repository& r) {
             r.git({"add", "--", "y.c"});
         }},
        {"delete *.c deletes only that file", untracked_pair, row_kind::untracked, "*.c", second_button,
         [](const git_repository& r) { std::remove(r.operator/("*.c").c_str()); }},
        {"the delete command, confirmed", untracked_pair, row_kind::untracked, "*.c",
         [](file_diff_builder& row) { run_command_named(row, "discard_file"); },
         [](const git_repository& r) { std::remove(r.operator/("*.c").c_str()); }},
        {"unstage a rename with the button", staged_rename, row_kind::staged, "b.txt", stage_button,
         [](const git_repository& r) {
             // A rename has two halves in the index, so both paths are reset: a.txt comes back as
             // deleted in the work tree and b.txt becomes untracked. Resetting b.txt alone would
             // leave the deletion of a.txt staged.
             r.git({"reset", "-q", "--", "a.txt", "b.txt"});
         }},
        {"unstage a rename with the command", staged_rename, row_kind::staged, "b.txt",
         [](file_diff_builder& row) { run_command_named(row, "unstage_file"); },
         [](const git_repository& r) {
             r.git({"reset", "-q", "--", "a.txt", "b.txt"});
         }},
        {"stage a conflicted file", conflict, row_kind::unmerged, "c.txt", stage_button,
         [](const git_repository& r) {
             // The file still holds the conflict markers of the merge. They are the same in both
             // repositories, so the staged object ids can be compared.
             r.git({"add", "--", "c.txt"});
         }},
        {"stage a symbolic link", symlink_change, row_kind::untracked, "link", stage_button,
         [](const git_repository& r) {
             r.git({"add", "--", "link"});
         }},
    };
    for (const action_case& c : cases) {
        SCOPED_TRACE(c.name);
        git_repository repository;
        git_repository twin;
        c.setup(repository);
        c.setup(twin);
        // Makes sure that both start out equal, so a difference at the end can only come from the
        // action.
        ASSERT_EQ(status(repository), status(twin));

        git_service_rig rig(repository);
        const ostrel::repository_snapshot& snapshot = scan(rig);
        const auto& tree = snapshot.working_tree;
        posted out;
        working_rows_context context;
        context.post = out.post();
        std::unique_ptr<file_diff_builder> row;
        switch (c.kind) {
        case row_kind::modified:
        case row_kind::untracked: {
            const ostrel::working_diff_entry* e = find_path<ostrel::working_diff_entry>(
                tree.working_changes, c.path, [](const auto& x) { return x.path; });
            ASSERT_TRUE(e) << c.path;
            row =
                c.kind == row_kind::modified
                    ? render_modified_file(*e, {}, disclosure_button_style::toggle, context)
                    : render_untracked_file(*e, nullptr, {}, disclosure_button_style::toggle, false, context);
            break;
        }
        case row_kind::staged: {
            // A staged entry has an old and a new path; staged_row_path picks the one the row goes
            // by, which for this rename is b.txt.
            const ostrel::diff_summary_entry* e = find_path<ostrel::diff_summary_entry>(
                tree.staged_changes, c.path, [](const auto& x) { return staged_row_path(x); });
            ASSERT_TRUE(e) << c.path;
            // The name can be fixed here because the staged cases in the table all use the same
            // rename setup.
            ASSERT_EQ(e->old_path, "a.txt") << "git's rename, as the scan reports it";
            row = render_staged_file(*e, {}, disclosure_button_style::toggle, context);
            break;
        }
        case row_kind::unmerged: {
            const ostrel::unmerged_file* e = find_path<ostrel::unmerged_file>(
                tree.unmerged_files, c.path, [](const auto& x) { return x.path; });
            ASSERT_TRUE(e) << c.path;
            row = render_unmerged_file(*e, {}, disclosure_button_style::toggle, context);
            break;
        }
        }
        c.act(*row);
        // Without this check a button that posts nothing would be noticed only through the status
        // comparison, with no hint at the cause.
        ASSERT_FALSE(out.commands.empty());
        run_all(rig, out.commands);
        c.with_git(twin);
        EXPECT_EQ(status(repository), status(twin));
    }
}

// The files hold plain text, so it is the extension that makes the row offer a choice of sides. In
// the split button, main takes ours and side takes theirs.
TEST(working_file_rows_git, resolving_a_conflicted_image_takes_one_side_then_stages_it) {
    for (int32_t side : {0, 1}) {
        SCOPED_TRACE(side);
        git_repository repository;
        repository.write("p.PNG", "base\n");
        repository.commit_all("base");
        repository.git({"checkout", "-q", "-b", "side"});
        repository.write("p.PNG", "theirs\n");
        repository.commit_all("theirs");
        repository.git({"checkout", "-q", "-"});
        repository.write("p.PNG", "ours\n");
        repository.commit_all("ours");
        EXPECT_NE(test_support::git(repository.path(), {"merge", "-q", "side"}).exit_code, 0);
        git_service_rig rig(repository);
        const auto& tree = scan(rig).working_tree;
        ASSERT_EQ(tree.unmerged_files.size(), 1u);
        posted out;
        working_rows_context context;
        context.post = out.post();
        auto row = render_unmerged_file(tree.unmerged_files[0], {}, disclosure_button_style::toggle, context);
        auto* split = dynamic_cast<split_button_builder*>(header_of(*row).second_right_action.get());
        ASSERT_TRUE(split) << "an image (the extension in any case) resolves by a side";
        click(side == 0 ? split->main.get() : split->side.get());
        // One click posts two commands: the first checks out the chosen side, and the second
        // stages the file, which ends the conflict.
        ASSERT_EQ(out.commands.size(), 2u);
        EXPECT_EQ(out.commands[0].kind(), git_command_kind::checkout_conflict_side);
        run_all(rig, out.commands);
        // Taking ours leaves the file equal to HEAD, so the status is empty. Taking theirs leaves
        // it changed in the index with the work tree matching it, which git prints as M in the
        // first column only.
        EXPECT_EQ(repository.git({"status", "--porcelain"}), side == 0 ? "" : "M  p.PNG\n")
            << "ours is HEAD's";
        // ":p.PNG" names the resolved entry in the index. It exists only once the conflict is
        // gone, so this checks the staged content and not just the file on disk.
        EXPECT_EQ(repository.git({"show", ":p.PNG"}), side == 0 ? "ours\n" : "theirs\n");
    }
}

// Needs no repository: the entries are filled in by hand, and only the rendered rows and their
// messages are checked.
TEST(working_file_rows, buttons_and_posts_by_kind) {
    posted out;
    working_rows_context context;
    context.post = out.post();

    ostrel::working_diff_entry submodule;
    submodule.path = "sub";
    // Forty hex digits make a complete object id; its value does not matter, as nothing looks the
    // object up.
    const std::string ones(40, '1');
    submodule.old_id = ostrel::object_id_from_hex(ones.data(), ones.data() + ones.size());
    submodule.exists = true;
    submodule.new_kind = ostrel::working_kind_submodule;
    auto sub_row = render_modified_file(submodule, {}, disclosure_button_style::toggle, context);
    EXPECT_FALSE(header_of(*sub_row).second_right_action) << "a submodule has no Discard";
    EXPECT_TRUE(sub_row->is_submodule);

    // Copies the submodule entry to keep its old id, then turns it into an ordinary file that is
    // gone from the work tree.
    ostrel::working_diff_entry gone = submodule;
    gone.path = "gone.txt";
    gone.exists = false;
    gone.new_kind = ostrel::working_kind_file;
    auto gone_row = render_modified_file(gone, {}, disclosure_button_style::toggle, context);
    EXPECT_STREQ(gone_row->theme_class, "file_diff_control deleted");
    EXPECT_TRUE(gone_row->collapsed) << "a file deleted in the work tree starts collapsed";
    EXPECT_TRUE(header_of(*gone_row).second_right_action) << "still discardable";

    // The collapse toggle posts 58, and 83 only from the keyboard.
    ASSERT_TRUE(gone_row->on_toggle);
    // The first call posts only the collapse message, while the second posts it again followed by
    // the focus message, so three kinds are expected in this order.
    gone_row->on_toggle(false);
    gone_row->on_toggle(true);
    EXPECT_EQ(out.kinds, (std::vector<size_t>{browse_page_kind<browse_messages::toggle_file_collapsed>,
                                              browse_page_kind<browse_messages::toggle_file_collapsed>,
                                              browse_page_kind<browse_messages::focus_highlight>}));

    // Without a toggle style the row gets no handler. Its header keeps the plain class, unlike a
    // section header, which gains "close" for the same style.
    auto untoggled = render_modified_file(gone, {}, disclosure_button_style::none, context);
    EXPECT_FALSE(untoggled->on_toggle);
    EXPECT_STREQ(header_of(*untoggled).theme_class, "file_diff_header");

    // The discard command's question names the file as it is.
    out = {};
    context.post = out.post();
    std::string question;
    // Joins the three texts of the confirmation so that one comparison covers them all. It is set
    // before the row below is rendered, so that row's command posts here.
    context.post = [&](browse_page_message&& m) {
        if (auto* c = std::get_if<browse_messages::confirm_git_command>(&m.payload))
            question = c->message + "|" + c->title + "|" + c->button_caption;
    };
    ostrel::working_diff_entry in_dir = gone;
    in_dir.path = "dir/x.txt";
    in_dir.exists = true;
    // The path has a directory in it, so the check shows that the question gives the whole path
    // and not just the file name.
    auto dir_row = render_modified_file(in_dir, {}, disclosure_button_style::toggle, context);
    run_command_named(*dir_row, "discard_file");
    EXPECT_EQ(question, "Discard all changes to dir/x.txt?|Discard All Changes|Discard");

    // Staged rows: unstage posts 80 for a mouse click before the command.
    std::vector<size_t> kinds;
    context.post = [&](browse_page_message&& m) { kinds.push_back(m.kind()); };
    // Only the old side is filled in, which makes the row a staged deletion and gives it the
    // "deleted staged" class.
    ostrel::diff_summary_entry deleted;
    deleted.old_path = "d.txt";
    deleted.old_id = submodule.old_id;
    auto staged = render_staged_file(deleted, {}, disclosure_button_style::toggle, context);
    EXPECT_STREQ(staged->theme_class, "file_diff_control deleted staged");
    EXPECT_TRUE(staged->is_staged);
    click(header_of(*staged).right_action.get());
    // The order counts: the resize message has to come before the command. It is there because
    // click() reports a mouse as the source.
    EXPECT_EQ(kinds, (std::vector<size_t>{browse_page_kind<browse_messages::set_resize_commit_sections>,
                                          browse_page_kind<browse_messages::run_git_command>}));
}

} // namespace
} // namespace working_rows_test
