// What the details panel shows for each selection and mode, the keys that decide when its
// content is rebuilt, and how long it keeps the old picture.
#include "../support/frame_fixture.h"
#include "corvane/browse/support/deliveries.h"
#include "corvane/diff/file/file_diff_header.h"
#include "corvane/page_render/frame/details_panel.h"
#include "corvane/page_render/frame/header_body_container.h"
#include "ui/builders/containers/context_variable_builder.h"
#include "ui/builders/containers/scrollable_container.h"
#include "ui/builders/menus/dropdown_button_control.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/scroll/scroll_area_control.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using browse_test::changed_file;
using browse_test::working_file;
using page_test::frame_fixture;
using page_test::key_of;

// The panel's readiness as the render asks it: against what the page subscribes to now.
bool ready_now(const browse_page& page) {
    // The subscriptions are worked out anew on each call, so a change to the page counts at once.
    // The callback drops its messages because only the subscriptions matter here.
    return details_ready(page, page.subscriptions([](browse_page_message&&) {}));
}

// Each case sets up its own page, renders it once and reads the details_key attached to the
// content, so no control or key carries over from the case before.
TEST(details_panel, content_and_key_follow_the_selection) {
    struct selection_case {
        const char* name;
        ui_mode mode;
        int32_t first, end;     // selected rows; first == end: none
        bool loaded;            // the top row's commit record arrived
        size_t delivered_files; // the full comparison arrived with that many files (0: not)
        file_selection_target file;
        // Expected: the key's kind, whether the content sits below a tab bar, and the base row
        // (-1: zero).
        details_content kind;
        bool below_tabs;
        // For a single row the base is the row below it: row 0 gives row 1, and the root in row 3
        // gives a zero id. For a longer selection it is the last selected row: 0 to 3 gives row 2.
        int32_t base_row;
    };
    // The loaded commit has tabs with 2 or 399 delivered files, but none with 400 or before the
    // comparison arrives, which pins both sides of the limit. The three dialog cases have tabs
    // with nothing loaded.
    const std::vector<selection_case> cases = {
        {"dialog, nothing selected", ui_mode::history, 0, 0, false, 0, {}, details_content::commit, true, -1},
        {"dialog, working row", ui_mode::history, -1, 0, false, 0, {}, details_content::commit, true, -1},
        {"dialog, working row and commits",
         ui_mode::history,
         -1,
         2,
         false,
         0,
         {},
         details_content::commit,
         true,
         -1},
        {"commit not loaded", ui_mode::history, 0, 1, false, 0, {}, details_content::commit, false, 1},
        {"commit with few files", ui_mode::history, 0, 1, true, 2, {}, details_content::commit, true, 1},
        {"commit with 399 files", ui_mode::history, 0, 1, true, 399, {}, details_content::commit, true, 1},
        {"commit with 400 files", ui_mode::history, 0, 1, true, 400, {}, details_content::commit, false, 1},
        {"commit without its comparison",
         ui_mode::history,
         0,
         1,
         true,
         0,
         {},
         details_content::commit,
         false,
         1},
        {"root commit alone", ui_mode::history, 3, 4, true, 0, {}, details_content::commit, false, -1},
        {"two rows", ui_mode::history, 0, 3, true, 0, {}, details_content::commit, false, 2},
        {"search result", ui_mode::search, 0, 1, true, 0, {}, details_content::commit, false, 1},
        {"blame overview", ui_mode::blame, 0, 1, true, 0, {}, details_content::blame, false, 1},
        {"blame, file of the changes",
         ui_mode::blame,
         0,
         1,
         true,
         0,
         {section_commit_changes, 0},
         details_content::commit,
         false,
         1},
    };
    for (const selection_case& c : cases) {
        frame_fixture f;
        f.make_history(4);
        f.page.mode = c.mode;
        f.page.filtered_history.rows = f.page.history.rows; // the results of search and blame
        // The query and the blame target are set in every case, so the checks below prove that the
        // key takes each of them only in its own mode.
        f.page.filter_query = "needle";
        f.page.blame = {f.row_id(2), "src/a.c", 3, 0};
        // When first equals end the selection is left as the fixture made it, which stands for
        // nothing selected.
        if (c.first != c.end)
            f.select_rows(c.first, c.end);
        f.page.details_view = c.file;
        if (c.loaded)
            f.load_commit(c.first);
        // Zero means that nothing is delivered, so this table cannot express a comparison that
        // arrived empty.
        if (c.delivered_files > 0) {
            std::vector<ostrel::diff_summary_entry> files;
            for (size_t i = 0; i < c.delivered_files; ++i)
                files.push_back(changed_file("f" + std::to_string(i)));
            f.deliver_tree_diff(std::move(files));
        }
        f.render();
        SCOPED_TRACE(std::string(c.name) + "\n" + page_test::dump_text(*f.made));
        control* content = f.details_content();
        ASSERT_NE(content, nullptr);
        const details_key* key = key_of<details_key>(content);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->kind, c.kind);
        // A file's header over its body (the blame view) is no tab bar.
        const auto* container = dynamic_cast<header_body_container*>(content);
        EXPECT_EQ(container && !dynamic_cast<file_diff_header_control*>(container->header()), c.below_tabs);
        // Row -1 is the working directory. A selection from -1 to 2 also covers rows 0 and 1, yet
        // its key is expected to hold a zero commit, as the dialog's does.
        const bool commit_row = c.first != c.end && c.first >= 0;
        EXPECT_EQ(key->commit, commit_row ? f.row_id(c.first) : ostrel::object_id{});
        EXPECT_EQ(key->base, c.base_row >= 0 ? f.row_id(c.base_row) : ostrel::object_id{});
        EXPECT_EQ(key->query.has_value(), commit_row && c.mode == ui_mode::search);
        if (key->query)
            EXPECT_EQ(*key->query, "needle");
        EXPECT_EQ(key->blame_file.has_value(), commit_row && c.mode == ui_mode::blame);
        if (key->blame_file)
            EXPECT_EQ(key->blame_file->path, "src/a.c");
    }
}

