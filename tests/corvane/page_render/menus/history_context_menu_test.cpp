// The history row's context menu over a git-made repository and fixture menus in a temporary
// package: groups inline or as submenus, stash numbers, remote tags, and values that hold '$'.
#include "corvane/page_render/menus/history_context_menu.h"

#include "core/json/json_reader.h"
#include "core/memory/memory_arena.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/page_render/history/history_table.h"
#include "corvane/page_render/support/loaded_page.h"
#include "corvane/page_render/support/table_parts.h"
#include "platform/menu/menu_item.h"
#include "platform/menu/menu_parse.h"
#include "support/temp_dir.h"
#include "text/snippets/content/snippet_content.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/resources/values/load_value_operation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test builds a real repository with git, writes the small menu files below into a temporary
// package, and opens the context menu of one history row. The opened menu is a tree of items,
// which helpers flatten into text lines or search by command name, so expectations read like the
// menu itself. The fixture has to write and mount the menus before a row is opened, and the
// repository has to be complete before its history is loaded. Two closing tests skip the
// repository and expand variables in hand-made menu values.
const char* const fixture_menus[][2] = {
    {"Commit.velvane-menu", R"([
        {"caption": "Commit $short_commit"},
        {"caption": "Rebase here", "command": "rebase_branch", "args": {"onto": "$commit"}},
        {"caption": "Show all refs", "command": "show_all_refs"},
        {"caption": "Edit message", "command": "edit_commit", "args": {"commit": "$commit", "message": "$commit_message"}}
    ])"},
    {"Branch.velvane-menu", R"([
        {"caption": "Delete $branch", "command": "delete_branch", "args": {"ref": "$ref", "head": "$head"}},
        {"caption": "Hide", "command": "hide_ref", "args": {"ref": "$ref"}},
        {"caption": "Hide others", "command": "hide_all_refs_except", "args": {"ref": "$ref"}}
    ])"},
    {"Remote Branch.velvane-menu", R"([
        {"caption": "Check out as local", "command": "checkout_local_branch", "args": {"branch": "$branch"}},
        {"caption": "Check out", "command": "checkout_branch", "args": {"branch": "$branch"}},
        {"caption": "Merge", "command": "merge_branch", "args": {"branch": "$branch"}},
        {"caption": "Rebase", "command": "rebase_branch", "args": {"branch": "$branch"}},
        {"caption": "Delete", "command": "delete_remote_branch", "args": {"ref": "$ref"}}
    ])"},
    {"Stash.velvane-menu",
     R"([{"caption": "Apply", "command": "apply_stash", "args": {"stash": "$stash"}}])"},
    {"Tag.velvane-menu",
     R"([{"caption": "Delete $tag_name", "command": "delete_tag", "args": {"ref": "$ref"}}])"},
    {"Remote Tag.velvane-menu",
     R"([{"caption": "From $remote", "command": "delete_remote_tag", "args": {"remote": "$remote", "ref": "$ref"}}])"},
    {"Commit Visibility.velvane-menu",
     R"([{"caption": "Only this", "command": "hide_all_refs_except_commit_refs", "args": {"commit": "$commit"}}])"},
};

// One line per item: captions indented by depth, a command after " = ".
void describe(const menu_item_t& item, int depth, std::vector<std::string>& out) {
    // Visits a parent before its children, so the lines follow the order on screen. A separator is
    // an item like the others, with "-" as its caption and no command.
    for (const menu_item_t& child : item.children) {
        std::string line(static_cast<size_t>(depth) * 2, ' ');
        line += child.caption ? child.caption : "";
        // A command is its name, a blank and JSON arguments. Cutting at the first blank turns
        // 'delete_tag {"ref": ...}' into "delete_tag"; a command without arguments has no blank,
        // find gives npos and the whole text stays.
        if (child.command && *child.command)
            line += " = " + std::string(child.command).substr(0, std::string(child.command).find(' '));
        out.push_back(line);
        describe(child, depth + 1, out);
    }
}

