// The tables of contents over the page's table-of-contents model: the working directory's groups
// (rows, first rows, collapsed untracked group, the recently-modified marks on a fixed clock), the
// commit's changes and tree (depths, parents, counts, what a click may select), the posts of
// selections and mode buttons, the menus per row kind and the lazy hold of a commit's list.
#include "corvane/views/contents/table_of_contents.h"

#include "core/memory/memory_arena.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/operations/reads/load_tree_operation.h"
#include "corvane/views/contents/table_of_contents_rows.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/index/index.h"
#include "ostrel/status/working_changes.h"
#include "platform/menu/menu_item.h"
#include "render/support/text_font_support.h"
#include "support/temp_dir.h"
#include "ui/builders/containers/context_variable_builder.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/lazy/lazy_pixel_container_control.h"
#include "ui/builders/tree/tree_builder.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/eliding_label_control.h"
#include "ui/widgets/labels/header_label_control.h"

#include "corvane/views/support/control_search.h"
#include "ui/builders/support/manual_timers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace resources_test {
namespace {

using views_test::controls_of;
using views_test::find_control;

// Times here are in nanoseconds. The LL factors keep the products in 64 bits: now is 1.7 times 10
// to the 18th, far above the 32-bit range and below the signed 64-bit limit of about 9.2 times 10
// to the 18th.
constexpr int64_t hour = 3600LL * 1000000000LL;
constexpr int64_t now = 1700000000LL * 1000000000LL;

ostrel::object_id id_of(uint8_t byte) {
    ostrel::object_id id{};
    id.bytes[0] = byte;
    return id;
}

ostrel::working_diff_entry working_file(const std::string& path, int64_t mtime = 0) {
    ostrel::working_diff_entry entry;
    entry.path = path;
    entry.mtime = mtime;
    return entry;
}

// An id byte of zero means that this side of the change has no file, and its id keeps the default.
// So the arguments "", "new.c", 0, 3 make an added file and "old.c", "moved.c", 4, 5 a renamed
// one.
ostrel::diff_summary_entry change(const std::string& old_path, const std::string& new_path, uint8_t old_id,
                                  uint8_t new_id) {
    ostrel::diff_summary_entry entry;
    entry.old_path = old_path;
    entry.new_path = new_path;
    if (old_id)
        entry.old_id = id_of(old_id);
    if (new_id)
        entry.new_id = id_of(new_id);
    return entry;
}

// The text a made row shows: "# heading" or the file label, with "[x]" for a close button and
// "*" for a recently-modified mark.
std::string describe(control_builder& builder) {
    // The searches below return raw pointers into this row, so it is held until the text is
    // complete.
    const SP<control> made = builder.create();
    std::string out;
    if (auto* heading = find_control<header_label_control>(*made))
        out = "# " + heading->raw_text();
    else if (auto* label = find_control<eliding_label_control>(*made))
        out = label->text();
    // Hidden icons do not count, because a heading can keep its icon as a hidden placeholder.
    // Headings get no star at all; the test of recent files checks theirs through the tool tip.
    for (control* icon : controls_of<control>(*made))
        if (std::string(icon->class_name()) == "icon_recent table_of_contents_icon" && icon->visible() &&
            !out.starts_with("#"))
            out += " *";
    if (!controls_of<button_control>(*made).empty())
        out += " [x]";
    return out;
}

// Goes by the row count and not by what is expanded, so files under a collapsed heading are listed
// as well.
std::vector<std::string> rows_of(tree_builder& tree) {
    std::vector<std::string> out;
    for (uint64_t row = 0; row < tree.row_count; ++row)
        out.push_back(describe(*tree.row_function(row, true)));
    return out;
}

// The captions all differ, so the captions of an opened menu tell which of these files it was
// built from.
const char* const fixture_menus[][2] = {
    {"File.velvane-menu", R"([{"caption": "Open", "command": "open_file"}])"},
    {"Commit File.velvane-menu", R"([{"caption": "Revert", "command": "revert_file"}])"},
    {"Unmerged File.velvane-menu", R"([{"caption": "Resolve", "command": "resolve"}])"},
    {"Unmerged File Section.velvane-menu", R"([{"caption": "Resolve all", "command": "resolve_all"}])"},
    {"Modified File.velvane-menu", R"([{"caption": "Stage", "command": "stage"}])"},
    {"Modified File Section.velvane-menu", R"([{"caption": "Stage all", "command": "stage_all"}])"},
    {"Untracked File.velvane-menu", R"([{"caption": "Add", "command": "add"}])"},
    {"Untracked File Section.velvane-menu", R"([{"caption": "Add all", "command": "add_all"}])"},
    {"Index File.velvane-menu", R"([{"caption": "Unstage", "command": "unstage"}])"},
    {"Index File Section.velvane-menu", R"([{"caption": "Unstage all", "command": "unstage_all"}])"},
};

// Holds one page with its model and the services the trees need, and collects what the trees post.
// The trees and callbacks made in a test refer to these members, so none may outlive the fixture.
class table_of_contents_test : public resource_fixture {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
    // The menu files are written before the packages are mounted, so that the loader can find
    // them. The timers are manual, which lets a test step the hold of a commit's list exactly.
    void SetUp() override {
        for (const auto& [name, text] : fixture_menus)
            test_support::write_file(dir / ("packages/Default/" + std::string(name)), text);
        mount({{"Packages/", dir / "packages", {}}});
        services.menus = &loader;
        services.view.timers = &timers.timers;
    }

