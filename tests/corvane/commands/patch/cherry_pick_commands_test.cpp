// Cherry-pick and patch commands: captions, the commits picked in the order git must apply them,
// the merge parent, and the save dialog of a patch.
#include "../support/command_fixture.h"
#include "../support/git_page.h"
#include "../support/moving_repository.h"
#include "../support/step_harness.h"
#include "corvane/commands/patch/cherry_pick_commands.h"

#include <gtest/gtest.h>

namespace {

using commands_test::caption;
using commands_test::command_fixture;
using commands_test::git_page;
using commands_test::harness_for;
using commands_test::id_of;
using commands_test::json;
using commands_test::make_history;
using commands_test::moving_repository;

TEST(cherry_pick, caption_names_the_commit_or_the_selection_and_the_flags) {
    command_fixture f;
    make_history(f.page, 4);
    command* pick = f.find("cherry_pick");
    // id_of fills the id with one repeated byte, so the eight digits shown in the caption are
    // "abababab".
    const std::string given = ostrel::to_hex(id_of(0xab));
    EXPECT_EQ(caption(pick, json(R"({"commit": ")" + given + R"(", "options": ["--no-commit", "-x"]})")),
              "Cherry Pick abababab --no-commit -x");
    // With nothing selected the caption shows a zero id. It does not fall back to row 0, whose id
    // repeats 0x10.
    EXPECT_EQ(caption(pick), "Cherry Pick 00000000");
    // The ranges leave out their end: {1, 2} is row 1 alone, so its commit is named, while {0, 3}
    // is three rows and gets the general caption.
    f.page.history_selection = index_set({{1, 2}});
    EXPECT_EQ(caption(pick), "Cherry Pick 11111111");
    f.page.history_selection = index_set({{0, 3}});
    EXPECT_EQ(caption(pick), "Cherry Pick Selected Commits");
}

TEST(cherry_pick, picks_the_selection_oldest_first_with_the_merge_parent_only_for_one_merge) {
    struct row {
        index_set selection;
        int merge_row;
        std::vector<ostrel::object_id> commits;
        int32_t parent;
    };
    // Row 0 is the newest commit, so rows 0 and 1, with the ids 0x10 and 0x11, must be posted as
    // 0x11, 0x10. The parent is 1 when the merge is picked alone and 0 when it is one of two
    // commits.
    const row rows[] = {
        {index_set({{0, 2}}), -1, {id_of(0x11), id_of(0x10)}, 0},
        {index_set({{1, 2}}), 1, {id_of(0x11)}, 1},
        {index_set({{0, 2}}), 1, {id_of(0x11), id_of(0x10)}, 0},
    };
    for (const row& row : rows) {
        command_fixture f;
        make_history(f.page, 3, row.merge_row);
        f.page.history_selection = row.selection;
        ASSERT_TRUE(f.run("cherry_pick", json(R"({"options": ["-x"]})")));
        // "-x" alone leaves the commit flag true; the flag step test below shows "--no-commit"
        // turning it off.
        EXPECT_EQ(f.command_of(), (git_command{cherry_pick_payload{row.commits, true, row.parent, true}}));
    }
    // With no history and no selection the run still returns true, but there is nothing to pick
    // and so no record.
    command_fixture nothing;
    EXPECT_TRUE(nothing.run("cherry_pick", json(R"({"options": []})")));
    EXPECT_TRUE(nothing.posted.empty());
}

TEST(cherry_pick, flag_step_offers_what_is_not_chosen_yet) {
    command_fixture f;
    make_history(f.page, 1);
    f.page.history_selection = index_set({{0, 1}});
    commands_test::step_harness palette = harness_for(f);
    palette.choose("cherry_pick", value::make_object());
    // The three rows are the one that runs the command and the two flags not chosen yet.
    ASSERT_EQ(palette.shown().items.size(), 3u);
    EXPECT_EQ(palette.shown().items[0].text, "cherry pick\tSelect to run command");
    // Choosing a flag does not run the command. The list comes back without that flag, which moves
    // "-x" from row 2 to row 1.
    ASSERT_TRUE(palette.choose_row(1)); // --no-commit
    ASSERT_EQ(palette.shown().items.size(), 2u);
    // A row is the flag, a tab and a description; comparing three characters checks the flag
    // without tying the test to the wording.
    EXPECT_EQ(palette.shown().items[1].text.substr(0, 3), "-x\t");
    // Row 0 runs the command with the flags gathered so far, here just "--no-commit".
    ASSERT_TRUE(palette.choose_row(0));
    ASSERT_TRUE(palette.ran());
    EXPECT_FALSE(f.command_of().get<cherry_pick_payload>().commit);
}

TEST(create_patch, suggests_a_name_and_posts_only_for_a_chosen_file) {
    const struct {
        const char* path;
        const char* name;
    } names[] = {{"", "Patch"}, {"src/main.cpp", "main"}, {"Makefile", "Makefile"}, {"a/.hidden", ".hidden"}};
    // The name is the last part of the path without its extension: "src/main.cpp" gives "main.cpp"
    // and then "main". The dot that starts ".hidden" does not count as an extension, and an empty
    // path gives "Patch".
    for (const auto& row : names)
        EXPECT_EQ(suggested_patch_name(row.path), row.name) << row.path;

    command_fixture f;
    EXPECT_EQ(caption(f.find("create_patch")), "Save Patch\xE2\x80\xA6");
    const std::string commit = ostrel::to_hex(id_of(2));
    // As with deleting a remote, the dialog's answer comes after the command is gone, so on_chosen
    // must hold the commit, the path and the flag itself.
    f.run_from_a_dropped_set(
        "create_patch",
        json(R"({"path": "src/main.cpp", "commit": ")" + commit + R"(", "diff_against_index": true})"), {});
    ASSERT_EQ(f.posted.size(), 1u);
    const dialog_save_file save =
        std::get<dialog_save_file>(f.payload<browse_messages::show_dialog>().dialog.payload);
    EXPECT_EQ(save.file_name, "main");
    EXPECT_EQ(save.default_extension, "patch");
    ASSERT_EQ(save.filters.size(), 1u);
    EXPECT_EQ(save.filters[0].name, substring("Git Patch"));
    // An empty path stands for no file chosen, so the count stays at 1, the dialog alone.
    save.on_chosen("");
    EXPECT_EQ(f.posted.size(), 1u);
    save.on_chosen("/tmp/out.patch");
    EXPECT_EQ(f.command_of(1),
              (git_command{create_patch_payload{"/tmp/out.patch", id_of(2), {}, "src/main.cpp", true}}));
}

TEST(cherry_pick_in_git, two_selected_commits_land_oldest_first) {
    moving_repository r;
    r.commit("base");
    r.git({"checkout", "-q", "-b", "side"});
    r.commit("one");
    r.commit("two");
    r.git({"checkout", "-q", "main"});
    git_page page(r.repo);
    page.load_graph();
    {
        // The graph is held just inside this block, so it is released before the command runs on
        // the same page.
        const locked_graph graph = page.page.lock_graph();
        const auto node = [&](const char* revision) {
            const std::string hex = r.rev(revision);
            // The range takes exactly the 40 hex digits of the id, whatever else the text may hold
            // after them.
            return graph.find_commit(ostrel::object_id_from_hex(hex.data(), hex.data() + 40));
        };
        // The rows are set by hand, newest first as in a history: "two" and then "one".
        page.page.history.rows = {node("side"), node("side~1")};
    }
    page.page.history_selection = index_set({{0, 2}});
    page.run_ok("cherry_pick", json(R"({"options": []})"));
    // The log prints the newest first, so "two" on top means that "one" was applied before it.
    // Picking in row order would swap the two lines.
    EXPECT_EQ(r.repo.git({"log", "--format=%s"}), "two\none\nbase\n");
}

TEST(cherry_pick_in_git, a_merge_commit_is_picked_against_its_first_parent) {
    moving_repository r;
    r.commit("base");
    r.git({"checkout", "-q", "-b", "side"});
    r.commit("side");
    r.git({"checkout", "-q", "main"});
    r.commit("main");
    r.git({"merge", "-q", "--no-ff", "-m", "merge side", "side"});
    const std::string merge = r.rev("HEAD");
    // HEAD~1 is the first parent of the merge, so target has the files base and main and lacks
    // side.
    r.git({"checkout", "-q", "-b", "target", "HEAD~1"});
    git_page page(r.repo);
    page.load_graph();
    // Git refuses to pick a merge without being told which parent to compare with, so this run
    // succeeds only if the command passes one.
    page.run_ok("cherry_pick", json(R"({"commit": ")" + merge + R"(", "options": []})"));
    EXPECT_EQ(r.repo.git({"log", "-1", "--format=%s"}), "merge side\n");
    // Against the first parent the merge brings in just the file side; the other two were already
    // on target.
    EXPECT_EQ(r.repo.git({"ls-files"}), "base\nmain\nside\n");
}

TEST(create_patch_in_git, the_written_patch_applies_to_a_fresh_clone) {
    moving_repository r;
    r.commit("a");
    // Changes a file that the first commit already holds, so that the patch has to modify a file
    // and not just add one.
    r.repo.write("a", "a changed\n");
    r.commit("b");
    git_page page(r.repo);
    ASSERT_TRUE(page.run("create_patch", json(R"({"commit": ")" + r.rev("HEAD") + R"("})")));
    const std::string patch = r.repo.folder() / "out.patch";
    // Answers the dialog directly. Until then no git command is posted, and run_posted would have
    // no patch to write.
    std::get<dialog_save_file>(page.payload<browse_messages::show_dialog>().dialog.payload).on_chosen(patch);
    for (const operation_result& result : page.run_posted())
        EXPECT_TRUE(result.success) << result.message;

    const std::string clone = r.repo.folder() / "clone";
    test_support::git_ok(r.repo.folder().path(), {"clone", "-q", r.repo.path(), clone});
    // Goes to the parent of the patched commit, the state the patch starts from. The clone's main
    // stays on the full commit and serves for the comparison below.
    test_support::git_ok(clone, {"checkout", "-q", "HEAD~1"});
    // --check tests the patch without changing anything, so a failure shows git's message before
    // the real apply.
    const test_support::command_output check = test_support::git(clone, {"apply", "--check", patch});
    EXPECT_EQ(check.exit_code, 0) << check.err;
    // --index changes the index together with the files. The comparison below reads the index, and
    // an empty result means the patch carried the whole commit.
    test_support::git_ok(clone, {"apply", "--index", patch});
    EXPECT_EQ(test_support::git_ok(clone, {"diff", "--cached", "main", "--stat"}), "");
}

} // namespace