// The arguments of the first item at any depth whose command is `name`.
const menu_item_t* find_command(const menu_item_t& item, const std::string& name) {
    // Depth-first search in menu order, so commands inside submenus are found too. The result
    // points into the tree of `item`, so the caller must keep that menu alive while using it.
    for (const menu_item_t& child : item.children) {
        const std::string command = child.command ? child.command : "";
        // Compares the whole name up to the blank, not a prefix: "checkout_branch_x" would not
        // pass for "checkout_branch".
        if (command.substr(0, command.find(' ')) == name)
            return &child;
        if (const menu_item_t* found = find_command(child, name))
            return found;
    }
    // Null means no item has the command; callers assert on it before they read the caption or
    // arguments.
    return nullptr;
}

// The item must have a command with arguments. Without a blank, find gives npos, npos + 1 wraps to
// 0, and the bare name reaches the JSON parser, where the expectation reports it together with the
// command text.
value arguments_of(const menu_item_t& item) {
    const std::string command = item.command;
    json_parse_result parsed = parse_json(substring(command.substr(command.find(' ') + 1)));
    EXPECT_TRUE(parsed.ok()) << command;
    return parsed.document;
}

// What a command reads from its text argument: expanded once more when it still holds '$'.
std::string run_time_argument(const menu_item_t& item, const std::string& key,
                              const context_variable_map& context) {
    // Text without '$' must skip the expansion, because a backslash in it was not doubled:
    // back\slash would otherwise be read as holding an escape.
    const std::string text = arguments_of(item).members().at(key).string_value();
    return text.find('$') == std::string::npos ? text : expand_variables(text, context);
}

// GoogleTest makes a new fixture object for each test, so menus, loader and arena are not shared
// between tests.
class history_context_menu_test : public resources_test::resource_fixture {
protected:
    void SetUp() override {
        // Each entry of the table is a pair of file name and JSON text, bound here as `name` and
        // `text`.
        for (const auto& [name, text] : fixture_menus)
            test_support::write_file(dir / ("packages/Default/" + std::string(name)), text);
        // Mounted after the files are written, so the package directory is already filled when the
        // loader first sees it.
        mount({{"Packages/", dir / "packages", {}}});
    }

    // The menu of the row as the table opens it: the commit menu, then the page's edits.
    menu_item_t open(const browse_page& page, int32_t row) {
        // Loads the menu anew on each call, since history_context_menu changes `root` in place;
        // edits made for one row cannot show up in the menu of the next.
        value merged;
        load_resource_values("Commit.velvane-menu", &loader, merged);
        menu_item_t root = load_menu(merged, arena);
        history_context_menu(page, row, &loader, root, arena);
        return root;
    }
    std::vector<std::string> lines(const browse_page& page, int32_t row) {
        std::vector<std::string> out;
        describe(open(page, row), 0, out);
        return out;
    }

    // Passed both to the loading of the menu and to its edits. As a member it outlives the menus
    // that a test body keeps in local variables.
    memory_arena arena{2048, 2048};
};

// main: A, B; side branch `x$head` and tag v0.1 on A; B with main, origin/main (main's
// upstream) and tag v1; stashes on B.
struct menu_repository : page_test::loaded_page {
    // Order matters here: `git branch` and `git tag` without a commit name take the current HEAD,
    // so x$head and v0.1 land on A only because they run before the second commit.
    menu_repository() {
        commit_at("a", 1);
        repo.git({"branch", "x$head"});
        repo.git({"tag", "v0.1"});
        commit_at("b", 2);
        repo.git({"tag", "v1"});
        repo.git({"remote", "add", "origin", "https://example.com/r.git"});
        // Writes the remote-tracking ref directly, so the test needs no fetch and never contacts
        // the remote's address.
        repo.git({"update-ref", "refs/remotes/origin/main", "HEAD"});
        repo.git({"config", "branch.main.remote", "origin"});
        // File b is changed in each round because `git stash push` saves nothing from an unchanged
        // tree. The last push becomes stash@{0}, so "stash 2" has number 0 and "stash 0" has
        // number 2.
        for (int i = 0; i < 3; ++i) {
            repo.write("b", "stash " + std::to_string(i) + "\n");
            git_at(3 + i, {"stash", "push", "-q", "-m", "stash " + std::to_string(i)});
        }
        // Runs last, so that the loaded page includes the refs and stashes made above.
        load_history();
    }
};