TEST(details_panel, a_new_subject_replaces_the_content_and_the_same_one_keeps_it) {
    frame_fixture f;
    f.make_history(3);
    f.select_rows(0, 1);
    f.load_commit(0);
    f.render();
    // The pointer serves only as an identity from here on. Once another row is selected the old
    // control may be gone, so it is compared and not read.
    control* first = f.details_content();
    f.rerender();
    EXPECT_EQ(f.details_content(), first);
    f.select_rows(1, 2);
    f.rerender();
    EXPECT_NE(f.details_content(), first);
}

TEST(details_panel, tree_file_view_names_its_path_for_commands) {
    frame_fixture f;
    f.make_history(2);
    f.select_rows(0, 1);
    f.load_commit(0);
    // The second number is an index into the tree's nodes, so the path cannot be known until the
    // tree is there.
    f.page.details_view = {section_commit_tree, 1};
    f.render();
    control* content = f.details_content();
    auto* variables = dynamic_cast<context_container_control*>(content);
    ASSERT_NE(variables, nullptr) << page_test::dump_text(*f.made);
    ASSERT_NE(key_of<details_key>(content), nullptr);
    // The tree has not arrived: no path yet, and the loading indicator in its place.
    context_variable_map map;
    variables->add_context_variables(map, nullptr);
    EXPECT_EQ(map.at("path"), "");
    EXPECT_STREQ(variables->first_child()->class_text(), "terminator_container");

    auto tree = std::make_shared<tree_data>();
    // The first number of a node is its parent's index, with -1 at the top: entry 1 hangs below
    // entry 0, which gives src/main.c.
    tree->nodes = {{-1, 1, "src"}, {0, 0, "main.c"}};
    f.page.trees[f.row_id(0)] = tree;
    f.rerender();
    // The content is fetched again because the render may have replaced the control.
    variables = dynamic_cast<context_container_control*>(f.details_content());
    ASSERT_NE(variables, nullptr);
    // Cleared so that the path checked next can only come from this call and not from the empty
    // one stored before.
    map.clear();
    variables->add_context_variables(map, nullptr);
    EXPECT_EQ(map.at("path"), "src/main.c");
}

