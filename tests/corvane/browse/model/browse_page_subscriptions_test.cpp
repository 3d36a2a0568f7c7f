// The browse page's subscription over page fixtures: which commits, comparisons, file diffs,
// blames, blobs and trees it asks for, and the keys it names them by.
#include "corvane/browse/model/browse_page.h"

#include "corvane/browse/subscriptions/file_keys.h"
#include "corvane/browse/support/page_fixture.h"
#include "ostrel/config/config.h"
#include "ostrel/io/posix_file_system.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace browse_test;

namespace {

// Order and duplicates are kept, so tests that compare the result check the order of the wanted
// keys and any file that is wanted twice.
std::vector<std::string> paths_of(const std::vector<file_diff_key>& keys) {
    std::vector<std::string> paths;
    for (const auto& k : keys)
        paths.push_back(k.path());
    return paths;
}

// The name carries the index: entry i is f followed by i, so a selection at index 9 can be read
// back as f9 in the expected paths.
std::vector<ostrel::diff_summary_entry> numbered_files(int count) {
    std::vector<ostrel::diff_summary_entry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(changed_file("f" + std::to_string(i)));
    return entries;
}

// GoogleTest builds a new object for each TEST_F, so every test starts with a fresh page and may
// change it without restoring it. The page and the helpers such as make_history and subscribe come
// from page_fixture.
struct subscription_test : testing::Test, page_fixture {};

// The last of three rows has no parent, so the base of its comparison is the zero id. That base
// has to survive in two forms: as a zero object_id in the comparison's key, and as forty zero
// digits in the text key that names its files.
TEST_F(subscription_test, selected_root_commit_compares_with_forty_zeros) {
    make_history(3);
    page.working_dir = "/repo";
    page.git_dir = "/repo/.git";
    // The arguments are a half-open range of rows: 2 to 3 selects row 2 alone.
    select_rows(2, 3);
    const ostrel::object_id root = row_id(2);
    // Despite its name, selected_commit_id gives the base of the comparison, not the selected
    // commit, which selected_commit returns. An assertion is used because everything below rests
    // on the base being zero.
    ASSERT_EQ(selected_commit_id(page), ostrel::object_id{});
    deliver_tree_diff({changed_file("dir/a.txt")});
    // The key text reaches the page's sets: a file in both reads full context and the hard limit.
    std::string hex;
    // Row 2's id is the byte 12 repeated twenty times, which makes forty hex digits.
    for (int i = 0; i < 20; ++i)
        hex += "12";
    // The parts stand in the order selected commit, base, path, while tree_diff_key takes the base
    // first. Swapping the two ids here would give a key that matches no file.
    const std::string file_key = hex + "-" + std::string(40, '0') + "-dir/a.txt";
    page.full_context_files = {file_key};
    page.load_anyway_files = {file_key};

    repository_subscription s = subscribe();
    EXPECT_EQ(s.location, (repository_location{"/repo/.git", "/repo", false}));
    ASSERT_NE(s.graph, nullptr);
    EXPECT_EQ(graph_handle(*s.graph), page.lend_graph());
    // front() on an empty vector is undefined, so the test has to stop here if no comparison is
    // wanted.
    ASSERT_FALSE(s.tree_diffs.empty());
    EXPECT_EQ(s.tree_diffs.front(), (tree_diff_key{ostrel::object_id{}, root}));
    ASSERT_EQ(s.file_diffs.size(), 1u);
    EXPECT_TRUE(s.file_diffs[0].full_context);
    EXPECT_EQ(s.file_diffs[0].limit, ostrel::size_limit::diff);
    EXPECT_TRUE(s.filter == std::nullopt);
}

// Row n's first parent is row n + 1 in this straight history. The rows 1 to 4 case tells the two
// base rules apart: rows 1, 2 and 3 are selected, so the base is row 3, while the parent of the
// last selected row would be row 4.
TEST_F(subscription_test, diff_base_of_one_and_of_several_selected_rows) {
    make_history(5);
    struct row {
        int32_t first, end;
        int selected_row;
        int base_row; // -1: zero
    };
    const row rows[] = {
        {1, 2, 1, 2},  // one row: its first parent
        {1, 4, 1, 3},  // several rows: the last selected row, not a parent
        {0, 2, 0, 1},  // two adjacent rows
        {4, 5, 4, -1}, // the root
    };
    // One page serves the whole table, so each round also shows that a new selection replaces the
    // previous base.
    for (const row& r : rows) {
        select_rows(r.first, r.end);
        const ostrel::object_id selected = row_id(r.selected_row);
        const ostrel::object_id base = r.base_row < 0 ? ostrel::object_id{} : row_id(r.base_row);
        EXPECT_EQ(selected_commit(page), selected) << r.first << "," << r.end;
        EXPECT_EQ(selected_commit_id(page), base) << r.first << "," << r.end;
        repository_subscription s = subscribe();
        ASSERT_FALSE(s.commits.empty());
        // The selected commit has to head the list, before the commits wanted for other reasons.
        EXPECT_EQ(s.commits.front(), selected);
        EXPECT_EQ(s.tree_diffs.front(), (tree_diff_key{base, selected}));
    }
}

// With no commit selected the page falls back on the working directory: file diffs come from its
// lists, and no comparison is wanted because no commits have been delivered either.
TEST_F(subscription_test, nothing_selected_wants_visible_rows_working_files_and_head_tree) {
    make_history(6);
    page.first_visible_row = 2;
    page.visible_row_extent = 10; // past the end: rows 2 to 5
    page.head = row_id(0);
    page.modified_files = {working_file("m.txt", true)};
    page.staged_files = {changed_file("s.txt")};

    repository_subscription s = subscribe();
    // The extent is added to the first visible row and the result is cut at the end of the
    // history: 2 + 10 would reach row 12, but the six rows end at row 5.
    EXPECT_EQ(s.commits, (std::vector<ostrel::object_id>{row_id(2), row_id(3), row_id(4), row_id(5)}));
    EXPECT_TRUE(s.tree_diffs.empty());
    // Modified files come before staged ones, whatever their names.
    EXPECT_EQ(paths_of(s.file_diffs), (std::vector<std::string>{"m.txt", "s.txt"}));
    // HEAD's tree is wanted without a selection, and although row 0 lies outside the visible rows.
    EXPECT_EQ(s.trees, std::vector<ostrel::object_id>{row_id(0)});
    EXPECT_TRUE(s.blames.empty());
}

// Three sources feed the commit list in turn: the selection, the visible rows and the parents of
// delivered commits. An id that an earlier source has named is not repeated, and row -1, above the
// history, is passed over.
TEST_F(subscription_test, visible_rows_skip_the_selected_commit_and_delivered_handles_add_parents) {
    make_history(4);
    select_rows(1, 2);
    page.first_visible_row = -1;
    page.visible_row_extent = 2; // rows -1, 0 and 1
    auto selected = std::make_shared<commit>();
    selected->id = row_id(1);
    // Row 0 is also a visible row, so of these three parents just row 2 and the id made from 0x77
    // are new to the list.
    selected->parents = {row_id(2), row_id(0), id_of(0x77)};
    selected->is_signed = true;
    auto other = std::make_shared<commit>();
    other->id = row_id(0);
    other->parents = {row_id(1)};
    // The selected commit is delivered second, so its place at the front of the wanted list can't
    // come from the order of the handles.
    page.commits = {other, selected};

    repository_subscription s = subscribe();
    // Row 1 is the selection, row 0 the remaining visible row, and the last two are the selected
    // commit's parents in their own order. The other commit's parent, row 1, is already there.
    EXPECT_EQ(s.commits, (std::vector<ostrel::object_id>{row_id(1), row_id(0), row_id(2), id_of(0x77)}));
    // Both commits are delivered, but a signature is wanted just for the one marked as signed.
    EXPECT_EQ(s.signatures, std::vector<ostrel::object_id>{row_id(1)});
    // The selected pair once, then every delivered handle against its first parent.
    EXPECT_EQ(s.tree_diffs, (std::vector<tree_diff_key>{{row_id(2), row_id(1)}, {row_id(1), row_id(0)}}));
}

// A history row's comparison gives its changed-file count; once a wide one has counted, its list
// is no longer wanted (a commit adding a whole tree held one entry per file for that number). The
// selected commit's comparison is wanted whatever its width.
TEST_F(subscription_test, wide_row_comparisons_are_wanted_until_counted) {
    // Row 0 is selected and row 1 is not, and both have delivered handles, so both comparisons are
    // candidates. Row 0's count is set to 100000 in each round to show that the limit does not
    // touch the selection.
    make_history(3);
    select_rows(0, 1);
    std::vector<commit_handle> handles;
    for (int row : {0, 1}) {
        auto c = std::make_shared<commit>();
        c->id = row_id(row);
        c->parents = {row_id(row + 1)};
        handles.push_back(c);
    }
    page.commits = handles;
    struct row {
        int32_t count; // the unselected row's known count
        bool wanted;
    };
    // A count of -1 or 0 keeps the comparison wanted. The limit is inclusive: 400 files are still
    // wanted and 401 are not.
    for (const row& r : {row{-1, true}, row{0, true}, row{400, true}, row{401, false}, row{100000, false}}) {
        {
            // The inner block ends the lock's life before subscribe() runs, so the subscription is
            // not computed while the test still holds the graph.
            const locked_graph graph = page.lock_graph();
            graph.find_commit(row_id(0))->file_count = 100000;
            graph.find_commit(row_id(1))->file_count = r.count;
        }
        const repository_subscription s = subscribe();
        // The selected pair comes first and row 1's pair, when wanted, after it. The vectors are
        // compared in order.
        std::vector<tree_diff_key> expected{{row_id(1), row_id(0)}};
        if (r.wanted)
            expected.push_back({row_id(2), row_id(1)});
        EXPECT_EQ(s.tree_diffs, expected) << r.count;
    }
}

// Up to 400 files every diff is wanted, even those with a record. From 401 on the list shrinks to
// the selected file with its neighbours, plus the files that have a record in file_expansion.
TEST_F(subscription_test, commit_diffs_over_four_hundred_files_keep_the_selection_and_touched_files) {
    make_history(2);
    select_rows(0, 1);
    // The prefix takes the selected commit first and the base second, the same order as in the key
    // text. Adding a path gives the key of one file's record.
    const std::string prefix = commit_file_key_prefix(row_id(0), row_id(1));
    struct row {
        int count;
        size_t expected_keys;
    };
    for (const row& r : {row{400, 400}, row{401, 6}}) {
        // Each round starts without the previous comparison, so the count that is measured belongs
        // to the list delivered next.
        page.tree_diffs.clear();
        deliver_tree_diff(numbered_files(r.count));
        page.details_view = {section_commit_changes, 9};
        // The records name f200, f300 and f9, yet the wanted keys end in f9, f200, f300: they
        // follow the order of the file list, not that of the records or of the key text.
        page.file_expansion = {{prefix + "f200", true}, {prefix + "f300", false}, {prefix + "f9", true}};
        repository_subscription s = subscribe();
        // For 401 files the 6 keys are three for the selection at index 9 and three for the
        // records, with f9 counted in both groups.
        ASSERT_EQ(s.file_diffs.size(), r.expected_keys) << r.count;
        if (r.count == 401) {
            // The selection and its neighbours, then every file with a record, whatever its flag
            // (the selected one again: the service treats the list as a set).
            EXPECT_EQ(paths_of(s.file_diffs),
                      (std::vector<std::string>{"f9", "f10", "f8", "f9", "f200", "f300"}));
        }
    }
}

// The matched file trades places with the first one instead of pushing the others down: f0, f1, f2
// becomes f2, f1, f0, where a shift would give f2, f0, f1. The matched lines travel in that file's
// key.
TEST_F(subscription_test, search_mode_adds_matched_files_and_moves_the_match_first) {
    make_history(2);
    page.mode = ui_mode::search;
    page.filtered_history.rows = page.history.rows;
    page.filter_query = "file:f3";
    page.search_input.set_text("file:f3");
    page.head = row_id(0);
    select_rows(0, 1);
    // The reference is kept because the last case replaces this comparison's list in place, under
    // the same key.
    loaded_tree_diff& diff = deliver_tree_diff(numbered_files(3));
    page.search_matches = {page.history.rows[0]};
    // Entry 0 here belongs to entry 0 of search_matches, the selected row. The two vectors run in
    // parallel and have to be changed together.
    page.search_match_data = {filter_commit_data{"f2", 4, 9, 0, {}}};

    repository_subscription s = subscribe();
    ASSERT_TRUE(s.filter.has_value());
    EXPECT_EQ(s.filter->query, "file:f3");
    EXPECT_EQ(s.filter->root, row_id(0));
    EXPECT_EQ(paths_of(s.file_diffs), (std::vector<std::string>{"f2", "f1", "f0"}));
    EXPECT_EQ(s.file_diffs[0].range_start, 4u);
    EXPECT_EQ(s.file_diffs[0].range_end, 9u);
    EXPECT_EQ(s.file_diffs[2].range_end, 0u);

    // An empty match range moves nothing.
    page.search_match_data[0].first_line = 9;
    s = subscribe();
    EXPECT_EQ(paths_of(s.file_diffs), (std::vector<std::string>{"f0", "f1", "f2"}));
    // With first and end both 9, f2 stays in last place and the range is not written to its key:
    // the start remains 0 rather than 9.
    EXPECT_EQ(s.file_diffs[2].range_start, 0u);

    // Over 400 files, up to 400 matched files without a collapse record join the selection.
    diff.list = std::make_shared<const std::vector<ostrel::diff_summary_entry>>(numbered_files(500));
    // f450 has a record and f460 has none. The selection at index 0 gives f0 and f1, the record
    // adds f450 and the match adds f460. Trading f460 with the first entry then gives f460, f1,
    // f450, f0, with f450 listed once.
    diff.matched_entries = {changed_file("f450"), changed_file("f460")};
    page.search_match_data[0] = filter_commit_data{"f460", 1, 2, 0, {}};
    page.details_view = {section_commit_changes, 0};
    page.file_expansion = {{commit_file_key_prefix(row_id(0), row_id(1)) + "f450", false}};
    s = subscribe();
    EXPECT_EQ(paths_of(s.file_diffs), (std::vector<std::string>{"f460", "f1", "f450", "f0"}));
}

// A working section has a limit of 1000 files. Past it, a selection inside the section keeps that
// file and its neighbours: three keys at index 5, but two at index 0, which has no row before it.
// A selection in another section keeps nothing here.
TEST_F(subscription_test, working_sections_over_a_thousand_files_keep_only_the_selection) {
    struct row {
        int count;
        file_selection_target selected;
        size_t expected_keys;
    };
    const row rows[] = {
        {1000, {}, 1000},
        {1001, {}, 0},
        {1001, {section_modified, 5}, 3},
        {1001, {section_modified, 0}, 2},
        {1001, {section_staged, 5}, 0},
    };
    // A list whose rows are all in view.
    page.visible_file_rows[section_modified] = {0, 1001};
    // The visible range set above covers even the longest list, so a drop in the number of keys
    // comes from the thousand-file limit and not from the view.
    for (const row& r : rows) {
        page.modified_files.clear();
        for (int i = 0; i < r.count; ++i)
            page.modified_files.push_back(working_file("m" + std::to_string(i), true));
        page.details_view = r.selected;
        repository_subscription s = subscribe();
        EXPECT_EQ(s.file_diffs.size(), r.expected_keys) << r.count << " " << r.selected.section;
    }
    page.details_view = {section_modified, 5};
    // The selected file comes first, then the next one, then the one before it.
    EXPECT_EQ(paths_of(subscribe().file_diffs), (std::vector<std::string>{"m5", "m6", "m4"}));
}

// The wanted rows run from the top of the list to the end of the view plus a margin, cut at the
// list's length. The margin is the number of rows in view, but at least 16: a view of 0 to 5 gives
// 5 + 16 = 21, and 40 to 60 gives 60 + 20 = 80.
TEST_F(subscription_test, working_lists_load_the_diffs_down_to_the_view_and_a_few_rows_past_it) {
    for (int i = 0; i < 100; ++i)
        page.modified_files.push_back(working_file("m" + std::to_string(i), true));
    EXPECT_EQ(subscribe().file_diffs.size(), 16u) << "the first rows until the list reports";
    struct row {
        int32_t first;
        int32_t end;
        size_t expected_keys;
    };
    const row rows[] = {
        {0, 5, 21},      // the rows in view and 16 below them
        {0, 0, 16},      // the list lies below the view
        {40, 60, 80},    // the rows above keep theirs; as many rows below as the view shows
        {90, 100, 100},  // at the end
        {0, 5, 21},      // scrolled back: the rows far below let theirs go, to be loaded again
        {100, 100, 100}, // the list lies above the view
    };
    // The reports go to one page in turn, so the second 0 to 5 round shows that the wanted rows
    // shrink again after the list was scrolled to its end.
    for (const row& r : rows) {
        page.update(nullptr, nullptr, {},
                    browse_messages::set_visible_file_rows{section_modified, r.first, r.end});
        const std::vector<file_diff_key> keys = subscribe().file_diffs;
        ASSERT_EQ(keys.size(), r.expected_keys) << r.first << " to " << r.end;
        // The last path is checked along with the count: 21 keys that end in m20 fit an unbroken
        // run from m0.
        EXPECT_EQ(keys.back().path(), "m" + std::to_string(r.expected_keys - 1));
    }
    // Another section's report leaves this one alone; a selected file past the loaded rows comes
    // with its neighbours.
    page.update(nullptr, nullptr, {}, browse_messages::set_visible_file_rows{section_modified, 0, 5});
    // An empty report for the staged section would cut the modified list from 21 keys to 16 if the
    // ranges were shared.
    page.update(nullptr, nullptr, {}, browse_messages::set_visible_file_rows{section_staged, 0, 0});
    page.details_view = {section_modified, 50};
    std::vector<std::string> expected;
    // These are the 5 visible rows and the 16 below them. The selection, m50, lies past them, so
    // its three keys are added at the end without the rows between.
    for (int i = 0; i < 21; ++i)
        expected.push_back("m" + std::to_string(i));
    expected.insert(expected.end(), {"m50", "m51", "m49"});
    EXPECT_EQ(paths_of(subscribe().file_diffs), expected);
}

TEST_F(subscription_test, every_working_section_over_a_thousand_files_keeps_its_own_selection) {
    // A large section answers to a selection in that section only, whichever section it is.
    const file_section sections[] = {section_unmerged, section_modified, section_staged, section_untracked};
    for (file_section section : sections) {
        page.unmerged_files.clear();
        page.modified_files.clear();
        page.staged_files.clear();
        page.untracked_files.clear();
        // 1001 is one past the limit, so the three sections without the selection contribute
        // nothing and three keys remain in total. The first letter of a path tells which list it
        // came from.
        for (int i = 0; i < 1001; ++i) {
            const std::string n = std::to_string(i);
            ostrel::unmerged_file conflict;
            conflict.path = "u" + n;
            page.unmerged_files.push_back(conflict);
            page.modified_files.push_back(working_file("m" + n, true));
            page.staged_files.push_back(changed_file("s" + n));
            page.untracked_files.push_back(working_file("n" + n, false));
        }
        page.details_view = {section, 5};
        const char letter = section == section_unmerged   ? 'u'
                            : section == section_modified ? 'm'
                            : section == section_staged   ? 's'
                                                          : 'n';
        const std::string l(1, letter);
        EXPECT_EQ(paths_of(subscribe().file_diffs), (std::vector<std::string>{l + "5", l + "6", l + "4"}))
            << section;
    }
}

// The sections follow one another as unmerged, modified, staged, untracked. gone.txt is left out
// because its index id is zero, and untracked files need a record that opens them or a selection
// of their section.
TEST_F(subscription_test, working_sections_in_order_with_their_filters) {
    ostrel::unmerged_file conflict;
    conflict.path = "u.txt";
    page.unmerged_files = {conflict};
    auto deleted_from_index = working_file("gone.txt", false); // modified list, zero index id
    page.modified_files = {working_file("m.txt", true), deleted_from_index};
    page.staged_files = {changed_file("s.txt")};
    page.untracked_files = {working_file("n1.txt", false), working_file("n2.txt", false)};
    EXPECT_EQ(paths_of(subscribe().file_diffs), (std::vector<std::string>{"u.txt", "m.txt", "s.txt"}))
        << "untracked files without a record count as collapsed";

    // In these records true means collapsed and false means open, so n2.txt is wanted and n1.txt
    // is not.
    page.file_expansion = {{untracked_file_key("n2.txt"), false}, {untracked_file_key("n1.txt"), true}};
    EXPECT_EQ(paths_of(subscribe().file_diffs),
              (std::vector<std::string>{"u.txt", "m.txt", "s.txt", "n2.txt"}));

    // The untracked section's own view, (3, -1): every untracked file is wanted.
    page.details_view = {section_untracked, -1};
    // n1.txt is wanted although its record still says collapsed: the section's view overrides the
    // records, and the files return in list order.
    EXPECT_EQ(paths_of(subscribe().file_diffs),
              (std::vector<std::string>{"u.txt", "m.txt", "s.txt", "n1.txt", "n2.txt"}));

    // A selected commit row hides the working directory.
    make_history(2);
    select_rows(0, 1);
    // The working lists are still filled here. No comparison has been delivered for the selected
    // commit, so there are no file diffs to put in their place.
    EXPECT_TRUE(subscribe().file_diffs.empty());
}

// The path goes into the query between quotes, so its own quotes and backslashes each need a
// backslash before them. Left bare, the first inner quote would end the path early.
TEST_F(subscription_test, blame_mode_escapes_the_path_and_wants_blame_and_blob) {
    make_history(3);
    page.mode = ui_mode::blame;
    page.filtered_history.rows = page.history.rows;
    page.head = row_id(0);
    page.blame.commit_id = row_id(0);
    page.blame.path = "dir/a \"b\"\\c.txt";
    select_rows(1, 2);

    repository_subscription s = subscribe();
    ASSERT_TRUE(s.filter.has_value());
    std::string hex;
    for (int i = 0; i < 20; ++i)
        hex += "10";
    EXPECT_EQ(s.filter->query, "file:\"dir/a \\\"b\\\"\\\\c.txt\" from:" + hex);
    EXPECT_EQ(s.filter->root, row_id(0));
    // The key pairs row 0, where the blame starts, with row 1, the selected row. The blob is read
    // at the selected row too.
    const blame_key expected{row_id(0), row_id(1), page.blame.path};
    EXPECT_EQ(s.blames, std::vector<blame_key>{expected});
    ASSERT_EQ(s.blobs.size(), 1u);
    EXPECT_EQ(s.blobs[0], (blob_key{page.blame.path, row_id(1)}));

    // Once that blame is loaded, the blob follows the path the blame found (a rename).
    blame_data loaded;
    loaded.path = "old/name.txt";
    // The loaded blame is stored under the expected key, the one the page asks for. Its path then
    // replaces the one from page.blame for the blob.
    page.blames = {{expected, loaded, {}}};
    EXPECT_EQ(subscribe().blobs[0].path, "old/name.txt");

    // A selected file in blame mode shows its diff instead.
    page.details_view = {section_commit_changes, 0};
    deliver_tree_diff({changed_file("x")});
    s = subscribe();
    EXPECT_TRUE(s.blames.empty());
    EXPECT_EQ(s.file_diffs.size(), 1u);
}

TEST_F(subscription_test, tree_mode_wants_the_tree_and_the_selected_file) {
    make_history(2);
    page.head = row_id(1);
    select_rows(0, 1);
    page.toc_mode = true;
    // The selected commit's tree comes before HEAD's. They are different rows here, so both are
    // wanted.
    EXPECT_EQ(subscribe().trees, (std::vector<ostrel::object_id>{row_id(0), row_id(1)}));

    auto tree = std::make_shared<tree_data>();
    // A node's first number is the index of its parent, with -1 at the top. main.c names node 0 as
    // its parent, which gives src/main.c, so a parent has to be reachable by its index in the same
    // list.
    tree->nodes.push_back({-1, 1, "src"});
    tree->nodes.push_back({0, 0, "main.c"});
    page.trees[row_id(0)] = tree;
    page.details_view = {section_commit_tree, 1};
    repository_subscription s = subscribe();
    // In tree mode both ids of the blame key are the selected commit. HEAD, which is row 1 here,
    // plays no part in it.
    EXPECT_EQ(s.blames, (std::vector<blame_key>{{row_id(0), row_id(0), "src/main.c"}}));
    EXPECT_EQ(s.blobs, (std::vector<blob_key>{{"src/main.c", row_id(0)}}));

    // HEAD's tree is listed once.
    page.head = row_id(0);
    EXPECT_EQ(subscribe().trees, std::vector<ostrel::object_id>{row_id(0)});
}

// The key takes base, ours, theirs. The three ids differ, so two swapped sides would fail the
// comparison.
TEST_F(subscription_test, merge_mode_wants_the_three_sides) {
    page.mode = ui_mode::merge;
    page.merge_tool_file.path = "c.txt";
    page.merge_tool_file.base.id = id_of(1);
    page.merge_tool_file.theirs.id = id_of(3);
    page.merge_tool_file.ours.id = id_of(2);
    EXPECT_EQ(subscribe().file_merges,
              (std::vector<file_merge_key>{{"c.txt", id_of(1), id_of(2), id_of(3)}}));
}

// A relative template path is joined to the working directory and its dot segments are resolved,
// so msg/.. cancels out. An absolute path is kept, and a leading ~ becomes HOME. An unset template
// leaves the working directory with a trailing slash.
TEST_F(subscription_test, commit_template_path) {
    test_support::temp_dir dir;
    ostrel::posix_file_system fs;
    page.working_dir = "/work/repo";
    struct row {
        const char* config_text;
        std::string expected;
    };
    const char* saved_home = std::getenv("HOME");
    // The value is copied because the pointer from getenv may no longer hold the old text once
    // setenv has changed the variable.
    const std::string home = saved_home ? saved_home : "";
    setenv("HOME", "/home/tester", 1);
    const row rows[] = {
        {"", "/work/repo/"},
        {"[commit]\n\ttemplate = msg/../template.txt\n", "/work/repo/template.txt"},
        {"[commit]\n\ttemplate = /etc/template\n", "/etc/template"},
        {"[commit]\n\ttemplate = ~/.gitmessage\n", "/home/tester/.gitmessage"},
    };
    for (const row& r : rows) {
        test_support::write_file(dir / "config", r.config_text);
        auto loaded = ostrel::config::load_single_file(fs, dir / ".git", dir / "config");
        // The configuration can be taken out of the result only if loading succeeded, so a failure
        // has to stop the test before release_value().
        ASSERT_TRUE(loaded.ok());
        page.repository_config = loaded.release_value();
        EXPECT_EQ(subscribe().commit_template_path, r.expected) << r.config_text;
    }
    if (saved_home)
        setenv("HOME", home.c_str(), 1);
    page.repository_config = nullptr;
    EXPECT_EQ(subscribe().commit_template_path, "/work/repo/") << "no configuration reads as unset";
}

// Each callback is called once, and the posted kinds are compared as a whole list, so a missing,
// extra or reordered message fails. The positions used at the end follow from the call order:
// on_file_diffs is the tenth call and lands at index 9.
TEST_F(subscription_test, callbacks_post_their_messages) {
    repository_subscription s = subscribe();
    s.on_rescan_error("failed");
    s.on_snapshot(ostrel::repository_snapshot{}, 3);
    s.on_commit_template("tmpl");
    s.on_graph_loaded(true, false, {});
    s.on_filtered("q", true, false, {}, {});
    // The idle callback has no message of its own name: it asks for the upstream status to be
    // refreshed.
    s.on_graph_idle();
    s.on_commits({}, {});
    s.on_signatures({});
    s.on_tree_diffs({});
    // The entry has a default key and a null diff, and it is still handed on: the message is
    // expected to hold one diff.
    s.on_file_diffs({{file_diff_key{}, nullptr}});
    s.on_file_merges({});
    s.on_blames({});
    s.on_blobs({});
    s.on_trees({});
    s.on_command_started(7, git_command{});
    s.on_command_output(7, "out");
    s.on_command_finished(7, operation_result{});
    std::vector<size_t> kinds;
    for (const auto& m : posted)
        kinds.push_back(m.kind());
    EXPECT_EQ(kinds, (std::vector<size_t>{browse_page_kind<browse_messages::show_error>,
                                          browse_page_kind<browse_messages::repository_snapshot>,
                                          browse_page_kind<browse_messages::commit_template>,
                                          browse_page_kind<browse_messages::commit_graph_loaded>,
                                          browse_page_kind<browse_messages::filtered_graph>,
                                          browse_page_kind<browse_messages::refresh_upstream_status>,
                                          browse_page_kind<browse_messages::deliver_commits>,
                                          browse_page_kind<browse_messages::deliver_signatures>,
                                          browse_page_kind<browse_messages::deliver_tree_diffs>,
                                          browse_page_kind<browse_messages::deliver_file_diffs>,
                                          browse_page_kind<browse_messages::deliver_merges>,
                                          browse_page_kind<browse_messages::deliver_blames>,
                                          browse_page_kind<browse_messages::deliver_blobs>,
                                          browse_page_kind<browse_messages::deliver_trees>,
                                          browse_page_kind<browse_messages::command_started>,
                                          browse_page_kind<browse_messages::command_output>,
                                          browse_page_kind<browse_messages::command_finished>}));
    // std::get throws when the payload holds another type, so these lines check the type as well
    // as the value.
    EXPECT_EQ(std::get<browse_messages::show_error>(posted[0].payload).text, "failed");
    EXPECT_EQ(std::get<browse_messages::repository_snapshot>(posted[1].payload).changes, 3u);
    EXPECT_EQ(std::get<browse_messages::deliver_file_diffs>(posted[9].payload).diffs.size(), 1u);
    EXPECT_EQ(std::get<browse_messages::command_output>(posted[15].payload).text, "out");
}

} // namespace
