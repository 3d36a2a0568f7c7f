// The page's read-only queries: which commits the selection names and what it compares against,
// editing state, whether a commit can start, refs by short name, and the walk over the file tabs.
#include "corvane/browse/support/deliveries.h"
#include "corvane/browse/support/page_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using browse_test::changed_file;
using browse_test::id_of;
using browse_test::page_fixture;
using browse_test::working_file;

// Top and bottom are the first and last selected rows, while the base is what a diff compares
// against. The base equals the bottom for a range but lies one row further for a single commit.
TEST(browse_page_queries, the_selection_names_its_top_bottom_and_base) {
    struct selection_case {
        int32_t first;
        // One past the last selected row, so {3, 8} covers rows 3 to 7 and {2, 3} only row 2.
        int32_t end;
        int top_row;    // -1: zero id
        int bottom_row; // -1: zero id
        int base_row;   // -1: zero id
    };
    // Rows 0 to 8 of a linear history; row 8 is the root.
    const selection_case cases[] = {
        {3, 8, 3, 7, 7},     // a range compares against its bottom row
        {2, 3, 2, 2, 3},     // one row against its first parent
        {8, 9, 8, 8, -1},    // a root has no base
        {-1, 0, -1, -1, -1}, // the commit dialog
    };
    for (const selection_case& c : cases) {
        page_fixture f;
        f.make_history(9);
        // For {3, 8} the top is row 3 and both bottom and base are row 7. For {2, 3} top and
        // bottom are row 2 and the base is row 3, its parent in a linear history.
        f.select_rows(c.first, c.end);
        // Turns the table's -1 into the zero id, which the queries return when there is no such
        // commit.
        auto id_at = [&](int row) { return row < 0 ? ostrel::object_id{} : f.row_id(row); };
        EXPECT_EQ(selected_commit(f.page), id_at(c.top_row)) << c.first;
        EXPECT_EQ(bottom_commit_id(f.page), id_at(c.bottom_row)) << c.first;
        EXPECT_EQ(selected_commit_id(f.page), id_at(c.base_row)) << c.first;
        // Row -1 is the commit dialog, so it is shown exactly when the selection starts there.
        EXPECT_EQ(f.page.commit_dialog_shown(), c.first == -1);
    }

    page_fixture f;
    f.make_history(9);
    // The ranges leave out their ends: rows 1 and 2, then row 5. The ids come in row order across
    // the gap, and the bottom is taken from the last range.
    f.page.history_selection = index_set({{1, 3}, {5, 6}});
    EXPECT_EQ(selected_commit_ids(f.page),
              (std::vector<ostrel::object_id>{f.row_id(1), f.row_id(2), f.row_id(5)}));
    EXPECT_EQ(top_commit(f.page)->id, f.row_id(1));
    EXPECT_EQ(bottom_commit(f.page)->id, f.row_id(5));
    // The history has nine rows, so row 20 does not exist. The queries must then give null or an
    // empty list instead of reading past the rows.
    f.page.history_selection = index_set({{20, 21}});
    EXPECT_EQ(top_commit(f.page), nullptr);
    EXPECT_TRUE(selected_commit_ids(f.page).empty());
}

// A kept draft counts as editing, except while a running command is already writing that commit's
// message.
TEST(browse_page_queries, an_edit_counts_until_a_running_command_rewrites_it) {
    page_fixture f;
    f.make_history(3);
    f.select_rows(0, 1);
    const ostrel::object_id selected = f.row_id(0);
    EXPECT_FALSE(is_editing_selected_commit(f.page));
    // Drafts are kept by commit id, not by row, and a commit without a draft reads as an empty
    // text.
    f.page.edited_commit_messages[selected] = "draft";
    EXPECT_EQ(f.page.edited_message(selected), "draft");
    EXPECT_EQ(f.page.edited_message(f.row_id(1)), "");
    EXPECT_TRUE(is_editing_selected_commit(f.page));

    edit_commit_payload edit;
    edit.commit = selected;
    // The draft stays in the map while the command runs; only the answer to whether the commit is
    // being edited changes.
    f.page.command_history.push_back({1, {edit}, {}, {}, command_status::running, 0});
    EXPECT_FALSE(is_editing_selected_commit(f.page));
    // Once the command has failed the draft was not applied, so it counts as an edit again.
    f.page.command_history.newest().status = command_status::failed;
    EXPECT_TRUE(is_editing_selected_commit(f.page));

    // Being a row of the history does not make a commit loaded: the lookup goes through
    // page.commits, so row 0 is found after this push while row 2 is still null.
    auto loaded = std::make_shared<commit>();
    loaded->id = selected;
    f.page.commits.push_back(loaded);
    EXPECT_EQ(selected_loaded_commit(f.page), loaded.get());
    EXPECT_EQ(f.page.find_loaded_commit(f.row_id(2)), nullptr);
}