TEST(details_panel, tree_file_view_puts_the_file_header_over_its_scrolled_lines) {
    struct view_case {
        bool record_loaded;
        // The theme class of what the scrolled container holds.
        const char* lines;
    };
    // With the commit's record the scrolled container holds the loading indicator, as the file's
    // text is not there. Without the record it holds a hidden child that has no class.
    for (const view_case& c : std::vector<view_case>{{true, "terminator_container"}, {false, ""}}) {
        SCOPED_TRACE(c.record_loaded);
        frame_fixture f;
        f.make_history(2);
        f.select_rows(0, 1);
        if (c.record_loaded)
            f.load_commit(0);
        f.page.details_view = {section_commit_tree, 1};
        auto tree = std::make_shared<tree_data>();
        tree->nodes = {{-1, 1, "src"}, {0, 0, "main.c"}};
        f.page.trees[f.row_id(0)] = tree;
        f.render();
        control* variables = f.details_content();
        ASSERT_NE(variables, nullptr);
        auto* view = dynamic_cast<header_body_container*>(variables->first_child());
        ASSERT_NE(view, nullptr) << page_test::dump_text(*f.made);

        auto* header = dynamic_cast<file_diff_header_control*>(view->header());
        ASSERT_NE(header, nullptr);
        EXPECT_STREQ(header->class_text(), "file_diff_header");
        EXPECT_EQ(static_cast<label_control*>(header->title())->text(), "src/main.c");
        EXPECT_FALSE(header->disclosure_button()->visible()) << "a tree file does not collapse";
        auto* more = dynamic_cast<dropdown_button_control*>(header->right_action());
        ASSERT_NE(more, nullptr);
        EXPECT_STREQ(more->class_text(), "button_control icon_button file_button");

        ASSERT_NE(dynamic_cast<scroll_area_control*>(view->body()), nullptr);
        scrollable_container_control* scrolled = nullptr;
        // The dump is flat, so the loop looks through the controls inside the scroll area and
        // keeps the first one of the wanted type.
        for (const page_test::dumped_control& line : page_test::dump(*view->body()))
            if (!scrolled)
                scrolled = dynamic_cast<scrollable_container_control*>(line.self);
        ASSERT_NE(scrolled, nullptr);
        ASSERT_NE(scrolled->first_child(), nullptr);
        const char* lines = scrolled->first_child()->class_text();
        // class_text can be null for a control without a class; it is replaced by an empty string
        // because the comparison needs text.
        EXPECT_STREQ(lines ? lines : "", c.lines);
        if (!c.record_loaded) {
            EXPECT_FALSE(scrolled->first_child()->visible()) << "an empty body until the commit arrives";
        }
    }
}

// With the working directory shown, the key's commit id carries two flags in place of an id: byte
// 0 for unstaged changes and byte 1 for staged ones. A flag that flips changes the key although
// the selection is the same.
TEST(details_panel, working_directory_key_marks_unstaged_and_staged_changes) {
    frame_fixture f;
    const lazy_details_key_t clean = make_lazy_details_key(f.page);
    EXPECT_EQ(clean, lazy_details_key_t{});
    f.page.modified_files.push_back(working_file("a.txt", true));
    const lazy_details_key_t unstaged = make_lazy_details_key(f.page);
    EXPECT_EQ(unstaged.commit.bytes[0], 1);
    EXPECT_EQ(unstaged.commit.bytes[1], 0);
    // The first staged change flips byte 1 although the selection stayed.
    f.page.staged_files.push_back(changed_file("b.txt"));
    const lazy_details_key_t both = make_lazy_details_key(f.page);
    EXPECT_EQ(both.commit.bytes[1], 1);
    EXPECT_NE(both, unstaged);
    // Predicted changes count too.
    frame_fixture predicted;
    // Both file lists are empty here, so the two flags can come only from the snapshot bits.
    predicted.page.snapshot_change_bits = 2 | 4;
    EXPECT_EQ(make_lazy_details_key(predicted.page).commit.bytes[0], 1);
    EXPECT_EQ(make_lazy_details_key(predicted.page).commit.bytes[1], 1);
    // A commit row's key holds its ids untouched.
    frame_fixture commits;
    commits.make_history(3);
    // The modified file is there to show that its flag does not leak into the id of a selected
    // commit.
    commits.page.modified_files.push_back(working_file("a.txt", true));
    // The end is exclusive: rows 0 and 1 are selected, so commit is row 0 and last_selected is row
    // 1.
    commits.select_rows(0, 2);
    const lazy_details_key_t rows = make_lazy_details_key(commits.page);
    EXPECT_EQ(rows.commit, commits.row_id(0));
    EXPECT_EQ(rows.last_selected, commits.row_id(1));
    commits.page.mode = ui_mode::blame;
    EXPECT_EQ(make_lazy_details_key(commits.page).mode, ui_mode::blame);
}