    // Unmerged and staged files are appended to the page while modified and untracked ones replace
    // what is there, so a second call needs a fresh page. The page's lists are filled first, since
    // the model is set from them.
    void set_working(std::vector<std::string> unmerged, std::vector<ostrel::working_diff_entry> modified,
                     std::vector<ostrel::working_diff_entry> untracked, std::vector<std::string> staged) {
        for (std::string& path : unmerged) {
            ostrel::unmerged_file file;
            file.path = std::move(path);
            page.unmerged_files.push_back(std::move(file));
        }
        page.modified_files = std::move(modified);
        page.untracked_files = std::move(untracked);
        for (const std::string& path : staged)
            page.staged_files.push_back(change(path, "", 1, 2));
        table_of_contents_model& model = page.table_of_contents;
        model.set_unmerged_files(page.unmerged_files, changes, row_animation::none);
        model.set_modified_files(page.modified_files, changes, row_animation::none);
        model.set_untracked_files(page.untracked_files, changes, row_animation::none);
        model.set_staged_files(page.staged_files, changes, row_animation::none);
        // Drops the row steps recorded while filling, so a test sees only the steps it causes
        // itself.
        changes.clear();
    }

    // The menu of a row as the tree opens it, one caption per item.
    std::vector<std::string> menu_of(tree_builder& tree, int32_t row) {
        // The items live in this local root, so the captions are copied out before it goes. A
        // separator shows up as the caption "-".
        menu_item_t root;
        tree.add_menu_items(row, root, arena);
        std::vector<std::string> captions;
        for (const menu_item_t& item : root.children)
            captions.push_back(item.caption);
        return captions;
    }

    // Picks the details view messages out of all that was posted, in order. Other kinds are
    // skipped, so a test that cares about them has to look at posted itself. Nothing is cleared
    // here.
    std::vector<file_selection_target> posted_targets() {
        std::vector<file_selection_target> out;
        for (const browse_page_message& m : posted)
            if (const auto* view = std::get_if<browse_messages::set_details_view>(&m.payload))
                out.push_back(view->target);
        return out;
    }