// The limit lies between two and three ref groups: A carries a branch and a tag, B a branch, a
// remote branch and a tag. The hide items of the Branch menu are in neither list, so their removal
// is checked as well.
TEST_F(history_context_menu_test, two_refs_stand_inline_and_three_become_submenus) {
    menu_repository r;
    // The output of rev-parse ends in a line break, and --short=8 may print more digits when eight
    // are ambiguous; taking eight characters settles both.
    const std::string short_a = r.repo.git({"rev-parse", "--short=8", "main~1"}).substr(0, 8);
    const std::string short_b = r.repo.git({"rev-parse", "--short=8", "main"}).substr(0, 8);
    // Nothing is hidden, so "show all refs" goes; A has a branch, so does "rebase here".
    const std::vector<std::string> two_refs = {
        "-",
        "Delete x$head = delete_branch",
        "-",
        "Delete v0.1 = delete_tag",
        "From origin = delete_remote_tag",
        "-",
        "Commit " + short_a,
        "Edit message = edit_commit",
        "-",
        "Only this = hide_all_refs_except_commit_refs",
    };
    // Inline groups are each led by a separator and stand before the commit's own items.
    EXPECT_EQ(lines(r.page, r.row_of("main~1")), two_refs);

    // main is tracked by origin/main at the same commit: no checkout as local, merge or rebase.
    const std::vector<std::string> three_refs = {
        "main",
        "  Delete main = delete_branch",
        "origin/main",
        "  Delete = delete_remote_branch",
        "Tag v1",
        "  Delete v1 = delete_tag",
        "  From origin = delete_remote_tag",
        "-",
        "Commit " + short_b,
        "Edit message = edit_commit",
        "-",
        "Only this = hide_all_refs_except_commit_refs",
    };
    // As submenus the groups need no separators between them; one separator divides the last
    // submenu from the commit's items. With a single remote, "From origin" stays directly in the
    // tag's submenu instead of opening another level.
    EXPECT_EQ(lines(r.page, r.row_of("main")), three_refs);
}

TEST_F(history_context_menu_test, remote_tags_form_a_submenu_from_two_remotes) {
    menu_repository r;
    // Set on the loaded page only. The repository itself still has just origin, which is enough
    // because the menu takes its remotes from the page.
    r.page.remotes = {"origin", "upstream"};
    const menu_item_t menu = open(r.page, r.row_of("main~1"));
    std::vector<std::string> out;
    describe(menu, 0, out);
    const std::vector<std::string> tag_part(out.begin() + 2, out.begin() + 7);
    const std::vector<std::string> expected = {
        "-",
        "Delete v0.1 = delete_tag",
        "Delete v0.1 from remote",
        "  From origin = delete_remote_tag",
        "  From upstream = delete_remote_tag",
    };
    EXPECT_EQ(tag_part, expected);
    const menu_item_t* upstream = &menu.children[4].children[1];
    EXPECT_EQ(arguments_of(*upstream).members().at("remote").string_value(), "upstream");
    EXPECT_EQ(arguments_of(*upstream).members().at("ref").string_value(), "refs/tags/v0.1");
}

TEST_F(history_context_menu_test, the_newest_stash_is_number_zero) {
    menu_repository r;
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        // Git resolves stash@{n} to a commit and row_of finds its row, so the number in the menu
        // is compared with git's own numbering.
        const menu_item_t menu = open(r.page, r.row_of("stash@{" + std::to_string(n) + "}"));
        ASSERT_GE(menu.children.size(), 2u);
        EXPECT_STREQ(menu.children[0].caption, "-");
        const menu_item_t* apply = find_command(menu, "apply_stash");
        ASSERT_NE(apply, nullptr);
        EXPECT_EQ(arguments_of(*apply).members().at("stash").string_value(), std::to_string(n));
    }
}