TEST(browse_page_queries, a_commit_needs_staged_files_or_a_merge_and_no_conflicts) {
    struct commit_case {
        bool staged;
        bool merging;
        bool unmerged;
        // 99 lies outside the table's real rows and only means that select_rows is not called,
        // which leaves the selection of a fresh page.
        int32_t first; // selection [first, first + 1); 99: none
        bool can;
    };
    // In the order of the rows: staged files are enough, also with the commit dialog selected; a
    // merge needs none; nothing staged and no merge is refused; a conflict blocks staged files; so
    // does a selected commit.
    const commit_case cases[] = {
        {true, false, false, 99, true},   {true, false, false, -1, true}, {false, true, false, 99, true},
        {false, false, false, 99, false}, {true, false, true, 99, false}, {true, false, false, 0, false},
    };
    for (const commit_case& c : cases) {
        page_fixture f;
        f.make_history(2);
        if (c.staged)
            f.page.staged_files.push_back(changed_file("a"));
        if (c.merging)
            f.page.merge_heads.push_back(id_of(9));
        // An entry with no content is enough, since one unmerged file of any kind must block the
        // commit.
        if (c.unmerged)
            f.page.unmerged_files.push_back({});
        if (c.first != 99)
            f.select_rows(c.first, c.first + 1);
        EXPECT_EQ(can_commit(f.page), c.can) << c.staged << c.merging << c.unmerged << c.first;
    }
}

// The lists are tried in a fixed order and the first exact match wins.
TEST(browse_page_queries, a_short_name_finds_a_branch_before_a_remote_branch_before_a_tag) {
    page_fixture f;
    f.page.local_branches = {{"dev", id_of(1)}, {"main", id_of(2)}};
    f.page.remote_branches = {{"main", id_of(3)}, {"origin/main", id_of(4)}};
    f.page.tags = {{"main", id_of(5)}, {"v1", id_of(6)}};
    // "main" is in all three lists with ids 2, 3 and 5, so getting 2 proves that local branches
    // come first.
    EXPECT_EQ(f.page.find_ref_commit("main"), id_of(2));
    EXPECT_EQ(f.page.find_ref_commit("origin/main"), id_of(4));
    EXPECT_EQ(f.page.find_ref_commit("v1"), id_of(6));
    // The start of a name is no match; a name that is not found gives the zero id.
    EXPECT_EQ(f.page.find_ref_commit("ma"), ostrel::object_id{});
}

// Forwards the walk goes from the overview through modified, untracked and staged files, skipping
// empty sections, and ends at the overview again. Backwards it runs the other way.
TEST(browse_page_queries, the_file_tabs_cycle_through_the_sections_with_files) {
    struct tab_case {
        int modified;
        int untracked;
        int staged;
        // Index -1 marks a tab without a single file: the overview, or the untracked section,
        // which is one tab however many files it holds.
        file_selection_target from;
        bool forward;
        file_selection_target expected;
    };
    const tab_case cases[] = {
        {2, 0, 1, {section_modified, 0}, true, {section_modified, 1}},
        {2, 0, 1, {section_modified, 1}, true, {section_staged, 0}}, // past the last modified file, no
                                                                     // untracked: staged
        {2, 0, 0, {section_modified, 1}, true, {section_none, -1}},  // nothing staged either: the overview
        {2, 1, 1, {section_modified, 1}, true, {section_untracked, -1}}, // untracked files are one tab
        {2, 1, 1, {section_untracked, -1}, true, {section_staged, 0}},
        {2, 1, 1, {section_none, -1}, true, {section_modified, 0}},
        {2, 1, 1, {section_none, -1}, false, {section_staged, 0}}, // backwards enters a section at its last
                                                                   // file
        {2, 1, 3, {section_none, -1}, false, {section_staged, 2}},
        {2, 1, 1, {section_staged, 0}, false, {section_untracked, -1}},
        {2, 0, 1, {section_staged, 0}, false, {section_modified, 1}},
        {0, 0, 0, {section_none, -1}, true, {section_none, -1}},
    };
    // With counts 2, 1, 1, going back from the overview gives staged 0, then the untracked tab,
    // then modified 1: a section entered from behind starts at its last file, so its size decides
    // the index.
    for (const tab_case& c : cases) {
        page_fixture f;
        for (int i = 0; i < c.modified; ++i)
            f.page.modified_files.push_back(working_file("m" + std::to_string(i), true));
        for (int i = 0; i < c.untracked; ++i)
            f.page.untracked_files.push_back(working_file("u" + std::to_string(i), false));
        for (int i = 0; i < c.staged; ++i)
            f.page.staged_files.push_back(changed_file("s" + std::to_string(i)));
        EXPECT_EQ(next_file_tab(f.page, c.from, c.forward), c.expected)
            << c.from.section << "/" << c.from.index << (c.forward ? " forward" : " back");
    }

    // With a commit selected the cycle is the overview and the commit's files.
    page_fixture f;
    // A selected commit replaces the working tree sections altogether, so the files have to come
    // from a delivered diff rather than from the page's own file lists.
    f.make_history(3);
    f.select_rows(0, 1);
    f.deliver_tree_diff({changed_file("a"), changed_file("b")});
    EXPECT_EQ(next_file_tab(f.page, {section_none, -1}, true),
              (file_selection_target{section_commit_changes, 0}));
    EXPECT_EQ(next_file_tab(f.page, {section_commit_changes, 0}, true),
              (file_selection_target{section_commit_changes, 1}));
    EXPECT_EQ(next_file_tab(f.page, {section_commit_changes, 1}, true),
              (file_selection_target{section_none, -1}));
    // Two files make a ring of three tabs: overview, 0, 1 and back. Going backwards from the
    // overview therefore lands on 1, the last file.
    EXPECT_EQ(next_file_tab(f.page, {section_none, -1}, false),
              (file_selection_target{section_commit_changes, 1}));
}