    manual_timers timers;
    browse_page page;
    browse_page_changes changes;
    table_of_contents_services services;
    memory_arena arena{2048, 2048};
    std::vector<browse_page_message> posted;
    browse_page_post post = [this](browse_page_message&& m) { posted.push_back(std::move(m)); };
};

TEST_F(table_of_contents_test, working_directory_groups_show_their_headings_and_first_rows) {
    struct case_t {
        bool unmerged;
        bool untracked;
        std::vector<std::string> rows;
        int32_t untracked_heading;
    };
    const std::vector<case_t> cases = {
        {false, false, {"# Modified Files (2)", "m1", "m2", "# Staged Files (1)", "s1"}, -1},
        {true,
         false,
         {"# Unmerged Files (1)", "u1", "# Modified Files (2)", "m1", "m2", "# Staged Files (1)", "s1"},
         -1},
        {false,
         true,
         {"# Modified Files (2)", "m1", "m2", "# Untracked Files (1)", "t1", "# Staged Files (1)", "s1"},
         3},
        {true,
         true,
         {"# Unmerged Files (1)", "u1", "# Modified Files (2)", "m1", "m2", "# Untracked Files (1)", "t1",
          "# Staged Files (1)", "s1"},
         5},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(::testing::Message() << "unmerged " << c.unmerged << " untracked " << c.untracked);
        // Each case needs an empty page, because set_working appends to two of the lists.
        // Rebuilding it in place keeps the address, and the tree of the previous case is already
        // gone at this point.
        page.~browse_page();
        new (&page) browse_page();
        set_working(c.unmerged ? std::vector<std::string>{"u1"} : std::vector<std::string>{},
                    {working_file("m1"), working_file("m2")},
                    c.untracked ? std::vector{working_file("t1")} : std::vector<ostrel::working_diff_entry>{},
                    {"s1"});
        auto tree = make_commit_dialog_tree(page, page.details_view, services, changes, post, now);
        EXPECT_EQ(rows_of(*tree), c.rows);
        // Headings are parents of their files, and only the untracked group starts collapsed.
        for (int32_t row = 0; row < static_cast<int32_t>(tree->row_count); ++row) {
            // The leading # of the expected text tells headings from files. Both sit at depth 0: a
            // file belongs to its heading through parent_of alone, not through a deeper level.
            const bool heading = c.rows[static_cast<size_t>(row)].starts_with("#");
            EXPECT_EQ(tree->has_children(row), heading) << row;
            EXPECT_EQ(tree->parent_of(row) == -1, heading) << row;
            EXPECT_EQ(tree->depth_of(row), 0) << row;
            EXPECT_EQ(tree->initially_expanded(row), row != c.untracked_heading) << row;
        }
        // Picking the first modified file posts its entry; the staged heading posts its section.
        const int32_t first_modified = c.unmerged ? 3 : 1;
        // Three rows come before the first modified file when there is an unmerged group (its
        // heading, u1 and the modified heading), otherwise just the modified heading.
        EXPECT_EQ(tree->parent_of(first_modified), first_modified - 1);
        EXPECT_EQ(tree->descendant_count(first_modified - 1), 2);
        posted.clear();
        // This is the row of m2, the second modified file, so the posted index is 1: positions
        // within a section do not count the heading.
        tree->on_selection_changed(first_modified + 1, index_set({{first_modified + 1, first_modified + 2}}));
        // The last group is a heading and one file, so the row count minus 2 is the staged
        // heading; with five rows that is row 3. A heading posts index -1, and row -1, no
        // selection, posts section_none.
        tree->on_selection_changed(static_cast<int32_t>(tree->row_count) - 2, index_set());
        tree->on_selection_changed(-1, index_set());
        EXPECT_EQ(posted_targets(), (std::vector<file_selection_target>{
                                        {section_modified, 1}, {section_staged, -1}, {section_none, -1}}));
    }
}

TEST_F(table_of_contents_test, the_selected_file_is_selected_and_gets_the_close_button) {
    set_working({}, {working_file("m1"), working_file("m2")}, {working_file("t1")}, {"s1", "s2"});
    struct case_t {
        file_selection_target selected;
        std::vector<index_set::range> rows;
        int32_t close_row;
    };
    // The rows are 0 modified heading, 1 m1, 2 m2, 3 untracked heading, 4 t1, 5 staged heading, 6
    // s1 and 7 s2. A selection is a half-open range, so 7 to 8 is s2 alone. A selected heading is
    // marked but gets no close button, and index 9, which no staged file has, selects nothing.
    const std::vector<case_t> cases = {
        {{section_none, -1}, {}, -1},         {{section_modified, -1}, {{0, 1}}, -1},
        {{section_modified, 1}, {{2, 3}}, 2}, {{section_untracked, 0}, {{4, 5}}, 4},
        {{section_staged, 1}, {{7, 8}}, 7},   {{section_staged, 9}, {}, -1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.selected.section << "/" << c.selected.index);
        page.details_view = c.selected;
        auto tree = make_commit_dialog_tree(page, page.details_view, services, changes, post, now);
        EXPECT_EQ(tree->selection.ranges(), c.rows);
        for (int32_t row = 0; row < static_cast<int32_t>(tree->row_count); ++row)
            EXPECT_EQ(describe(*tree->row_function(static_cast<uint64_t>(row), false)).ends_with("[x]"),
                      row == c.close_row)
                << row;
    }
}

TEST_F(table_of_contents_test, untracked_files_changed_within_a_day_are_marked) {
    // The limit is 24 hours before the clock: 25 hours is too old, 23 hours is recent, and a time
    // that lies ahead of the clock counts as recent too.
    set_working({}, {},
                {working_file("old", now - 25 * hour), working_file("fresh", now - 23 * hour),
                 working_file("future", now + hour)},
                {});
    auto tree = make_commit_dialog_tree(page, page.details_view, services, changes, post, now);
    EXPECT_EQ(rows_of(*tree), (std::vector<std::string>{"# Modified Files (0)", "# Untracked Files (3)",
                                                        "old", "fresh *", "future *", "# Staged Files (0)"}));
    const SP<control> heading = tree->row_function(1, true)->create();
    std::vector<std::string> tips;
    for (icon_control* icon : controls_of<icon_control>(*heading))
        tips.push_back(icon->tool_tip);
    EXPECT_EQ(tips, std::vector<std::string>{"2 recently modified"});

    // A day later the file changed 23 hours before is no longer recent, and after another two
    // hours nothing is: the heading keeps a hidden placeholder icon.
    EXPECT_EQ(
        rows_of(*make_commit_dialog_tree(page, page.details_view, services, changes, post, now + hour))[3],
        "fresh");
    // One hour on, fresh is exactly 24 hours old and already unmarked, so the limit itself is
    // excluded. At 26 hours on, future has become 25 hours old and the last mark is gone.
    auto later = make_commit_dialog_tree(page, page.details_view, services, changes, post, now + 26 * hour);
    EXPECT_EQ(rows_of(*later)[4], "future");
    const SP<control> quiet = later->row_function(1, true)->create();
    for (icon_control* icon : controls_of<icon_control>(*quiet))
        EXPECT_FALSE(icon->visible());
    // Without a clock (zero) nothing counts as recent.
    EXPECT_EQ(rows_of(*make_commit_dialog_tree(page, page.details_view, services, changes, post, 0))[4],
              "future");
}

TEST_F(table_of_contents_test, working_directory_menus_follow_the_row_kind) {
    set_working({"u1"}, {}, {working_file("t1")}, {"s1"});
    auto tree = make_commit_dialog_tree(page, page.details_view, services, changes, post, now);
    ASSERT_EQ(rows_of(*tree),
              (std::vector<std::string>{"# Unmerged Files (1)", "u1", "# Modified Files (0)",
                                        "# Untracked Files (1)", "t1", "# Staged Files (1)", "s1"}));
    using menu = std::vector<std::string>;
    EXPECT_EQ(menu_of(*tree, 0), menu{"Resolve all"});
    // A file's menu is the one for its kind of row, a separator and then the shared file menu.
    EXPECT_EQ(menu_of(*tree, 1), (menu{"Resolve", "-", "Open"}));
    EXPECT_EQ(menu_of(*tree, 2), menu{}) << "an empty group's heading opens no menu";
    EXPECT_EQ(menu_of(*tree, 3), menu{"Add all"});
    EXPECT_EQ(menu_of(*tree, 4), (menu{"Add", "-", "Open"}));
    EXPECT_EQ(menu_of(*tree, 5), menu{"Unstage all"});
    EXPECT_EQ(menu_of(*tree, 6), (menu{"Unstage", "-", "Open"}));

    // A filter that hides every staged file leaves its heading without a menu.
    page.table_of_contents.filter_visible = true;
    page.table_of_contents.set_filter("zzz");
    page.table_of_contents.refilter({}, {}, nullptr, nullptr, changes);
    auto filtered = make_commit_dialog_tree(page, page.details_view, services, changes, post, now);
    EXPECT_EQ(rows_of(*filtered).back(), "# Staged Files (0)");
    EXPECT_EQ(menu_of(*filtered, static_cast<int32_t>(filtered->row_count) - 1), menu{});
}

TEST_F(table_of_contents_test, working_directory_row_steps_are_shifted_past_the_rows_in_front) {
    set_working({"u1"}, {working_file("m1")}, {working_file("t1")}, {"s1"});
    // A second staged file and a second modified file arrive; the untracked heading goes.
    page.staged_files.push_back(change("s2", "", 1, 2));
    // The staged step is recorded before the modified one, yet the tree lists them the other way
    // round, by their place among all rows.
    page.table_of_contents.set_staged_files(page.staged_files, changes, row_animation::animated);
    page.modified_files.push_back(working_file("m2"));
    page.table_of_contents.set_modified_files(page.modified_files, changes, row_animation::animated);
    auto tree = make_commit_dialog_tree(page, page.details_view, services, changes, post, now);
    // Rows: 0 unmerged heading, 1 u1, 2 modified heading, 3 m1, 4 m2, 5 untracked heading, 6 t1,
    // 7 staged heading, 8 s1, 9 s2.
    ASSERT_EQ(tree->changes.size(), 2u);
    EXPECT_EQ(tree->changes[0].index, 4); // m2
    EXPECT_EQ(tree->changes[0].inserted, 1);
    // In front are 2 unmerged, 3 modified and 2 untracked rows, then the staged heading and s1: 7
    // + 2 = 9. The 3 includes m2, so the shift is taken from the counts after both changes.
    EXPECT_EQ(tree->changes[1].index, 9); // s2
    EXPECT_EQ(tree->changes[1].inserted, 1);
}

// The data of one commit in both forms: a changed, an added and a renamed file as records, and a
// small folder tree. Model and inputs are given pointers to them, so the fixture must live as long
// as the trees built from it.
struct commit_fixture {
    std::vector<ostrel::diff_summary_entry> records{change("a.c", "", 1, 2), change("", "new.c", 0, 3),
                                                    change("old.c", "moved.c", 4, 5)};
    tree_data tree;