TEST_F(history_context_menu_test, rows_outside_the_history_and_an_empty_history_show_nothing) {
    menu_repository r;
    // Valid rows run from 0 to size - 1, so -1 and size are the nearest values outside. The commit
    // menu is loaded with four items before the edit; an empty result therefore means that the
    // edit cleared it.
    for (int32_t row : {-1, static_cast<int32_t>(shown_rows(r.page).size())})
        EXPECT_TRUE(open(r.page, row).children.empty()) << row;
    browse_page empty;
    // Row 0 is out of range as well when the page has no history at all.
    EXPECT_TRUE(open(empty, 0).children.empty());
}

TEST_F(history_context_menu_test, hidden_refs_keep_show_all_and_a_branchless_commit_keeps_rebase) {
    menu_repository r;
    // The repository has no tag v9. An exclusion recorded on the page is enough to keep "Show all
    // refs", whether or not the ref exists.
    r.page.set_ref_excluded({ostrel::ref_kind::tag, "v9"}, true);
    const std::vector<std::string> out = lines(r.page, r.row_of("stash@{0}"));
    // Matches whole lines, so the item must be at the top level: inside a submenu it would be
    // indented and not be found.
    EXPECT_NE(std::find(out.begin(), out.end(), "Rebase here = rebase_branch"), out.end());
    EXPECT_NE(std::find(out.begin(), out.end(), "Show all refs = show_all_refs"), out.end());
}

TEST_F(history_context_menu_test, the_message_belongs_to_the_clicked_commit) {
    menu_repository r;
    // Both messages are loaded and B is selected while the menu opens on A. A menu that took its
    // message from the selection would give "b" here.
    r.load_commit("main");
    r.load_commit("main~1");
    r.page.history_selection = index_set({{r.row_of("main"), r.row_of("main") + 1}});

    const menu_item_t clicked = open(r.page, r.row_of("main~1"));
    const menu_item_t* edit = find_command(clicked, "edit_commit");
    ASSERT_NE(edit, nullptr);
    const context_variable_map none;
    EXPECT_EQ(run_time_argument(*edit, "commit", none), ostrel::to_hex(r.id("main~1")));
    EXPECT_EQ(run_time_argument(*edit, "message", none), "a");

    // A clicked commit whose message is not loaded gets none, never the selected one's.
    const menu_item_t unloaded = open(r.page, r.row_of("stash@{0}"));
    edit = find_command(unloaded, "edit_commit");
    ASSERT_NE(edit, nullptr);
    // The context offers "b" as commit_message. If the menu had left $commit_message in the
    // argument, the second expansion would fill in "b"; an empty result shows that the first one
    // had already put in an empty text.
    EXPECT_EQ(run_time_argument(*edit, "message", {{"commit_message", "b"}}), "")
        << "the selected commit's message must not stand in";
}

TEST_F(history_context_menu_test, a_branch_named_with_a_dollar_acts_on_itself) {
    menu_repository r;
    const menu_item_t menu = open(r.page, r.row_of("main~1"));
    const menu_item_t* remove = find_command(menu, "delete_branch");
    ASSERT_NE(remove, nullptr);
    EXPECT_STREQ(remove->caption, "Delete x$head");
    // The command expands its arguments again with the page's variables, "head" among them.
    const context_variable_map context{{"head", "main"}, {"branch", "other"}};
    // The '$' of the branch name must reach the command escaped. Left bare, $head would be
    // expanded to give refs/heads/xmain, and the command would act on another branch.
    EXPECT_EQ(run_time_argument(*remove, "ref", context), "refs/heads/x$head");
    // This $head comes from the menu file and is a real variable, so it must become "main", unlike
    // the same letters inside the branch name.
    EXPECT_EQ(run_time_argument(*remove, "head", context), "main");
}

