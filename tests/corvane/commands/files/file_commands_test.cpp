// The file and bulk commands: the records and confirmations they post, captions and visibility
// from the page's lists, the filtered forms, and dialogs answered after the commands are gone.
#include "corvane/commands/files/file_commands.h"

#include "../support/command_fixture.h"
#include "core/text/inline_buffer.h"

#include <gtest/gtest.h>

namespace {

using commands_test::command_fixture;
using commands_test::json;
using k = git_command_kind;
using strings = std::vector<std::string>;

using commands_test::caption;

// Makes an entry for a file that exists in the working directory. A tracked one gets an old id,
// while an untracked one keeps the default-constructed old_id.
ostrel::working_diff_entry working(const std::string& path, bool tracked) {
    ostrel::working_diff_entry e;
    e.path = path;
    if (tracked)
        e.old_id = commands_test::id_of(7);
    e.exists = true;
    return e;
}

// Fills in just the path and leaves the other fields at their defaults, so tests that use it can
// tell entries apart by path alone.
ostrel::unmerged_file unmerged(const std::string& path) {
    ostrel::unmerged_file file;
    file.path = path;
    return file;
}

// Drives the four single-file commands from one table. Staging and unstaging post their record to
// run at once; discarding and deleting wrap it in a confirmation, so the same comparison of
// records covers both kinds and the dialog texts are checked separately.
TEST(file_commands, post_one_path_records_and_ask_before_discarding_or_deleting) {
    struct file_case {
        const char* name;
        // The expected message kind, which also tells the loop whether there are dialog texts to
        // compare.
        size_t posted;
        git_command command;
        const char* question; // main text, title, button; empty for a run
        const char* title;
        const char* button;
    };
    // The space shows that the path travels as one piece: it is a single list element in each
    // record and appears unquoted in the questions.
    const std::string path = "src/a b.txt";
    const file_case cases[] = {
        {"stage_file", browse_page_kind<browse_messages::run_git_command>, git_command::add({path}), "", "",
         ""},
        {"unstage_file",
         browse_page_kind<browse_messages::run_git_command>,
         {unstage_files_payload{{path}}},
         "",
         "",
         ""},
        {"discard_file",
         browse_page_kind<browse_messages::confirm_git_command>,
         {discard_files_payload{{path}}},
         "Discard all changes to src/a b.txt?",
         "Discard All Changes",
         "Discard"},
        {"delete_file",
         browse_page_kind<browse_messages::confirm_git_command>,
         {delete_files_payload{{path}}},
         "Delete file src/a b.txt?",
         "Delete File",
         "Delete"},
    };
    // Holds the variable that "$path" refers to. The commands need it in the context even when the
    // argument spells out a path, as the first run in the loop shows.
    const context_variable_map context = {{"path", path}};
    for (const file_case& c : cases) {
        command_fixture f;
        // A literal "x" is not enough without a path in the context. The same fixture is used for
        // the next run, so the count of one message below also proves that this refused run posted
        // nothing.
        EXPECT_FALSE(f.run(c.name, json(R"({"path": "x"})"))) << c.name << ": no path in the context";
        ASSERT_TRUE(f.run(c.name, json(R"({"path": "$path"})"), context)) << c.name;
        ASSERT_EQ(f.kinds(), std::vector<size_t>{c.posted}) << c.name;
        EXPECT_EQ(f.command_of(), c.command) << c.name;
        // The payload can be read as a confirmation just for the rows that post one, which is why
        // the texts are checked inside this condition.
        if (c.posted == browse_page_kind<browse_messages::confirm_git_command>) {
            const auto& confirm = f.payload<browse_messages::confirm_git_command>();
            EXPECT_EQ(confirm.message, c.question);
            EXPECT_EQ(confirm.title, c.title);
            EXPECT_EQ(confirm.button_caption, c.button);
        }
    }
}

TEST(file_commands, cherry_pick_and_revert_file_take_both_sides) {
    command_fixture f;
    // Forty hex digits make a full object id, so both of these parse; compare "short" in the
    // second run below.
    const std::string from(40, '1'), to(40, '2');
    // One id is spliced in as text and the other comes through "$to", so a single run covers a
    // literal id and one expanded from the context.
    const value args =
        json(R"({"from": ")" + from + R"(", "to": "$to", "from_path": "old", "to_path": "new"})");
    f.run("cherry_pick_file", args, {{"to", to}});
    // Leaves out "to" and "from_path" and gives a "from" that is not hex, so the record is
    // expected to hold two zero ids, an empty old path and "new".
    f.run("revert_file", json(R"({"from": "short", "to_path": "new"})"));
    // Parses the expected ids straight from the text, so the comparison does not depend on how the
    // command reads its arguments.
    const auto id = [](const std::string& hex) {
        return ostrel::object_id_from_hex(hex.data(), hex.data() + hex.size());
    };
    EXPECT_EQ(f.command_of(0), git_command(cherry_pick_file_payload{id(from), id(to), "old", "new"}));
    EXPECT_EQ(f.command_of(1), git_command(revert_file_payload{{}, {}, "", "new"}))
        << "a malformed id is the zero id, a missing path empty";
}

// Each resolution posts two records whose order matters: the chosen side must be in the working
// tree before the add, or the add would stage the file with its conflict still in it.
TEST(file_commands, resolving_by_a_side_checks_it_out_then_stages_it) {
    command_fixture f;
    // The paths resolved below stand second and third, so a lookup that just took the first
    // unmerged file would fail.
    f.page.unmerged_files = {unmerged("a"), unmerged("m/x"), unmerged("z")};
    f.run("resolve_merge_conflict", json(R"({"path": "m/x", "mode": "ours"})"));
    f.run("resolve_merge_conflict", json(R"({"path": "z", "mode": "theirs"})"));
    // Two runs with two records each. The assertion stops the test before the indexes 0 to 3 are
    // read.
    ASSERT_EQ(f.posted.size(), 4u);
    EXPECT_EQ(f.command_of(0), git_command(conflict_side_payload{"m/x", conflict_side::ours}));
    EXPECT_EQ(f.command_of(1), git_command::add({"m/x"}));
    EXPECT_EQ(f.command_of(2), git_command(conflict_side_payload{"z", conflict_side::theirs}));
    EXPECT_EQ(f.command_of(3), git_command::add({"z"}));

    // Empties the list so that kinds() below counts the next three runs alone.
    f.posted.clear();
    f.run("resolve_merge_conflict", json(R"({"path": "a"})"));
    // "$side" stays as written, so it names neither side and the command falls back to the merge
    // tool, just as it does with no mode at all.
    f.run("resolve_merge_conflict", json(R"({"path": "a", "mode": "$side"})"), {{"side", "ours"}});
    f.run("resolve_merge_conflict", json(R"({"path": "b", "mode": "ours"})"));
    EXPECT_EQ(f.kinds(), (std::vector<size_t>{browse_page_kind<browse_messages::open_merge_tool>,
                                              browse_page_kind<browse_messages::open_merge_tool>}))
        << "the mode is not expanded; a path that is not unmerged does nothing";
    EXPECT_EQ(f.payload<browse_messages::open_merge_tool>().file.path, "a");
}

TEST(file_commands, apply_patch_applies_the_path_or_the_first_file_picked) {
    command_fixture f;
    // This pointer is good until discard_commands() below deletes the command, so it is used for
    // the caption and then left alone.
    command* apply = f.find("apply_patch");
    EXPECT_EQ(caption(apply), "Apply Patch\xE2\x80\xA6");
    // The "$x" in the path reaches the record unchanged: this argument is not expanded, and the
    // missing variable does not stop the command.
    f.run("apply_patch", json(R"({"path": "/tmp/$x.patch"})"));
    EXPECT_EQ(f.command_of(0), git_command(apply_patch_payload{"/tmp/$x.patch"}));

    // An empty path counts as none given, so the command asks with a file dialog, which becomes
    // the second message after the patch applied above.
    f.run("apply_patch", json(R"({"path": ""})"));
    ASSERT_EQ(f.posted.back().kind(), browse_page_kind<browse_messages::show_dialog>);
    // Copies the dialog out of the message, so the callback called below is not stored in the list
    // that it posts to.
    auto pick = std::get<dialog_open_file>(f.payload<browse_messages::show_dialog>(1).dialog.payload);
    // The answer comes after the command map deleted the command.
    f.tab->discard_commands();
    pick.on_chosen({});
    EXPECT_EQ(f.posted.size(), 2u) << "nothing picked: nothing applied";
    // Three files are picked but the count goes from 2 to 3: one patch is applied, the first, and
    // the rest are ignored.
    pick.on_chosen({"/p/one.patch", "/p/two.patch", "/p/three.patch"});
    ASSERT_EQ(f.posted.size(), 3u);
    EXPECT_EQ(f.command_of(2), git_command(apply_patch_payload{"/p/one.patch"}));
}

// A page whose working-directory lists hold the files, filtered by "a" when `filter` is set.
struct bulk_page : command_fixture {
    // Fills the lists first and filters last, because refilter() works on the lists that the table
    // of contents holds by then.
    explicit bulk_page(bool filter = false) {
        // The setters need somewhere to report their changes; nothing in these tests reads them.
        browse_page_changes changes;
        // The modified, untracked and staged lists each hold one path with a "b" in it, so the
        // filter leaves b1, b2 and b3. The unmerged list holds a4 and is left empty.
        page.modified_files = {working("a1", true), working("b1", true)};
        page.untracked_files = {working("a2", false), working("b2", false), working("c2", false)};
        // The middle entry has two different paths, which makes it a rename from "old" to "b3";
        // the others name the same path twice.
        page.staged_files = {changed("a3", "a3"), changed("old", "b3"), changed("c3", "c3")};
        page.table_of_contents.set_modified_files(page.modified_files, changes, row_animation::none);
        page.table_of_contents.set_untracked_files(page.untracked_files, changes, row_animation::none);
        page.table_of_contents.set_staged_files(page.staged_files, changes, row_animation::none);
        // Goes to the table of contents alone. page.unmerged_files stays empty, so a test that
        // needs the file there has to set it itself.
        page.table_of_contents.set_unmerged_files({unmerged("a4")}, changes, row_animation::none);
        if (filter) {
            // The filter is made visible and given its text before refilter() applies it.
            page.table_of_contents.filter_visible = true;
            page.table_of_contents.set_filter("b");
            page.table_of_contents.refilter({}, {}, nullptr, nullptr, changes);
        }
    }
    // Makes a staged entry. Equal paths stand for an edit in place and different ones for a
    // rename.
    static ostrel::diff_summary_entry changed(const std::string& old_path, const std::string& new_path) {
        ostrel::diff_summary_entry e;
        e.old_path = old_path;
        e.new_path = new_path;
        return e;
    }
};

// Checks counted captions against the list sizes, with singular and plural. For example, three
// untracked files give "Stage 3 Untracked Files", and the one matching "b" gives "Stage 1
// Untracked File".
TEST(bulk_commands, captions_count_the_list_or_its_filtered_set_and_hide_when_empty) {
    struct caption_case {
        const char* name;
        const char* whole;
        const char* filtered;
    };
    const caption_case cases[] = {
        {"stage_all_modified", "Stage 2 Modified Files", "Stage 1 Modified File"},
        {"discard_all_modified", "Discard 2 Modified Files", "Discard 1 Modified File"},
        {"stage_all_untracked", "Stage 3 Untracked Files", "Stage 1 Untracked File"},
        {"clean_working_dir", "Delete 3 Untracked Files", "Delete 1 Untracked File"},
        {"stage_all_unmerged", "Stage 1 Unmerged File", "Stage 0 Unmerged Files"},
        {"unstage_all", "Unstage 3 Files", "Unstage 1 File"},
    };
    // The filter is active for every row, so the whole count also shows that an active filter is
    // ignored until the arguments ask for it.
    bulk_page f(true);
    const value filtered = json(R"({"filtered": true})");
    for (const caption_case& c : cases) {
        command* bulk = f.find(c.name);
        EXPECT_EQ(caption(bulk), c.whole);
        EXPECT_EQ(caption(bulk, filtered), c.filtered);
        inline_buffer buffer;
        // Building a std::string makes this a comparison of texts; two character pointers would be
        // compared by address.
        EXPECT_NE(std::string(bulk->caption(value::make_object(), &buffer)), c.whole)
            << "the plain caption is the name's";
        // The platform argument does not hide a command whose list has files.
        EXPECT_TRUE(bulk->is_visible_in_context(json(R"({"platform": "Windows"})"), {})) << c.name;
        EXPECT_TRUE(bulk->is_enabled_in_context(value::make_object(), {}));
    }
    // The filter removes a4, the one unmerged file, so the filtered form has nothing to act on.
    // The unfiltered form was visible in the loop above.
    EXPECT_FALSE(f.find("stage_all_unmerged")->is_visible_in_context(filtered, {}));
    // A plain fixture has no staged files, so the command hides without any filter being involved.
    command_fixture empty;
    EXPECT_FALSE(empty.find("unstage_all")->is_visible_in_context(value::make_object(), {}));
}

// Pairs two separate conditions: the arguments ask for the filtered set, and the page has an
// active filter. For modified files both together give an add of "b1"; if either is missing, the
// single record for the whole list is posted.
TEST(bulk_commands, the_filter_is_used_only_when_asked_for_and_active) {
    struct run_case {
        const char* name;
        const char* args;
        // Whether the page has an active filter, independent of the "filtered" argument in args.
        bool filter;
        size_t posted;
        git_command command;
    };
    const run_case cases[] = {
        {"stage_all_modified", R"({"filtered": true})", true,
         browse_page_kind<browse_messages::run_git_command>, git_command::add({"b1"})},
        {"stage_all_modified",
         R"({"filtered": true})",
         false,
         browse_page_kind<browse_messages::run_git_command>,
         {stage_all_payload{true}}},
        {"stage_all_modified",
         R"({})",
         true,
         browse_page_kind<browse_messages::run_git_command>,
         {stage_all_payload{true}}},
        {"discard_all_modified",
         R"({"filtered": true})",
         true,
         browse_page_kind<browse_messages::confirm_git_command>,
         {discard_files_payload{{"b1"}}}},
        {"discard_all_modified",
         R"({"filtered": true})",
         false,
         browse_page_kind<browse_messages::confirm_git_command>,
         {discard_all_payload{true}}},
        // Untracked files take the filtered set whenever asked, which without a filter is every file.
        {"stage_all_untracked", R"({"filtered": true})", true,
         browse_page_kind<browse_messages::run_git_command>, git_command::add({"b2"})},
        {"stage_all_untracked", R"({"filtered": true})", false,
         browse_page_kind<browse_messages::run_git_command>, git_command::add({"a2", "b2", "c2"})},
        {"clean_working_dir",
         R"({"filtered": true})",
         true,
         browse_page_kind<browse_messages::confirm_git_command>,
         {delete_files_payload{{"b2"}}}},
        {"clean_working_dir",
         R"({})",
         true,
         browse_page_kind<browse_messages::confirm_git_command>,
         {clean_working_dir_payload{}}},
        {"clean_working_dir",
         R"({"prompt": false})",
         false,
         browse_page_kind<browse_messages::run_git_command>,
         {clean_working_dir_payload{}}},
        {"stage_all_unmerged", R"({})", true, browse_page_kind<browse_messages::run_git_command>,
         git_command::add({"a4"})},
        // A staged rename is unstaged by both of its paths.
        {"unstage_all",
         R"({"filtered": true})",
         true,
         browse_page_kind<browse_messages::run_git_command>,
         {unstage_files_payload{{"old", "b3"}}}},
        {"unstage_all",
         R"({"filtered": true})",
         false,
         browse_page_kind<browse_messages::run_git_command>,
         {unstage_all_payload{}}},
    };
    for (const run_case& c : cases) {
        // A new page for each row keeps the expected list at one message and lets the row choose
        // the filter.
        bulk_page f(c.filter);
        ASSERT_TRUE(f.run(c.name, json(c.args))) << c.name << " " << c.args;
        ASSERT_EQ(f.kinds(), std::vector<size_t>{c.posted}) << c.name << " " << c.args;
        EXPECT_EQ(f.command_of(), c.command) << c.name << " " << c.args;
    }
    bulk_page f(true);
    f.run("discard_all_modified", json(R"({"filtered": true})"));
    // Run without arguments on a filtered page, so the question speaks of all untracked files,
    // while the discard before it, which asked for the filtered set, says so in its text.
    f.run("clean_working_dir");
    // The references are taken after both runs, so no later post can move the messages they refer
    // to.
    const auto& discard = f.payload<browse_messages::confirm_git_command>(0);
    EXPECT_EQ(discard.message, "This will discard all unstaged changes to the filtered modified "
                               "files.\n\nAre you sure you want to continue?");
    EXPECT_EQ(discard.title, "Confirm Discard");
    EXPECT_EQ(discard.button_caption, "Discard");
    const auto& clean = f.payload<browse_messages::confirm_git_command>(1);
    EXPECT_EQ(clean.message, "This will delete all untracked files in the working directory.\n\nAre you sure "
                             "you want to continue?");
    EXPECT_EQ(clean.title, "Confirm Delete");
    EXPECT_EQ(clean.button_caption, "Delete");
}

TEST(bulk_commands, staging_modified_files_leaves_unmerged_files_out_only_when_asked) {
    bulk_page f;
    // The constructor puts a4 in the table of contents; the page's own list of unmerged files has
    // to hold it too for this case.
    f.page.unmerged_files = {unmerged("a4")};
    // Leaving unmerged files out means naming the modified files one by one, here a1 and b1. The
    // default run after it posts the one record that stages everything modified.
    f.run("stage_all_modified", json(R"({"include_unmerged": false})"));
    f.run("stage_all_modified");
    EXPECT_EQ(f.command_of(0), git_command::add({"a1", "b1"}));
    EXPECT_EQ(f.command_of(1), git_command(stage_all_payload{true}));
}

} // namespace