    commit_fixture() {
        // src/, src/x.c, src/sub/, src/sub/y.c, readme
        auto node = [&](int32_t parent, uint32_t below, const char* name) {
            tree.nodes.push_back({parent, below, name});
        };
        // The numbers are the index of the parent node, -1 at the top, and how many nodes lie
        // below at any depth: src counts x.c, sub and y.c. Nodes stand in depth-first order, a
        // folder directly before its contents.
        node(-1, 3, "src");
        node(0, 0, "x.c");
        node(0, 1, "sub");
        node(2, 0, "y.c");
        node(-1, 0, "readme");
    }
};

// The inputs the page render hands the commit's list, read from the page as it renders.
commit_contents_inputs inputs_of(const browse_page& page,
                                 const std::vector<ostrel::diff_summary_entry>* changes,
                                 const tree_data* tree) {
    // The mode, the commit and the tab are read once, so a test has to set them on the page before
    // this call. The page itself is passed by pointer, so its later changes are still seen through
    // the inputs.
    commit_contents_inputs inputs;
    inputs.working = &page;
    inputs.history = &page;
    inputs.changes = changes;
    inputs.tree = tree;
    inputs.tree_mode = table_of_contents_mode(page) == 1;
    inputs.commit = selected_commit(page);
    inputs.base = selected_commit_id(page);
    inputs.contents_tab = page.side_bar_tab == side_bar_tab_kind::table_of_contents;
    return inputs;
}

TEST_F(table_of_contents_test, a_commits_changes_list_every_file_under_one_heading) {
    commit_fixture f;
    page.table_of_contents.set_commit_changes(id_of(9), id_of(8), &f.records, changes, row_animation::none,
                                              true);
    changes.clear();
    page.details_view = {section_commit_changes, 2};
    const commit_contents_inputs inputs = inputs_of(page, &f.records, nullptr);
    auto tree = make_commit_details_tree(inputs, services, changes, post);
    ASSERT_TRUE(tree);
    const std::vector<std::string> rows = rows_of(*tree);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "# Changes (3)");
    // Entry 2 is selected through the details view and stands one row further down, in row 3,
    // because of the heading.
    EXPECT_EQ(tree->selection.ranges(), (std::vector<index_set::range>{{3, 4}}));
    EXPECT_TRUE(rows[3].ends_with("[x]"));
    for (int32_t row = 1; row < 4; ++row) {
        EXPECT_EQ(tree->depth_of(row), 0);
        EXPECT_EQ(tree->parent_of(row), 0);
        EXPECT_FALSE(tree->has_children(row));
    }
    EXPECT_EQ(tree->descendant_count(0), 3);
    EXPECT_FALSE(tree->toggle_on_click);
    EXPECT_EQ(tree->selectable_nodes, selectable_nodes_mode::all);

