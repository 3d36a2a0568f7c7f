// The table of contents' lists under the filter, their steps and queries: a wrong step or a stale
// row makes the view show, stage or discard a different file than the user picked.
#include "corvane/browse/contents/table_of_contents_model.h"

#include "contents_fixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace contents_test;

namespace {

// Replaces the model's lists, changes its filter and checks two things: which rows stay visible,
// and which steps are written to browse_page_changes so that a view can follow. A list is matched
// when it is set, or later by refilter, which acts when filter_dirty is set. Steps gather in the
// changes object across calls, so the tests clear it before the call they look at. Rows are
// positions among the visible entries, entries are positions in the whole list, and the queries
// translate between them.
std::vector<list_change>& modified_steps(browse_page_changes& changes) {
    return changes.contents_section(section_modified);
}

// Brings the filter into use: it applies only while visible. The dirty mark is set by hand so that
// refilter also runs when the visibility is what changed and the text is not.
void show_filter(table_of_contents_model& model, const std::string& text) {
    model.filter_visible = true;
    model.set_filter(text);
    model.filter_dirty = true;
}

TEST(table_of_contents_filter, shown_empty_or_hidden_filter_leaves_every_row) {
    table_of_contents_model model;
    browse_page_changes changes;
    model.filter_visible = true;
    // The filter is visible but its text is empty, so both files pass.
    model.set_modified_files(working_files({"src/main.c", "docs/readme"}), changes, row_animation::animated);
    EXPECT_EQ(visible_paths(model, section_modified),
              (std::vector<std::string>{"src/main.c", "docs/readme"}));

    model.filter_visible = false;
    model.set_filter("mc");
    // Default ids and two nulls mean that no commit is shown, so this concerns the working lists
    // alone. Were the hidden filter applied, "mc" would drop docs/readme, whose only 'c' comes
    // before its 'm'.
    model.refilter({}, {}, nullptr, nullptr, changes);
    EXPECT_EQ(model.filter, "mc");
    EXPECT_EQ(visible_paths(model, section_modified),
              (std::vector<std::string>{"src/main.c", "docs/readme"}));
    // The stored filter text follows even while hidden.
    EXPECT_EQ(model.modified_rows.filter, "mc");
}

TEST(table_of_contents_filter, matches_characters_in_order_ignoring_case) {
    // The characters need not be adjacent: "mc" takes the 'm' of "main" and the final 'c' of
    // "src/main.c". "SRC/m" shows that a '/' in the filter is matched like other characters.
    for (const char* text : {"mc", "MC", "SRC/m"}) {
        SCOPED_TRACE(text);
        table_of_contents_model model;
        browse_page_changes changes;
        show_filter(model, text);
        model.set_modified_files(working_files({"src/main.c", "docs/readme"}), changes,
                                 row_animation::animated);
        EXPECT_EQ(visible_paths(model, section_modified), (std::vector<std::string>{"src/main.c"}));
    }
}

TEST(table_of_contents_filter, a_tree_shows_matching_files_with_all_their_folders) {
    const auto tree = tree_of({"lib/parse/main.c", "lib/util.c", "match/readme", "zeta.c", "docs/x"});
    table_of_contents_model model;
    browse_page_changes changes;
    show_filter(model, "mc");
    // "match/readme" has its 'm' and 'c' in the folder's name. lib/util.c and zeta.c have no 'm',
    // so they are left out although "lib" itself is shown.
    model.set_commit_tree(id_of(1), tree.get(), changes, row_animation::none, false);
    // Files match on their whole path ("match/readme" through its folder); folders only show for
    // a matching file below them.
    EXPECT_EQ(visible_tree_paths(model, *tree),
              (std::vector<std::string>{"lib", "lib/parse", "lib/parse/main.c", "match", "match/readme"}));
    // One insertion for each visible row, folders included; row_animation::none changes how a step
    // is shown, not whether it is emitted.
    EXPECT_EQ(changes.contents_section(section_commit_tree).size(), 5u);
}

TEST(table_of_contents_steps, same_paths_emit_nothing_and_one_new_file_one_insertion) {
    table_of_contents_model model;
    browse_page_changes changes;
    model.set_modified_files(working_files({"a", "c"}), changes, row_animation::animated);
    // Drops the insertions of the first fill, so the check below sees the second call alone.
    changes.clear();
    model.set_modified_files(working_files({"a", "c"}), changes, row_animation::animated);
    EXPECT_TRUE(modified_steps(changes).empty());
    model.set_modified_files(working_files({"a", "b", "c"}), changes, row_animation::animated);
    // A step holds the index, the rows removed, the rows inserted and the animation: here one row
    // inserted at 1, between "a" and "c".
    EXPECT_EQ(modified_steps(changes), (std::vector<list_change>{{1, 0, 1, row_animation::animated}}));
}

TEST(table_of_contents_steps, a_removal_counts_the_rows_earlier_removals_left) {
    table_of_contents_model model;
    browse_page_changes changes;
    model.set_untracked_files(working_files({"a", "b", "c"}), changes, row_animation::none);
    EXPECT_EQ(changes.contents_section(section_untracked),
              (std::vector<list_change>{{0, 0, 1, row_animation::none},
                                        {1, 0, 1, row_animation::none},
                                        {2, 0, 1, row_animation::none}}));
    changes.clear();
    // Removing "a" at 0 leaves "b" and "c", so "c" is then removed at 1 and not at its old index
    // 2. Steps have to be applied in order, each to the result of the one before.
    model.set_untracked_files(working_files({"b"}), changes, row_animation::animated);
    EXPECT_EQ(
        changes.contents_section(section_untracked),
        (std::vector<list_change>{{0, 1, 0, row_animation::animated}, {1, 1, 0, row_animation::animated}}));
}

TEST(table_of_contents_steps, lists_land_in_their_numbered_change_lists) {
    table_of_contents_model model;
    browse_page_changes changes;
    // One file for each of the six lists, so one step is due in each.
    model.set_unmerged_files(unmerged_files({"u"}), changes, row_animation::animated);
    model.set_modified_files(working_files({"m"}), changes, row_animation::animated);
    model.set_untracked_files(working_files({"t"}), changes, row_animation::animated);
    model.set_staged_files(changes_of({"s"}), changes, row_animation::animated);
    const auto commit_changes = changes_of({"c"});
    model.set_commit_changes(id_of(1), id_of(2), &commit_changes, changes, row_animation::animated, false);
    const auto tree = tree_of({"f"});
    model.set_commit_tree(id_of(1), tree.get(), changes, row_animation::animated, false);
    for (int32_t list = 0; list < change_list_count; ++list) {
        SCOPED_TRACE(list);
        // The six contents lists have consecutive numbers, so a range test finds them. A step that
        // went to another list would leave its own at 0.
        const bool contents = list >= static_cast<int32_t>(change_list::contents_section_1) &&
                              list <= static_cast<int32_t>(change_list::contents_section_6);
        EXPECT_EQ(changes.lists[static_cast<size_t>(list)].size(), contents ? 1u : 0u);
    }
}

// A view that kept what it read from the working lists reads them again only under a new revision:
// every replacement must give one that no model had, and the filter, which leaves the lists as they
// are, none.
TEST(table_of_contents_revision, every_replacement_of_a_working_list_is_a_revision_never_seen) {
    // Two models, because a view may compare revisions that come from different ones.
    table_of_contents_model model, other;
    browse_page_changes changes;
    // 0 counts as seen from the start, so a replacement may not give it.
    std::set<uint64_t> seen{0};
    // insert reports false for a number already in the set, which is how a repeated revision
    // shows.
    const auto new_revision = [&](const char* what) {
        EXPECT_TRUE(seen.insert(model.working_revision()).second) << what;
    };
    model.set_modified_files(working_files({"a.c"}), changes, row_animation::none);
    new_revision("modified");
    // The same paths again: the records behind them (a file's badge) may have changed.
    model.set_modified_files(working_files({"a.c"}), changes, row_animation::none);
    new_revision("modified, the same paths");
    model.set_untracked_files(working_files({"u"}), changes, row_animation::none);
    new_revision("untracked");
    model.set_unmerged_files(unmerged_files({"m.c"}), changes, row_animation::none);
    new_revision("unmerged");
    // Replacing an empty list by an empty one still counts as a replacement.
    model.set_staged_files({}, changes, row_animation::none);
    new_revision("staged");
    // A counter kept by each model would give this first replacement the same number as the first
    // one above, so the numbering has to be shared.
    other.set_modified_files(working_files({"a.c"}), changes, row_animation::none);
    EXPECT_TRUE(seen.insert(other.working_revision()).second) << "another model";

    const uint64_t before = model.working_revision();
    show_filter(model, "a");
    // The dirty filter makes refilter match the lists again, which changes the visible rows but
    // not the records, so the revision stays.
    model.refilter({}, {}, nullptr, nullptr, changes);
    EXPECT_EQ(model.working_revision(), before);
}

TEST(table_of_contents_filter, a_growing_filter_narrows_and_a_shorter_one_matches_again) {
    table_of_contents_model model;
    browse_page_changes changes;
    show_filter(model, "ma");
    model.set_modified_files(working_files({"main", "make", "mail", "map"}), changes,
                             row_animation::animated);
    model.refilter({}, {}, nullptr, nullptr, changes);
    // "ma" begins all four names, so each entry is visible before the filter grows.
    EXPECT_EQ(members(model.modified_rows.rows), (std::vector<int32_t>{0, 1, 2, 3}));

    // Narrowing only looks at the previous rows, which shows when they are made smaller by hand.
    model.modified_rows.rows = index_set({{0, 1}});
    model.set_filter("mai");
    model.refilter({}, {}, nullptr, nullptr, changes);
    // "mai" matches main and mail, entries 0 and 2. Only 0 comes out because entry 2 was taken
    // from the previous rows, and a filter that extends the old one looks at no others.
    EXPECT_EQ(members(model.modified_rows.rows), (std::vector<int32_t>{0}));
    EXPECT_FALSE(model.refining);
    EXPECT_FALSE(model.filter_dirty);

    model.set_filter("ma");
    // "ma" does not extend "mai", so the whole list is matched and the entries dropped before come
    // back.
    model.refilter({}, {}, nullptr, nullptr, changes);
    EXPECT_EQ(members(model.modified_rows.rows), (std::vector<int32_t>{0, 1, 2, 3}));

    // A replaced list never narrows: its old rows index another list.
    model.modified_rows.rows = index_set({{0, 1}});
    // The paths and the filter are the same as before, yet all four rows return, so the rows cut
    // down by hand were not used as a starting point.
    model.set_modified_files(working_files({"main", "make", "mail", "map"}), changes,
                             row_animation::animated);
    EXPECT_EQ(members(model.modified_rows.rows), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST(table_of_contents_filter, refilter_runs_only_when_dirty_and_clears_the_list_not_in_use) {
    table_of_contents_model model;
    browse_page_changes changes;
    model.set_modified_files(working_files({"main", "docs"}), changes, row_animation::animated);
    const auto records = changes_of({"main", "docs"});
    model.set_commit_changes(id_of(1), id_of(2), &records, changes, row_animation::animated, false);
    const auto tree = tree_of({"main"});
    model.set_commit_tree(id_of(1), tree.get(), changes, row_animation::animated, false);
    changes.clear();

    // The tree is passed as null, but with nothing dirty refilter returns before it looks at its
    // arguments, so the tree stays as it was.
    model.refilter(id_of(1), id_of(2), &records, nullptr, changes);
    EXPECT_TRUE(changes.empty());
    // A tree belongs to one commit, so its key holds that commit's id twice; a list of changes is
    // keyed by two commits.
    EXPECT_EQ(model.tree_key, (commit_list_key{id_of(1), id_of(1)}));

    show_filter(model, "mn");
    model.refilter(id_of(1), id_of(2), &records, nullptr, changes);
    // "mn" matches main and not docs, so row 1 goes. The step has no animation, although the lists
    // were set with it.
    EXPECT_EQ(modified_steps(changes), (std::vector<list_change>{{1, 1, 0, row_animation::none}}));
    EXPECT_EQ(changes.contents_section(section_commit_changes),
              (std::vector<list_change>{{1, 1, 0, row_animation::none}}));
    // No steps for the cleared tree: its view is rebuilt under a new key.
    EXPECT_TRUE(changes.contents_section(section_commit_tree).empty());
    EXPECT_EQ(model.tree_key, commit_list_key{});
    EXPECT_TRUE(model.tree_rows.rows.empty());
    // Refiltering the list in use keeps its key, so its view can apply the removal to the rows it
    // already has.
    EXPECT_EQ(model.changes_key, (commit_list_key{id_of(1), id_of(2)}));
}

TEST(table_of_contents_commit, same_key_without_force_is_left_alone_and_a_new_commit_inserts) {
    table_of_contents_model model;
    browse_page_changes changes;
    const auto first = changes_of({"a", "b"});
    model.set_commit_changes(id_of(1), id_of(2), &first, changes, row_animation::animated, false);
    changes.clear();

    show_filter(model, "a");
    // The key is the same and the last argument, force, is false, so the call returns before
    // matching. "b" stays visible although the filter is now "a"; bringing such a list up to date
    // is left to refilter.
    model.set_commit_changes(id_of(1), id_of(2), &first, changes, row_animation::animated, false);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(members(model.changes_rows.rows), (std::vector<int32_t>{0, 1}));

    // Another commit: the old rows go without steps, the new ones all come as insertions.
    const auto second = changes_of({"a", "c", "d"});
    // Of the three new files "a" alone matches, which gives one insertion at 0. That the old list
    // also had an "a" at row 0 does not count: rows are not compared across keys.
    model.set_commit_changes(id_of(3), id_of(1), &second, changes, row_animation::animated, false);
    EXPECT_EQ(changes.contents_section(section_commit_changes),
              (std::vector<list_change>{{0, 0, 1, row_animation::animated}}));
    EXPECT_EQ(model.changes_key, (commit_list_key{id_of(3), id_of(1)}));

    // Not loaded: cleared without steps, so the next delivery is new again.
    changes.clear();
    model.set_commit_changes(id_of(4), id_of(3), nullptr, changes, row_animation::animated, false);
    EXPECT_TRUE(changes.empty());
    // The default key equals that of no loaded commit, so delivering the list for this same commit
    // later is not mistaken for a repeat.
    EXPECT_EQ(model.changes_key, commit_list_key{});
    EXPECT_TRUE(model.changes_rows.rows.empty());
    EXPECT_EQ(model.changes_rows.filter, "");
}

TEST(table_of_contents_commit, a_list_cleared_or_newly_keyed_is_matched_afresh_when_refiltered) {
    // Clearing forgets the rows and their filter text; narrowing those empty rows would hide every
    // file of the list that arrives next.
    const auto records = changes_of({"main", "docs", "make"});
    const auto tree = tree_of({"src/main.c", "docs/readme", "make"});
    table_of_contents_model model;
    browse_page_changes changes;
    model.filter_visible = true;
    // Null lists put both commit lists in their cleared state, with no rows and an empty filter
    // text. "ma" extends that empty text, so narrowing would seem allowed if the text alone were
    // asked.
    model.set_commit_changes(id_of(1), id_of(2), nullptr, changes, row_animation::animated, false);
    model.set_commit_tree(id_of(1), nullptr, changes, row_animation::animated, false);
    model.set_filter("ma");
    model.refilter(id_of(1), id_of(2), &records, nullptr, changes);
    // "ma" matches main and make, entries 0 and 2. The insertions below count rows instead, so
    // they are at 0 and 1.
    EXPECT_EQ(members(model.changes_rows.rows), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(changes.contents_section(section_commit_changes),
              (std::vector<list_change>{{0, 0, 1, row_animation::none}, {1, 0, 1, row_animation::none}}));

    // A new commit during refilter: its list starts from nothing as well.
    changes.clear();
    model.set_filter("mai");
    // The key changes from commits 1 and 2 to 3 and 1, and "mai" extends "ma". The single row is
    // the one for main, matched in the new list.
    model.refilter(id_of(3), id_of(1), &records, nullptr, changes);
    EXPECT_EQ(members(model.changes_rows.rows), (std::vector<int32_t>{0}));
    EXPECT_EQ(model.changes_key, (commit_list_key{id_of(3), id_of(1)}));

    // The same for the tree, shown after the changes list was in use.
    changes.clear();
    model.set_filter("main");
    // The tree takes the place of the changes list: the arguments say which of the two is in use.
    // "main" finds one file, and its folder comes with it, hence two steps.
    model.refilter(id_of(3), id_of(1), nullptr, tree.get(), changes);
    EXPECT_EQ(visible_tree_paths(model, *tree), (std::vector<std::string>{"src", "src/main.c"}));
    EXPECT_EQ(changes.contents_section(section_commit_tree).size(), 2u);
}

TEST(table_of_contents_commit, a_tree_in_git_order_steps_its_folders_once) {
    // git orders "b-x" before the folder "b": the folder row must stay put while the filter
    // changes, or its view would lose the folder's expansion.
    const auto tree = tree_of({"a/b-x", "a/b/c"});
    table_of_contents_model model;
    browse_page_changes changes;
    model.set_commit_tree(id_of(1), tree.get(), changes, row_animation::animated, false);
    changes.clear();
    show_filter(model, "c");
    // The tree's rows are a, a/b-x, a/b and a/b/c. "c" drops a/b-x alone, so one removal at 1 is
    // enough; removing and inserting a/b again would give the same list but a new folder row.
    model.refilter(id_of(1), {}, nullptr, tree.get(), changes);
    EXPECT_EQ(visible_tree_paths(model, *tree), (std::vector<std::string>{"a", "a/b", "a/b/c"}));
    EXPECT_EQ(changes.contents_section(section_commit_tree),
              (std::vector<list_change>{{1, 1, 0, row_animation::none}}));
}

TEST(table_of_contents_queries, rows_and_entries_map_both_ways) {
    table_of_contents_model model;
    browse_page_changes changes;
    show_filter(model, "x");
    model.set_modified_files(working_files({"x1", "a", "x2", "x3", "b", "x4"}), changes,
                             row_animation::animated);
    // "a" and "b" do not contain 'x', so rows 0 to 3 stand for entries 0, 2, 3 and 5.
    const std::vector<int32_t> entries = {0, 2, 3, 5};
    for (int32_t row = 0; row < 4; ++row) {
        EXPECT_EQ(model.entry_of_row(section_modified, row), entries[static_cast<size_t>(row)]);
        EXPECT_EQ(model.row_of_entry(section_modified, entries[static_cast<size_t>(row)]), row);
        ASSERT_NE(model.entry_at_row(section_modified, row), nullptr);
        EXPECT_EQ(model.entry_at_row(section_modified, row)->path, "x" + std::to_string(row + 1));
    }
    // Entries 1 and 4 exist but are filtered out, 9 is past the end and -1 is no entry; they share
    // the answer -1, so a caller can't tell hidden from absent.
    EXPECT_EQ(model.row_of_entry(section_modified, 1), -1);
    EXPECT_EQ(model.row_of_entry(section_modified, 4), -1);
    EXPECT_EQ(model.row_of_entry(section_modified, 9), -1);
    EXPECT_EQ(model.row_of_entry(section_modified, -1), -1);
}

TEST(table_of_contents_queries, a_row_that_is_not_there_names_no_file) {
    table_of_contents_model model;
    browse_page_changes changes;
    model.set_modified_files(working_files({"a", "b"}), changes, row_animation::animated);
    // The unmerged list gets a file so that the fallback checked at the end has something to
    // return.
    model.set_unmerged_files(unmerged_files({"u"}), changes, row_animation::animated);
    // Past the end, negative, or a section that does not exist: never entry 0, a real file.
    for (const auto& [section, row] :
         std::vector<std::pair<file_section, int32_t>>{{section_modified, 2},
                                                       {section_modified, -1},
                                                       {section_commit_tree, 0},
                                                       {section_none, 0},
                                                       {static_cast<file_section>(7), 0}}) {
        SCOPED_TRACE(std::to_string(section) + " " + std::to_string(row));
        EXPECT_EQ(model.entry_of_row(section, row), -1);
    }
    EXPECT_EQ(model.row_of_entry(section_none, 0), -1);
    EXPECT_EQ(model.entry_at_row(section_modified, 2), nullptr);
    EXPECT_EQ(model.entry_at_row(section_modified, -1), nullptr);
    // Any other section reads the unmerged list.
    ASSERT_NE(model.entry_at_row(section_commit_changes, 0), nullptr);
    EXPECT_EQ(model.entry_at_row(section_commit_changes, 0)->path, "u");
    EXPECT_EQ(model.entry_at_row(section_commit_changes, 1), nullptr);
    // The fallback to the unmerged list does not hold here: asked for the tree's section,
    // visible_entries gives nothing, even though "u" is there.
    EXPECT_TRUE(model.visible_entries(section_commit_tree).empty());
}

TEST(table_of_contents_state, the_filter_survives_save_and_restore) {
    table_of_contents_model model;
    model.filter_visible = true;
    model.set_filter("src/ma");
    value::object state;
    model.save_state(state);
    // Two keys, one for the visibility and one for the text.
    EXPECT_EQ(state.size(), 2u);

    table_of_contents_model restored;
    restored.restore_state(state);
    EXPECT_TRUE(restored.filter_visible);
    EXPECT_EQ(restored.filter, "src/ma");
    // A restored filter applies when the lists are next replaced, not through refilter.
    EXPECT_FALSE(restored.filter_dirty);
    browse_page_changes changes;
    // Setting the list applies the restored text without a call to refilter: "src/ma" is found in
    // src/main.c and not in docs/readme.
    restored.set_modified_files(working_files({"src/main.c", "docs/readme"}), changes, row_animation::none);
    EXPECT_EQ(visible_paths(restored, section_modified), (std::vector<std::string>{"src/main.c"}));
}

TEST(table_of_contents_state, writes_only_what_is_set_and_restores_only_defaults) {
    table_of_contents_model model;
    value::object state;
    // Nothing differs from the defaults, so no key is written.
    model.save_state(state);
    EXPECT_TRUE(state.empty());

    // Both values have the wrong type, a number for a flag and a flag for a text. They are ignored
    // and the defaults stay.
    state["table_of_contents_filter_visible"] = value(1);
    state["table_of_contents_filter"] = value(true);
    model.restore_state(state);
    EXPECT_FALSE(model.filter_visible);
    EXPECT_EQ(model.filter, "");

    state["table_of_contents_filter_visible"] = value(false);
    state["table_of_contents_filter"] = value("saved");
    // Both fields now differ from their defaults, so the saved values, though of the right type,
    // do not replace them. What the user typed before the state arrives is kept.
    model.filter_visible = true;
    model.filter = "typed";
    model.restore_state(state);
    EXPECT_TRUE(model.filter_visible);
    EXPECT_EQ(model.filter, "typed");
}

} // namespace