// The mode depends on which details are open as well as on the switch, and visibility depends on
// the layout.
TEST(browse_page_queries, the_contents_mode_and_visibility_follow_the_details_and_layout) {
    page_fixture f;
    f.page.toc_mode = true;
    EXPECT_EQ(table_of_contents_mode(f.page), 1);
    // One of the commit's changed files turns the contents off even though the switch is still on.
    f.page.details_view = {section_commit_changes, 0};
    EXPECT_EQ(table_of_contents_mode(f.page), 0);
    // A file of the commit's tree does the reverse: its contents are on with the switch off.
    f.page.details_view = {section_commit_tree, 0};
    f.page.toc_mode = false;
    EXPECT_EQ(table_of_contents_mode(f.page), 1);

    // Without a column for the locations the contents are a tab of the side bar, so choosing that
    // tab is not enough while the bar is hidden.
    f.page.locations_as_column = false;
    f.page.side_bar_visible = false;
    f.page.side_bar_tab = side_bar_tab_kind::table_of_contents;
    EXPECT_FALSE(f.page.table_of_contents_visible());
    f.page.side_bar_visible = true;
    EXPECT_TRUE(f.page.table_of_contents_visible());
    f.page.side_bar_tab = side_bar_tab_kind::history;
    // With the locations and the graph both in columns the contents stay visible although the side
    // bar's tab is the history.
    f.page.locations_as_column = true;
    f.page.commit_graph_as_column = true;
    EXPECT_TRUE(f.page.table_of_contents_visible());
}

} // namespace

namespace {} // namespace

// Every lookup must match its whole key, and where two entries share a key the first one wins.
TEST(browse_page_queries, loaded_blobs_blames_and_search_matches_by_their_keys) {
    page_fixture f;
    const ostrel::object_id a = browse_test::id_of(0xa1), b = browse_test::id_of(0xb2);
    // Texts the query hands on without reading them: two distinct pointers are enough.
    auto owner = std::make_shared<std::pair<int, int>>();
    // Shares ownership with the pair but points at one of its ints under another type. That works
    // only because the pointer is compared and never followed; a lookup that read the text would
    // break here.
    const std::shared_ptr<lexed_file> first(owner, reinterpret_cast<lexed_file*>(&owner->first));
    const std::shared_ptr<lexed_file> second(owner, reinterpret_cast<lexed_file*>(&owner->second));
    // Two entries share the key of a and "x". The third has b and "y", so b with "x" and a with
    // "y" each match only half of some entry and must give null.
    f.page.blobs = {{{"x", a}, first}, {{"x", a}, second}, blob_at(b, "y")};
    EXPECT_EQ(f.page.find_loaded_blob(a, "x"), first);
    EXPECT_EQ(f.page.find_loaded_blob(b, "x"), nullptr);
    EXPECT_EQ(f.page.find_loaded_blob(a, "y"), nullptr);

    // The last text is a label that tells which entry was found. The two ids are not
    // interchangeable: a, b and b, a are different keys, and the repeated key again yields its
    // first entry.
    f.page.blames = {blame_of(a, b, "x", "first"), blame_of(a, b, "x", "second"),
                     blame_of(b, a, "x", "swapped")};
    ASSERT_NE(f.page.find_loaded_blame(a, b, "x"), nullptr);
    EXPECT_EQ(f.page.find_loaded_blame(a, b, "x")->path, "first");
    EXPECT_EQ(f.page.find_loaded_blame(b, a, "x")->path, "swapped");
    EXPECT_EQ(f.page.find_loaded_blame(a, a, "x"), nullptr);
    EXPECT_EQ(f.page.find_loaded_blame(a, b, "y"), nullptr);

    // The index maps a commit to a position in this list. With one record only position 0 is
    // valid, so b, filed under 1, must give null instead of reading past the end.
    f.page.search_match_data = {filter_commit_data{"p", 1, 2, 0, {}}};
    f.page.search_match_index.find_or_insert(a).first->value = 0;
    f.page.search_match_index.find_or_insert(b).first->value = 1; // a record the results lack
    ASSERT_NE(f.page.search_match(a), nullptr);
    EXPECT_EQ(f.page.search_match(a)->path, "p");
    EXPECT_EQ(f.page.search_match(b), nullptr);
    // A commit the index has never seen gives null as well.
    EXPECT_EQ(f.page.search_match(browse_test::id_of(0xc3)), nullptr);
}