    // The renamed file's row carries both paths and ids for its menus.
    context_variable_map variables;
    const SP<control> renamed = tree->row_function(static_cast<uint64_t>(3), true)->create();
    renamed->add_context_variables(variables, nullptr);
    // entry_of_row counts rows within the section, so tree row 3 is asked for as 2. The answer is
    // looked up and not assumed, since a row and its record need not share a number.
    const int32_t entry = page.table_of_contents.entry_of_row(section_commit_changes, 2);
    const ostrel::diff_summary_entry& record = f.records[static_cast<size_t>(entry)];
    EXPECT_EQ(variables["path"], record.new_path.empty() ? record.old_path : record.new_path);
    EXPECT_EQ(variables["from_path"], record.old_path);
    EXPECT_EQ(variables["to"], ostrel::to_hex(record.new_id));

    using menu = std::vector<std::string>;
    EXPECT_EQ(menu_of(*tree, 0), menu{});
    // The shared file menu comes first here and the commit's own after it, the reverse of the
    // working directory's order.
    EXPECT_EQ(menu_of(*tree, 1), (menu{"Open", "-", "Revert"}));

    // Picking a row posts its entry; the heading clears a selected file, and nothing when the
    // heading was already the selection.
    tree->on_selection_changed(1, index_set({{1, 2}}));
    tree->on_selection_changed(0, index_set({{0, 1}}));
    // The inputs point at the page, so the tree made next sees that no file is selected. Its
    // heading click then posts nothing, and the list below holds two targets instead of three.
    page.details_view = {section_none, -1};
    auto overview = make_commit_details_tree(inputs, services, changes, post);
    overview->on_selection_changed(0, index_set({{0, 1}}));
    EXPECT_EQ(posted_targets(),
              (std::vector<file_selection_target>{
                  {section_commit_changes, page.table_of_contents.entry_of_row(section_commit_changes, 0)},
                  {section_none, -1}}));
}