// Each case renders a settled page, changes it and renders again. No diff, blame or text is
// delivered after the change, so only the wait's end can release the old picture.
TEST(details_panel, panel_keeps_the_old_picture_until_ready_or_the_wait_passes) {
    struct wait_case {
        const char* name;
        std::function<void(frame_fixture&)> change; // made after the first render
        int32_t wait_ms;
    };
    const std::vector<wait_case> cases = {
        {"first unstaged change",
         [](frame_fixture& f) { f.page.modified_files.push_back(working_file("a", true)); }, 500},
        {"first staged change beside an unstaged one",
         [](frame_fixture& f) {
             // Both lists change between the same two renders, and the staged file brings the wait
             // down from the 500 of the case above to 150.
             f.page.modified_files.push_back(working_file("a", true));
             f.page.staged_files.push_back(changed_file("b"));
         },
         150},
        {"a commit selected", [](frame_fixture& f) { f.select_rows(0, 1); }, 150},
        {"blame mode",
         [](frame_fixture& f) {
             // Blame takes its rows from filtered_history, so they are filled in for the selected
             // row to name a commit.
             f.page.filtered_history.rows = f.page.history.rows;
             f.select_rows(0, 1);
             f.page.mode = ui_mode::blame;
         },
         1000},
    };
    for (const wait_case& c : cases) {
        SCOPED_TRACE(c.name);
        frame_fixture f;
        f.make_history(2);
        f.render();
        auto* lazy = page_test::find_control<page_test::details_container>(*f.made);
        ASSERT_NE(lazy, nullptr);
        EXPECT_FALSE(lazy->frozen());
        c.change(f);
        EXPECT_EQ(details_wait_ms(f.page), c.wait_ms);
        // Checked before the render because a page that is ready would show its new content at
        // once and never freeze.
        EXPECT_FALSE(ready_now(f.page));
        f.rerender();
        EXPECT_TRUE(lazy->frozen());
        // The timers move only when told to, which makes the edge exact: with a wait of 500 the
        // panel is still frozen at 499 and released at 500.
        f.timers.advance(c.wait_ms - 1);
        EXPECT_TRUE(lazy->frozen());
        f.timers.advance(1);
        EXPECT_FALSE(lazy->frozen());
    }
}

TEST(details_panel, readiness_counts_delivered_diffs_of_the_shown_files) {
    frame_fixture f;
    // A clean working directory with nothing to diff is ready at once; a pending prediction is not.
    EXPECT_TRUE(ready_now(f.page));
    f.page.snapshot_change_bits = 1;
    EXPECT_FALSE(ready_now(f.page));
    f.page.snapshot_change_bits = 0;

    // A commit: nothing before its comparison arrives; then once each of its few files' diffs
    // arrived, or as soon as the comparison has more than 400 files.
    f.make_history(2);
    f.select_rows(0, 1);
    EXPECT_FALSE(ready_now(f.page));
    // The reference is kept because the file list of this same comparison is replaced further
    // down.
    loaded_tree_diff& diff = f.deliver_tree_diff({changed_file("a"), changed_file("b")});
    EXPECT_FALSE(ready_now(f.page));
    const repository_subscription wanted = f.subscribe();
    ASSERT_EQ(wanted.file_diffs.size(), 2u);
    // The entries carry a null diff, so readiness has to come from the key and the load state
    // alone.
    for (const file_diff_key& key : wanted.file_diffs)
        f.page.file_diffs.push_back({key, loaded_file_diff::load_state::loaded, nullptr});
    EXPECT_TRUE(ready_now(f.page));
    // Diffs of other files do not count.
    f.page.file_diffs.front().key.new_path = "elsewhere";
    EXPECT_FALSE(ready_now(f.page));
    // The two files and 401 more make 403, above the limit, so the page is ready although one
    // shown file still lacks its diff.
    std::vector<ostrel::diff_summary_entry> many = diff.entries();
    for (int i = 0; i < 401; ++i)
        many.push_back(changed_file("many" + std::to_string(i)));
    // The list is shared and const, so a longer copy takes its place instead of files being added
    // to it.
    diff.list = std::make_shared<const std::vector<ostrel::diff_summary_entry>>(std::move(many));
    EXPECT_TRUE(ready_now(f.page));
}

