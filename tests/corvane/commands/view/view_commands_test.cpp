// The search, filter, blame, tree and file history commands: what each posts, the merge tool's
// guard in front of blame and file history, the file step, and the filters' focus rules.
#include "corvane/commands/view/view_commands.h"

#include "../support/command_fixture.h"
#include "../support/step_harness.h"
#include "core/json/json_reader.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "corvane/operations/reads/load_tree_operation.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using commands_test::command_fixture;
using commands_test::harness_for;
using commands_test::id_of;
using commands_test::json;
using commands_test::step_harness;

TEST(search_command, posts_the_query_and_remembers_the_place) {
    command_fixture f;
    // The third argument supplies the context variables. $who is replaced before the message is
    // posted, so author:$who is searched for as author:ann.
    ASSERT_TRUE(f.run("search", json(R"({"query": "author:$who"})"), {{"who", "ann"}}));
    ASSERT_EQ(f.kinds(), std::vector<size_t>{browse_page_kind<browse_messages::search>});
    // The payload carries the expanded text; a query still holding $who would fail here.
    EXPECT_EQ(f.payload<browse_messages::search>().query, "author:ann");
    EXPECT_TRUE(f.payload<browse_messages::search>().remember);
}

TEST(blame_command, the_line_counts_from_one_and_the_path_is_expanded) {
    const struct {
        const char* args;
        // The line the message should carry, counted from zero while the argument counts from one:
        // "12" becomes 11 and "1" becomes 0. "0" is held at 0 instead of going to -1, and a
        // missing line gives 0 as well.
        int64_t line;
    } cases[] = {
        {R"({"path": "$path", "line": "1"})", 0},
        {R"({"path": "$path", "line": "0"})", 0},
        {R"({"path": "$path", "line": "12"})", 11},
        {R"({"path": "$path"})", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Each case gets its own fixture, so the list of posted kinds holds nothing from the case
        // before.
        command_fixture f;
        ASSERT_TRUE(f.run("blame", json(c.args), {{"path", "src/a b.c"}}));
        ASSERT_EQ(f.kinds(), std::vector<size_t>{browse_page_kind<browse_messages::blame_file>});
        // The path goes out as it is, blank included and without quotes, because this message has
        // a field for it. file_history differs: it has to fit the path into a query.
        EXPECT_EQ(f.payload<browse_messages::blame_file>().path, "src/a b.c");
        EXPECT_EQ(f.payload<browse_messages::blame_file>().line, c.line);
    }
}

TEST(file_history_command, searches_the_quoted_path) {
    command_fixture f;
    ASSERT_TRUE(f.run("file_history", json(R"({"path": "docs/read me.md"})")));
    // File history has no message of its own. It posts the same search message as the search
    // command, with a file: term as the query.
    ASSERT_EQ(f.kinds(), std::vector<size_t>{browse_page_kind<browse_messages::search>});
    // The quotes keep the blank inside the one file: term.
    EXPECT_EQ(f.payload<browse_messages::search>().query, "file:\"docs/read me.md\"");
    EXPECT_TRUE(f.payload<browse_messages::search>().remember);
}

// In the merge tool both ask first; the action comes only with the confirming button.
TEST(blame_and_file_history, ask_before_leaving_the_merge_tool) {
    const struct {
        const char* name;
        // The kind of message that may follow only after the dialog is confirmed.
        size_t action;
    } cases[] = {{"blame", browse_page_kind<browse_messages::blame_file>},
                 {"file_history", browse_page_kind<browse_messages::search>}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        command_fixture f;
        // The guard depends on the page's mode, so it has to be set before the command runs. The
        // other tests here leave the mode alone and get the action at once, with no dialog.
        f.page.mode = ui_mode::merge;
        // The run still counts as successful although only the question has been posted. Both
        // commands get the same arguments, so file_history is handed a line too.
        ASSERT_TRUE(f.run(c.name, json(R"({"path": "a.txt", "line": "3"})")));
        ASSERT_EQ(f.kinds(), std::vector<size_t>{browse_page_kind<browse_messages::show_dialog>});
        const auto& confirm =
            std::get<dialog_confirm>(f.payload<browse_messages::show_dialog>().dialog.payload);
        EXPECT_EQ(confirm.title, "Abandon changes?");
        EXPECT_EQ(confirm.message,
                  "Warning: navigating away from the merge tool will abandon all unsaved changes");
        EXPECT_EQ(confirm.button_caption, "Abandon changes and continue");
        // Cancel never calls the continuation: nothing more is posted.
        EXPECT_EQ(f.posted.size(), 1u);
        // The dialog carries the rest of the command as a callback. Calling it stands for pressing
        // the confirming button, and the action is then posted after the dialog, which stays first
        // in the list.
        confirm.on_confirm();
        EXPECT_EQ(f.kinds(), (std::vector<size_t>{browse_page_kind<browse_messages::show_dialog>, c.action}));
    }
}

// The variable has to be a full id of 40 hex digits, in either case, and not all zeros. The last
// two rows each break one part of that: one has 39 digits, the other has 40 characters but ends in
// g.
TEST(view_tree_command, is_enabled_for_a_context_commit_only) {
    const struct {
        const char* commit; // null: no "commit" variable
        bool enabled;
    } cases[] = {
        {nullptr, false},
        {"0000000000000000000000000000000000000000", false},
        {"0123456789abcdef0123456789abcdef01234567", true},
        {"0123456789ABCDEF0123456789ABCDEF01234567", true},
        {"0123456789abcdef0123456789abcdef0123456", false},
        {"0123456789abcdef0123456789abcdef0123456g", false},
    };
    for (const auto& c : cases) {
        command_fixture f;
        context_variable_map context;
        // For the null row the variable is left out altogether, which is not the same as setting
        // it to an empty text.
        if (c.commit)
            context["commit"] = c.commit;
        // The result of run doubles as the enabled state here: a disabled command returns false
        // and, as the next check shows, posts nothing.
        EXPECT_EQ(f.run("view_tree", value::make_object(), context), c.enabled)
            << (c.commit ? c.commit : "none");
        EXPECT_EQ(f.kinds(), c.enabled ? std::vector<size_t>{browse_page_kind<browse_messages::view_tree>}
                                       : std::vector<size_t>{});
    }
}

// HEAD's tree: a.txt, src/ with b.c and lib/ with c.h, z.txt.
void load_head_tree(browse_page& page) {
    // The step finds the tree by looking up the head id among the page's trees, so this id and the
    // key used at the end must be the same.
    page.head = id_of(1);
    auto tree = std::make_shared<tree_data>();
    // Each node holds its parent's index in the same list, the number of nodes below it at any
    // depth, and its name. Parent -1 means the top level. Nodes go in depth first, so a parent's
    // index exists before its children refer to it.
    const auto add = [&](int32_t parent, const char* name, uint32_t descendants) {
        tree->nodes.push_back({parent, descendants, tree->names.copy_c_str(substring(name))});
    };
    add(-1, "a.txt", 0);
    // src is node 1 and has 3 descendants: b.c, lib and c.h. The count includes c.h, which sits
    // one level further down, so the nodes below src are exactly indexes 2 to 4.
    add(-1, "src", 3);
    add(1, "b.c", 0);
    add(1, "lib", 1);
    // Parent 3 is lib, whose parent 1 is src, which gives the path src/lib/c.h.
    add(3, "c.h", 0);
    add(-1, "z.txt", 0);
    page.trees[id_of(1)] = tree;
}

TEST(select_file_step, lists_the_files_of_heads_loaded_tree_and_blames_the_one_picked) {
    command_fixture f;
    step_harness palette = harness_for(f);
    // Without a path argument the command cannot run yet, so choosing it opens the file step.
    palette.choose("blame", value::make_object());
    ASSERT_TRUE(palette.shown_as_list());
    EXPECT_EQ(palette.shown().caption, "Select File");
    EXPECT_TRUE(palette.shown().items.empty()) << "HEAD's tree is not loaded";

    load_head_tree(f.page);
    // Another commit's tree is not HEAD's.
    f.page.trees[id_of(2)] = std::make_shared<tree_data>();
    // A new harness opens the step afresh, now that the tree is there.
    step_harness again = harness_for(f);
    again.choose("blame", value::make_object());
    std::vector<std::string> rows;
    for (const input_item& item : again.shown().items)
        rows.push_back(item.text);
    // Only files become rows, each with its full path and in tree order. The directories src and
    // lib have no row of their own.
    EXPECT_EQ(rows, (std::vector<std::string>{"a.txt", "src/b.c", "src/lib/c.h", "z.txt"}));
    // Rows count from zero, so row 2 is the third file, src/lib/c.h.
    ASSERT_TRUE(again.choose_row(2));
    ASSERT_TRUE(again.ran());
    ASSERT_EQ(f.kinds(), std::vector<size_t>{browse_page_kind<browse_messages::blame_file>});
    EXPECT_EQ(f.payload<browse_messages::blame_file>().path, "src/lib/c.h");

    // A path that expands to nothing asks; a given one does not.
    f.posted.clear();
    // The argument is present, but $path expands to an empty text. That has to count as no path,
    // or the search would be for an empty file name.
    step_harness history = harness_for(f, {{"path", ""}});
    history.choose("file_history", json(R"({"path": "$path"})"));
    ASSERT_NE(history.current(), nullptr);
    ASSERT_TRUE(history.choose_row(0));
    EXPECT_EQ(f.payload<browse_messages::search>().query, "file:\"a.txt\"");
    // The path is given outright, so the command runs as soon as it is chosen and no row is
    // picked.
    step_harness given = harness_for(f);
    given.choose("file_history", json(R"({"path": "z.txt"})"));
    EXPECT_TRUE(given.ran());
}

TEST(focus_chain_has_class, follows_the_focused_children_from_the_control) {
    SP<control> top(new control);
    SP<control> middle(new control);
    SP<control> leaf(new control);
    top->add_child(middle.get());
    middle->add_child(leaf.get());
    leaf->set_class("skyline_text_control filter_input locations_filter");
    // Being a child is not enough: the controls are linked, but none is the focused child of its
    // parent yet.
    EXPECT_FALSE(focus_chain_has_class(top.get(), "skyline_text_control filter_input locations_filter"));
    top->set_focused_child(middle.get());
    middle->set_focused_child(leaf.get());
    EXPECT_TRUE(focus_chain_has_class(top.get(), "skyline_text_control filter_input locations_filter"));
    // The walk begins with the control it is given, so a leaf with no focused child can match by
    // itself.
    EXPECT_TRUE(focus_chain_has_class(leaf.get(), "skyline_text_control filter_input locations_filter"));
    EXPECT_FALSE(focus_chain_has_class(top.get(), "filter_input locations_filter")) << "the whole text";
    EXPECT_FALSE(focus_chain_has_class(nullptr, "x"));
    // top still points at middle, but the path now ends there and no longer reaches leaf. One
    // missing link anywhere is enough to break the match.
    middle->set_focused_child(nullptr);
    EXPECT_FALSE(focus_chain_has_class(top.get(), "skyline_text_control filter_input locations_filter"));
    // The controls are taken apart from the bottom up while all three handles are still held.
    middle->remove_child(leaf.get());
    top->remove_child(middle.get());
}

// The tab's focus path ends in a control of that class, or nowhere.
struct focus_holder {
    SP<control> field{new control};
    control* tab;
    focus_holder(control* tab, const char* class_text) : tab(tab) {
        field->set_class(class_text);
        tab->add_child(field.get());
    }
    void focus(bool on) { tab->set_focused_child(on ? field.get() : nullptr); }
    // Clears the focus before removing the field, so the tab is left with no link to a control
    // whose handle is about to go. The tab is held by a plain pointer and must outlive this
    // object; the tests ensure that by declaring the fixture first, as locals are destroyed in
    // reverse order.
    ~focus_holder() {
        tab->set_focused_child(nullptr);
        tab->remove_child(field.get());
    }
};

TEST(toggle_ref_filter, opens_focuses_and_closes_by_where_the_focus_is) {
    command_fixture f;
    focus_holder filter(f.tab.get(), "skyline_text_control filter_input locations_filter");
    // Sets the filter's visibility and the focus by hand, presses once and returns the kinds of
    // message posted, in order. Every press therefore starts from a stated situation and does not
    // depend on the outcome of the one before.
    const auto press = [&](bool visible, bool focused) {
        f.posted.clear();
        f.page.refs_filter_visible = visible;
        filter.focus(focused);
        EXPECT_TRUE(f.run("toggle_ref_filter"));
        return f.kinds();
    };
    // Three presses with the focus elsewhere: opens and focuses, then (now focused) closes, then
    // opens again.
    EXPECT_EQ(press(false, false), (std::vector<size_t>{browse_page_kind<browse_messages::toggle_refs_filter>,
                                                        browse_page_kind<browse_messages::focus_refs_filter>,
                                                        browse_page_kind<browse_messages::focus_highlight>}));
    // Closing posts the same toggle and focus messages as opening. What tells them apart is the
    // highlight, which comes only when the filter takes the focus.
    EXPECT_EQ(press(true, true), (std::vector<size_t>{browse_page_kind<browse_messages::toggle_refs_filter>,
                                                      browse_page_kind<browse_messages::focus_refs_filter>}));
    EXPECT_EQ(press(false, false), (std::vector<size_t>{browse_page_kind<browse_messages::toggle_refs_filter>,
                                                        browse_page_kind<browse_messages::focus_refs_filter>,
                                                        browse_page_kind<browse_messages::focus_highlight>}));
    // Shown without the focus: it only takes the focus.
    EXPECT_EQ(press(true, false), (std::vector<size_t>{browse_page_kind<browse_messages::focus_refs_filter>,
                                                       browse_page_kind<browse_messages::focus_highlight>}));

    // The locations come first when the side bar hides them.
    const struct {
        bool side_bar_visible;
        side_bar_tab_kind tab;
        bool locations_as_column;
        // Locations count as hidden when the side bar is closed, whatever the other two settings
        // say, or when it is open on another tab and they are not shown as a column. The third row
        // is on the history tab but has the column, so nothing needs showing.
        bool shows_locations;
    } layouts[] = {
        {false, side_bar_tab_kind::locations, true, true},
        {true, side_bar_tab_kind::history, false, true},
        {true, side_bar_tab_kind::history, true, false},
        {true, side_bar_tab_kind::locations, false, false},
    };
    for (const auto& l : layouts) {
        f.page.side_bar_visible = l.side_bar_visible;
        f.page.side_bar_tab = l.tab;
        f.page.locations_as_column = l.locations_as_column;
        const std::vector<size_t> posted = press(false, false);
        // Only the first message is compared, because the order matters: the locations must be on
        // screen before their filter is opened and focused.
        EXPECT_EQ(posted.front() == browse_page_kind<browse_messages::show_locations>, l.shows_locations)
            << l.side_bar_visible << " " << int(l.tab) << " " << l.locations_as_column;
    }
}

TEST(toggle_files_filter, shows_the_table_of_contents_then_follows_the_same_rules) {
    command_fixture f;
    focus_holder filter(f.tab.get(), "skyline_text_control filter_input table_of_contents_filter");
    // An open side bar on the history tab, with no locations column, leaves the table of contents
    // out of sight. The assertion below confirms this starting point.
    f.page.side_bar_visible = true;
    f.page.locations_as_column = false;
    f.page.side_bar_tab = side_bar_tab_kind::history;
    ASSERT_FALSE(f.page.table_of_contents_visible());
    ASSERT_TRUE(f.run("toggle_files_filter"));
    // The table of contents is shown first, then come the three messages of an ordinary opening,
    // since the filter does not have the focus.
    EXPECT_EQ(f.kinds(), (std::vector<size_t>{browse_page_kind<browse_messages::show_table_of_contents>,
                                              browse_page_kind<browse_messages::toggle_files_filter>,
                                              browse_page_kind<browse_messages::focus_files_filter>,
                                              browse_page_kind<browse_messages::focus_highlight>}));

    f.posted.clear();
    // Now the table of contents is up with its filter visible and focused, so the same command
    // closes it: no show message and no highlight.
    f.page.side_bar_tab = side_bar_tab_kind::table_of_contents;
    f.page.table_of_contents.filter_visible = true;
    filter.focus(true);
    ASSERT_TRUE(f.run("toggle_files_filter"));
    EXPECT_EQ(f.kinds(), (std::vector<size_t>{browse_page_kind<browse_messages::toggle_files_filter>,
                                              browse_page_kind<browse_messages::focus_files_filter>}));
}

// Every entry of a shipped menu file, depth first.
void collect_menu_entries(const value& items, std::vector<const value*>& out) {
    // A value that is not a list adds nothing, which also ends the recursion for an odd "children"
    // member.
    if (!items.is_array())
        return;
    for (const value& item : items.elements()) {
        // The pointers lead into the parsed document, so it has to stay alive and unchanged while
        // they are in use. A parent goes in before its children.
        out.push_back(&item);
        if (const value* children = find_member(item, "children"))
            collect_menu_entries(*children, out);
    }
}

// The shipped menus' entries for these commands are offered on a page that has what they need.
TEST(shipped_menus, offer_blame_file_history_browse_files_and_go_to) {
    command_fixture f;
    commands_test::make_history(f.page, 3);
    // The commands for going to a branch, tag or stash are hidden when the page has none, so the
    // page gets one of each kind.
    f.page.local_branches = {{"main", id_of(0x10)}};
    f.page.remote_branches = {{"origin/main", id_of(0x11)}};
    f.page.tags = {{"v1", id_of(0x12)}};
    f.page.stashes.resize(1);
    f.page.stashes[0].new_id = id_of(0x12);
    // The path serves blame and file_history; the commit, a full id that is not zero, is what
    // enables view_tree.
    const context_variable_map context = {{"path", "a.txt"}, {"commit", ostrel::to_hex(id_of(0x10))}};
    const struct {
        const char* file;
        const char* command; // the command run, or the one the palette is opened for
    } wanted[] = {
        {"File.velvane-menu", "blame"},
        {"File.velvane-menu", "file_history"},
        {"Commit.velvane-menu", "view_tree"},
        {"Commit Tree.velvane-menu", "view_tree"},
        {"Main.velvane-menu", "navigate_to_commit"},
        {"Main.velvane-menu", "navigate_to_branch"},
        {"Main.velvane-menu", "navigate_to_tag"},
        {"Main.velvane-menu", "navigate_to_stash"},
    };
    for (const auto& w : wanted) {
        SCOPED_TRACE(std::string(w.file) + " " + w.command);
        const std::string text =
            test_support::read_file(CORVANE_SOURCE_DIR "/res/Default/" + std::string(w.file));
        const json_parse_result menu = parse_json(substring(text));
        ASSERT_TRUE(menu.ok());
        std::vector<const value*> entries;
        collect_menu_entries(menu.document, entries);
        bool found = false;
        for (const value* entry : entries) {
            // Entries without a command, such as those that only hold a submenu, are passed over.
            const std::string* name = find_plain_string(*entry, "command");
            if (!name)
                continue;
            value args = value::make_object();
            if (const value* given = find_member(*entry, "args"))
                args = *given;
            // A palette entry names its target in its arguments: show_command_palette with
            // "command" set to navigate_to_tag counts as the entry for navigate_to_tag. Any other
            // entry is matched by its own command name.
            const bool through_palette = *name == "show_command_palette";
            if ((through_palette ? plain_text(args, "command") : *name) != w.command)
                continue;
            found = true;
            // Looks up the command the entry itself runs, which for a palette entry is
            // show_command_palette with its arguments and not the target. The loop goes on after a
            // match, so each entry for the wanted command is checked.
            command* c = f.find(*name);
            ASSERT_NE(c, nullptr);
            EXPECT_TRUE(c->is_visible_in_context(args, context));
            EXPECT_TRUE(c->is_enabled_in_context(args, context));
        }
        // Without this a menu that had lost the entry would pass, as no check inside the loop
        // would have run.
        EXPECT_TRUE(found);
    }
}

} // namespace