TEST_F(table_of_contents_test, a_commits_tree_nests_folders_that_start_collapsed) {
    commit_fixture f;
    page.toc_mode = true;
    page.table_of_contents.set_commit_tree(id_of(9), &f.tree, changes, row_animation::none, true);
    changes.clear();
    const commit_contents_inputs inputs = inputs_of(page, nullptr, &f.tree);
    auto tree = make_commit_details_tree(inputs, services, changes, post);
    ASSERT_TRUE(tree);
    EXPECT_EQ(rows_of(*tree), (std::vector<std::string>{"# Tree (5)", "src", "x.c", "sub", "y.c", "readme"}));
    // Tree rows are nodes shifted by one for the heading. Node 3, y.c, has node 2 as parent, so
    // row 4 has parent 3; the heading has all 5 nodes below it. Unlike the flat lists, top-level
    // nodes stand at depth 1.
    const std::vector<int32_t> depths{0, 1, 2, 2, 3, 1}, parents{-1, 0, 1, 1, 3, 0},
        children{5, 3, 0, 1, 0, 0};
    for (int32_t row = 0; row < 6; ++row) {
        EXPECT_EQ(tree->depth_of(row), depths[static_cast<size_t>(row)]) << row;
        EXPECT_EQ(tree->parent_of(row), parents[static_cast<size_t>(row)]) << row;
        EXPECT_EQ(tree->descendant_count(row), children[static_cast<size_t>(row)]) << row;
        EXPECT_EQ(tree->initially_expanded(row), row == 0) << row;
    }
    // Only files can be selected, so a click on a folder is free to open or close it.
    EXPECT_TRUE(tree->toggle_on_click);
    EXPECT_EQ(tree->selectable_nodes, selectable_nodes_mode::leaves);

    context_variable_map variables;
    tree->row_function(4, true)->create()->add_context_variables(variables, nullptr);
    EXPECT_EQ(variables["path"], "src/sub/y.c");
    EXPECT_EQ(menu_of(*tree, 3), std::vector<std::string>{}) << "folders open no menu";
    EXPECT_EQ(menu_of(*tree, 4), std::vector<std::string>{"Open"});
    tree->on_selection_changed(4, index_set({{4, 5}}));
    EXPECT_EQ(posted_targets(), (std::vector<file_selection_target>{{section_commit_tree, 3}}));

    // A filter keeps the folders on the way to each match and counts them.
    page.table_of_contents.filter_visible = true;
    page.table_of_contents.set_filter("y.c");
    page.table_of_contents.refilter(id_of(9), {}, nullptr, &f.tree, changes);
    changes.clear();
    auto filtered = make_commit_details_tree(inputs, services, changes, post);
    EXPECT_EQ(rows_of(*filtered), (std::vector<std::string>{"# Tree (3)", "src", "sub", "y.c"}));
    // x.c and readme drop out and the numbers close up: sub is now row 2, so y.c has parent 2, and
    // src is left with 2 nodes below it instead of 3.
    EXPECT_EQ(filtered->parent_of(3), 2);
    EXPECT_EQ(filtered->descendant_count(1), 2);
}