// The diffs the page asks for now: the first `settled` delivered (a failed read is as final as a
// loaded one), the next `waiting` still on their way.
void deliver_wanted_diffs(frame_fixture& f, size_t settled, size_t waiting) {
    const repository_subscription wanted = f.subscribe();
    // The loop also ends with the page's own wishes: if it wants fewer diffs than settled and
    // waiting add up to, the rest is ignored. Wanted diffs beyond that sum get no entry at all.
    for (size_t i = 0; i < wanted.file_diffs.size() && i < settled + waiting; ++i) {
        // With 2 settled and 1 waiting the states are loaded, failed, waiting: odd positions among
        // the settled ones fail.
        const loaded_file_diff::load_state state = i >= settled ? loaded_file_diff::load_state::waiting
                                                   : i % 2      ? loaded_file_diff::load_state::failed
                                                                : loaded_file_diff::load_state::loaded;
        f.page.file_diffs.push_back({wanted.file_diffs[i], state, nullptr});
    }
}

std::vector<ostrel::diff_summary_entry> numbered_files(int count) {
    std::vector<ostrel::diff_summary_entry> out;
    for (int i = 0; i < count; ++i)
        out.push_back(changed_file("f" + std::to_string(i)));
    return out;
}

// Each row fixes how many diffs must have settled before the details may show, and then asks the
// same page again in search mode, where no file diff is waited for.
TEST(details_panel, a_commits_details_wait_for_enough_file_diffs) {
    struct wait_case {
        int diff_files; // -1: the comparison has not arrived
        size_t settled; // loaded or failed
        size_t waiting;
        bool ready;
    };
    // With 3 files all 3 must settle, while with 10 files 8 are enough and 7 are not. An empty
    // comparison is ready at once. 400 files still wait for diffs and 401 do not, so the limit
    // itself is not over it.
    const wait_case cases[] = {
        {-1, 5, 0, false}, {3, 0, 3, false}, {3, 1, 2, false},  {3, 2, 1, false},   {3, 3, 0, true},
        {0, 0, 0, true},   {10, 8, 2, true}, {10, 7, 3, false}, {400, 0, 9, false}, {401, 0, 0, true},
    };
    for (const wait_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.diff_files << " files, " << c.settled << " settled");
        frame_fixture f;
        f.make_history(3);
        f.select_rows(1, 2);
        // With -1 the comparison stays away, and diffs delivered without it must not make the page
        // ready.
        if (c.diff_files >= 0)
            f.deliver_tree_diff(numbered_files(c.diff_files));
        deliver_wanted_diffs(f, c.settled, c.waiting);
        EXPECT_EQ(ready_now(f.page), c.ready);
        // A search shows only the diff's matched files, none here: nothing to wait for.
        f.page.mode = ui_mode::search;
        // The results hold the same rows as the history, so the selected row 1 still names the
        // same commit.
        f.page.filtered_history.rows = f.page.history.rows;
        // Search still needs the comparison to know which files match, so only the -1 case stays
        // unready.
        EXPECT_EQ(ready_now(f.page), c.diff_files >= 0);
    }
}

TEST(details_panel, the_commit_dialog_waits_for_its_files_and_a_settled_snapshot) {
    frame_fixture f;
    f.page.modified_files = {working_file("a", true), working_file("b", true)};
    f.page.staged_files = {changed_file("c")};
    f.page.untracked_files = {working_file("u", false)}; // shown without a diff to wait for
    // The dialog wants three diffs, for a, b and c. Two settle, one as loaded and one as failed,
    // and the third waits.
    deliver_wanted_diffs(f, 2, 1);
    // Three and not four: the untracked file is not among the diffs the page asks for.
    ASSERT_EQ(f.page.file_diffs.size(), 3u);
    EXPECT_FALSE(ready_now(f.page)) << "one diff is still on its way";
    // The waiting entry was added last, so this settles the only open diff; the failed one before
    // it already counts.
    f.page.file_diffs.back().state = loaded_file_diff::load_state::loaded;
    EXPECT_TRUE(ready_now(f.page)) << "every file's diff is there";
    f.page.history_selection = index_set({{-1, 0}});
    EXPECT_TRUE(ready_now(f.page)) << "the working-directory row is the commit dialog";
    // All diffs are still delivered at this point, so the bit alone takes the readiness away.
    f.page.snapshot_change_bits = 2;
    EXPECT_FALSE(ready_now(f.page)) << "a predicted snapshot is not the files' real state";
}