TEST_F(history_context_menu_test, the_table_opens_the_commit_menu_of_the_row_under_the_pointer) {
    menu_repository r;
    // Must be set before rendering, because the table takes its menu loader from the context.
    r.context.resources = &loader;
    std::unique_ptr<control_builder> built =
        render_history_table(r.page, r.context, r.changes, [](browse_page_message&&) {});
    table_builder& table = page_test::table_of(*built);
    EXPECT_EQ(table.menus, &loader);
    EXPECT_STREQ(table.menu_name, "Commit.velvane-menu");

    // Table row t is history row t - 1; the working-directory row has no menu.
    const int32_t row = r.row_of("main~1");
    value merged;
    load_resource_values("Commit.velvane-menu", &loader, merged);
    menu_item_t from_table = load_menu(merged, arena);
    // Table row 0 is the working directory, which shifts history rows by one. The result must
    // equal what history_context_menu gives for the history row itself.
    table.add_menu_items(row + 1, from_table, arena);
    std::vector<std::string> shown;
    describe(from_table, 0, shown);
    EXPECT_EQ(shown, lines(r.page, row));

    menu_item_t working = load_menu(merged, arena);
    table.add_menu_items(0, working, arena);
    EXPECT_TRUE(working.children.empty());
}

TEST(expand_menu_value, values_survive_the_commands_second_expansion) {
    struct expansion_case {
        const char* value;
        const char* argument_before_run;
    };
    // Escaping is applied only to a value that holds '$', since only such a text is expanded
    // again. Then each backslash and each '$' gets a backslash in front: both\$ becomes both\\\$,
    // and the second expansion turns it back into both\$. The value back\slash has no '$' and
    // stays as it is.
    const expansion_case cases[] = {
        {"plain", "plain"},
        {"x$head", "x\\$head"},
        {"back\\slash", "back\\slash"},
        {"both\\$", "both\\\\\\$"},
    };
    for (const expansion_case& c : cases) {
        SCOPED_TRACE(c.value);
        json_parse_result parsed =
            parse_json(R"([{"caption": "On $name", "command": "act", "args": {"name": "$name", "n": 1}}])");
        ASSERT_TRUE(parsed.ok());
        value menu = parsed.document;
        expand_menu_value(menu, {{"name", c.value}});
        const value::object& entry = menu.elements()[0].members();
        // A caption is shown directly and not expanded again, so it gets the plain value without
        // escapes.
        EXPECT_EQ(entry.at("caption").string_value(), std::string("On ") + c.value);
        const std::string argument = entry.at("args").members().at("name").string_value();
        EXPECT_EQ(argument, c.argument_before_run);
        // The variables are traps: a '$' left bare would turn x$head into "xmain", and a leftover
        // $name would become "wrong".
        const std::string run = argument.find('$') == std::string::npos
                                    ? argument
                                    : expand_variables(argument, {{"head", "main"}, {"name", "wrong"}});
        EXPECT_EQ(run, c.value);
        // Arguments that are not text must keep their type; the number 1 does not turn into "1".
        EXPECT_EQ(entry.at("args").members().at("n").integer_value(), 1);
    }
}

// A stray "$" in a caption or an argument (a ref, a message) is not variable syntax: the text stays
// as written rather than losing its words.
TEST(expand_menu_value, a_text_that_cannot_be_read_is_kept_as_written) {
    // The cases are an unclosed brace after a word, a '$' before a blank, a lone "${" and a '$' at
    // the very end.
    for (const char* text : {"fix ${broken", "price $ 5", "${", "costs 5$"}) {
        SCOPED_TRACE(text);
        value::object entry;
        entry["caption"] = value(text);
        entry["command"] = value("act");
        entry["args"] = value(value::object{{"name", value(text)}});
        value menu(value::array{value(std::move(entry))});
        expand_menu_value(menu, {{"commit", "0123abcd"}});
        const value::object& expanded = menu.elements()[0].members();
        EXPECT_EQ(expanded.at("caption").string_value(), text);
        // The argument gets no escapes either: the text comes from the menu, not from a variable's
        // value, and is left exactly as it was.
        EXPECT_EQ(expanded.at("args").members().at("name").string_value(), text);
    }
}

} // namespace