TEST_F(table_of_contents_test, the_mode_buttons_post_by_where_the_list_is_shown) {
    commit_fixture f;
    page.table_of_contents.set_commit_changes(id_of(9), id_of(8), &f.records, changes, row_animation::none,
                                              true);
    changes.clear();
    struct case_t {
        bool contents_tab;
        bool tree_mode;
        const char* button;
        size_t kind;
        file_selection_target target;
    };
    // On the contents tab the button of the other mode posts view_tree or exit_tree_mode; on the
    // history tab it posts the heading of the wanted list, index -1, as the details view. The last
    // case presses the button of the mode already shown, which selects the heading of its list.
    const std::vector<case_t> cases = {
        {true, false, "Tree", browse_page_kind<browse_messages::view_tree>, {}},
        {false,
         false,
         "Tree",
         browse_page_kind<browse_messages::set_details_view>,
         {section_commit_tree, -1}},
        {true, true, "Changes", browse_page_kind<browse_messages::exit_tree_mode>, {}},
        {false,
         true,
         "Changes",
         browse_page_kind<browse_messages::set_details_view>,
         {section_commit_changes, -1}},
        {true, true, "Tree", browse_page_kind<browse_messages::set_details_view>, {section_commit_tree, -1}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.contents_tab << c.tree_mode << c.button);
        page.side_bar_tab =
            c.contents_tab ? side_bar_tab_kind::table_of_contents : side_bar_tab_kind::history;
        page.toc_mode = c.tree_mode;
        posted.clear();
        const SP<control> made = render_commit_details_table_of_contents(inputs_of(page, &f.records, &f.tree),
                                                                         services, changes, post)
                                     ->create();
        // The mode buttons share a class name, so the label tells them apart. A button without a
        // label is passed over by the null check before the text is read.
        button_control* pressed = nullptr;
        for (button_control* button : controls_of<button_control>(*made))
            if (std::string(button->class_name()).find("table_of_contents_style_selector") !=
                    std::string::npos &&
                find_control<label_control>(*button) &&
                find_control<label_control>(*button)->text() == c.button)
                pressed = button;
        ASSERT_TRUE(pressed);
        pressed->on_click()(0, click_source{});
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].kind(), c.kind);
        if (c.kind == browse_page_kind<browse_messages::set_details_view>)
            EXPECT_EQ(std::get<browse_messages::set_details_view>(posted[0].payload).target, c.target);
    }
}