// Walks one fixture through blame, tree and merge, adding or removing one piece at a time. The
// steps build on each other: the blames and blobs left by one are the starting point of the next,
// so their order matters.
TEST(details_panel, blame_and_tree_details_need_the_blame_and_the_text) {
    frame_fixture f;
    f.make_history(2);
    f.select_rows(0, 1);
    const ostrel::object_id top = f.row_id(0), root = f.row_id(1);

    // Blame from the root down to the selection, which renamed old.txt to new.txt.
    f.page.mode = ui_mode::blame;
    f.page.filtered_history.rows = f.page.history.rows;
    f.page.blame.commit_id = root;
    f.page.blame.path = "old.txt";
    EXPECT_FALSE(ready_now(f.page));
    // The blame runs from the root to the selection and holds the file's name at both ends, which
    // is how the page learns that the text to wait for is new.txt.
    f.page.blames = {blame_of(root, top, "old.txt", "new.txt")};
    f.page.blobs = {blob_at(top, "old.txt")};
    EXPECT_FALSE(ready_now(f.page)) << "the text is the file's at the selection, new.txt";
    f.page.blobs.push_back(blob_at(top, "new.txt"));
    EXPECT_TRUE(ready_now(f.page));

    // The tree view shows the blame and text of the chosen entry, once the tree is there.
    f.page.mode = ui_mode::history;
    f.page.side_bar_tab = side_bar_tab_kind::table_of_contents;
    f.page.toc_mode = true;
    f.page.details_view = {section_commit_tree, 1};
    // Here the blame starts at the selection itself. It is delivered before the tree, and without
    // the tree the page cannot tell that entry 1 is src/a.txt.
    f.page.blames = {blame_of(top, top, "src/a.txt", "src/a.txt")};
    f.page.blobs.clear();
    EXPECT_FALSE(ready_now(f.page)) << "the tree has not arrived";
    auto tree = std::make_shared<tree_data>();
    tree->nodes = {{-1, 1, "src"}, {0, 0, "a.txt"}};
    f.page.trees[top] = tree;
    // The tree now gives the path and the blame matches it, so only the text is missing.
    EXPECT_FALSE(ready_now(f.page));
    f.page.blobs = {blob_at(top, "src/a.txt")};
    EXPECT_TRUE(ready_now(f.page));
    f.page.blames.clear();
    EXPECT_FALSE(ready_now(f.page)) << "the entry's blame is gone";
    // The tree has entries 0 and 1 only, so 2 names no file. The blames are still empty, and that
    // must not hold the page back.
    f.page.details_view = {section_commit_tree, 2};
    EXPECT_TRUE(ready_now(f.page)) << "an entry outside the tree has nothing to wait for";

    // Nothing is delivered for this mode either; merge details have no blame or text to wait for.
    f.page.mode = ui_mode::merge;
    EXPECT_TRUE(ready_now(f.page));
}

} // namespace

namespace {

TEST(details_panel, badge_lane_is_the_rows_node_lane_or_zero) {
    page_test::frame_fixture f;
    f.make_history(3);
    // One lane entry for each of the three rows; row 0 keeps its default and is not asked about.
    f.page.history.row_lanes.resize(3);
    f.page.history.row_lanes[1].node_lane = 4;
    f.page.history.row_lanes[2].node_lane = -1; // every lane was busy
    EXPECT_EQ(history_lane_of(f.page, f.page, f.row_id(1)), 4);
    EXPECT_EQ(history_lane_of(f.page, f.page, f.row_id(2)), 0);
    // An id that no row has gives 0 as well, so a caller cannot tell it from a real lane 0.
    EXPECT_EQ(history_lane_of(f.page, f.page, browse_test::id_of(0x77)), 0);
    // Search and blame look in their own rows.
    f.page.mode = ui_mode::search;
    // The filtered rows are empty here, so the commit is not found, although it has lane 4 in the
    // history.
    EXPECT_EQ(history_lane_of(f.page, f.page, f.row_id(1)), 0);
}

} // namespace