TEST_F(table_of_contents_test, a_commit_not_yet_loaded_holds_the_previous_list_for_150_ms) {
    commit_fixture f;
    page.table_of_contents.set_commit_changes(id_of(9), id_of(8), &f.records, changes, row_animation::none,
                                              true);
    changes.clear();
    const SP<control> made =
        render_commit_details_table_of_contents(inputs_of(page, &f.records, nullptr), services, changes, post)
            ->create();
    // A pointer into the made control, used again after both updates: they have to keep this
    // container, whose frozen state is what the test watches.
    auto* lazy = find_control<lazy_pixel_container_control<lazy_table_of_contents_key_t>>(*made);
    ASSERT_TRUE(lazy);
    EXPECT_FALSE(lazy->frozen());
    EXPECT_EQ(controls_of<eliding_label_control>(*made).size(), 0u) << "rows are made by the tree on demand";

    // A list whose data is missing (here the tree, after switching modes): the old picture stays
    // frozen until the hold ends.
    page.toc_mode = true;
    // The tree mode is on while the tree is passed as null, which is how the inputs say that the
    // data has not arrived.
    auto waiting = render_commit_details_table_of_contents(inputs_of(page, &f.records, nullptr), services,
                                                           changes, post);
    ASSERT_TRUE(waiting->can_update(made.get()));
    waiting->update(*made);
    EXPECT_TRUE(lazy->frozen());
    // The manual clock makes the limit exact: 149 ms still hold, and 1 ms more ends it at 150.
    timers.advance(149);
    EXPECT_TRUE(lazy->frozen());
    timers.advance(1);
    EXPECT_FALSE(lazy->frozen());

    // Data that is there shows at once under a new key.
    page.toc_mode = false;
    // The clock is not moved between this update and the check, so no hold may begin when the data
    // is there.
    render_commit_details_table_of_contents(inputs_of(page, &f.records, nullptr), services, changes, post)
        ->update(*made);
    EXPECT_FALSE(lazy->frozen());
}

} // namespace
} // namespace resources_test
