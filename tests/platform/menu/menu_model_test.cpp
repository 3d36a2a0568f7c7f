/*
 * Follows a menu from JSON to what the user sees: entries are parsed into an item tree, captions
 * become text with mnemonic marks, the tree is appended to a native menu, and a delegate's answers
 * then hide, check or relabel entries. The last two tests cover the set that splices named menus
 * into the process-wide main menu and rebuilds it after changes. Items are loaded with an arena,
 * so the tests keep that arena in scope while they read the items, or hand both over together.
 * Most checks compare whole caption lists, so a misplaced entry or separator shows up at once.
 */
#include "core/memory/memory_arena.h"
#include "platform/menu/main_menu.h"
#include "platform/menu/menu_entries.h"
#include "platform/menu/menu_parse.h"
#include "platform/menu/menu_set.h"
#include "platform/px_event.h"
#include "platform/support/json_values.h"
#include "platform/support/platform_test_support.h"
#include "platform/support/recording_menu_delegate.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

using test_support::recording_menu_delegate;

namespace {

// A file that cannot be opened raises no error here; its text simply reaches parse_value empty.
value read_menu_fixture(const char* name) {
    std::ifstream file(std::string(CORVANE_SOURCE_DIR) + "/tests/platform/menu/fixtures/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return parse_value(text.str());
}

// Captions of a native menu, "-" for separators and "Caption>" for submenu headings.
std::vector<std::string> shown(const native_menu& menu) {
    // Lists one level only. The entries of a submenu need a second call on its own native menu, as
    // the separator test does for "Sub".
    std::vector<std::string> out;
    for (const native_menu_item& item : menu.items) {
        if (item.kind == native_item_kind::separator)
            out.push_back("-");
        else if (item.kind == native_item_kind::popup)
            out.push_back(item.text + ">");
        else
            out.push_back(item.text);
    }
    return out;
}

// Takes the direct children as parsed, so there are no mnemonic marks or shortcuts in the result,
// and a separator appears as its "-" caption.
std::vector<std::string> captions(const menu_item_t& root) {
    std::vector<std::string> out;
    for (const menu_item_t& child : root.children)
        out.push_back(child.caption);
    return out;
}

// The caller supplies the arena so that it can stay in scope beside the returned root or move into
// a menu_set with it.
menu_item_t parse_root(const std::string& json, memory_arena& arena) {
    return load_menu(parse_value(json), arena);
}

// A menu file's entries appended to a native menu, as the entry tests settle them.
struct built_menu {
    explicit built_menu(const std::string& json) : arena(2048, 2048), root(parse_root(json, arena)) {
        append_menu_items(menu, root, nullptr, table, false);
    }
    // Has to stay ahead of root: members are constructed in declaration order and destroyed in
    // reverse, so the arena is ready when root is parsed and outlives it. The table and menu are
    // likewise constructed before the constructor body fills them.
    memory_arena arena;
    menu_item_t root;
    menu_entry_table table;
    native_menu menu;
};

} // namespace

TEST(menu_parse, entry_fields_and_platform_rule) {
    memory_arena arena(2048, 2048);
    struct case_t {
        const char* json;
        bool accepted;
        const char* command;
    };
    // Linux counts as the current platform and the match is case-sensitive, so "linux" is refused.
    // A leading "!" inverts the match, and a platform that is not a string is ignored. Arguments
    // follow the command as JSON after a space; "remote" is written before "prune" in the input
    // but comes out after it. A bare string or an array is not accepted as an entry.
    const case_t cases[] = {
        {R"({"caption": "Fetch", "command": "fetch"})", true, "fetch"},
        {R"({"command": "fetch", "args": {"remote": "origin", "prune": true}})", true,
         R"(fetch {"prune": true, "remote": "origin"})"},
        {R"({"command": "fetch", "args": 3})", true, "fetch 3"},
        {R"({"command": "a", "platform": "Linux"})", true, "a"},
        {R"({"command": "a", "platform": "!Linux"})", false, ""},
        {R"({"command": "a", "platform": "Windows"})", false, ""},
        {R"({"command": "a", "platform": "!Windows"})", true, "a"},
        {R"({"command": "a", "platform": "OSX"})", false, ""},
        {R"({"command": "a", "platform": "!OSX"})", true, "a"},
        {R"({"command": "a", "platform": "linux"})", false, ""},
        {R"({"command": "a", "platform": 7})", true, "a"},
        {R"("fetch")", false, ""},
        {R"([{"command": "fetch"}])", false, ""},
    };
    for (const case_t& c : cases) {
        menu_item_t item;
        EXPECT_EQ(parse_menu_item(parse_value(c.json), arena, item), c.accepted) << c.json;
        // Rejected rows carry an empty command only as filler; the item's fields are compared just
        // for accepted ones.
        if (c.accepted)
            EXPECT_STREQ(item.command, c.command) << c.json;
    }

    menu_item_t item;
    // An absent caption or command reads as an empty string, while an empty mnemonic becomes null.
    // The number and the "!Linux" child are skipped, so C, written fourth, ends up at index 1.
    ASSERT_TRUE(parse_menu_item(parse_value(R"({"mnemonic": "", "checkbox": true, "children": [
        {"caption": "A"}, 1, {"caption": "B", "platform": "!Linux"}, {"caption": "C", "mnemonic": "C"}]})"),
                                arena, item));
    EXPECT_STREQ(item.caption, "");
    EXPECT_STREQ(item.command, "");
    EXPECT_EQ(item.mnemonic, nullptr);
    EXPECT_TRUE(item.checkbox);
    EXPECT_EQ(captions(item), (std::vector<std::string>{"A", "C"}));
    EXPECT_STREQ(item.children[1].mnemonic, "C");

    // A single object in place of an array, or an empty value, gives a root without children.
    EXPECT_TRUE(load_menu(parse_value(R"({"caption": "A"})"), arena).children.empty());
    EXPECT_TRUE(load_menu(value(), arena).children.empty());
}

TEST(menu_parse, caption_text_marks_the_first_mnemonic_and_doubles_ampersands) {
    struct case_t {
        const char* caption;
        const char* mnemonic;
        const char* text;
        bool warns;
    };
    // A literal ampersand is doubled, so a single one can only be the mnemonic mark: "Save &
    // Close" with "C" becomes "Save && &Close". The mnemonic may be several characters or
    // non-ASCII, and the mark goes before its first occurrence. One that is not found leaves the
    // text unmarked and warns, but a null or empty mnemonic, or an empty caption, stays silent.
    const case_t cases[] = {
        {"Save & Close", "C", "Save && &Close", false},
        {"Save & Close", "x", "Save && Close", true},
        {"Save & Close", nullptr, "Save && Close", false},
        {"Save & Close", "", "Save && Close", false},
        {"Stash Stash", "St", "&Stash Stash", false},
        {"Branch", "an", "Br&anch", false},
        {"", "x", "", false},
        {"Ünïcode", "ï", "Ün&ïcode", false},
    };
    for (const case_t& c : cases) {
        // Opened anew for each row, so a warning from an earlier caption cannot satisfy a later
        // check.
        test_support::log_capture log;
        EXPECT_EQ(menu_caption_text(c.caption, c.mnemonic), c.text) << c.caption;
        // The null check is needed because appending a null char pointer to a std::string is
        // undefined.
        const std::string warning = std::string("warning: mnemonic ") + (c.mnemonic ? c.mnemonic : "") +
                                    " not found in menu caption " + c.caption;
        EXPECT_EQ(log.contains(warning), c.warns) << c.caption;
    }
}

TEST(menu_entries, separators_collapse_between_visible_entries) {
    built_menu built(R"([
        {"caption": "-"}, {"caption": "A", "command": "a"}, {"caption": "-"}, {"caption": "-"},
        {"caption": "Hidden", "command": "hidden"}, {"caption": "-"},
        {"caption": "B", "command": "b"}, {"caption": "Gone", "command": "gone"}, {"caption": "-"},
        {"caption": "Sub", "children": [{"caption": "-"}, {"caption": "C", "command": "c"}, {"caption": "-"}]},
        {"caption": "-"}])");
    native_menu& menu = built.menu;
    const menu_entry_table& table = built.table;
    // Five commands and eight separators, those inside Sub included, make 13, which leaves the Sub
    // heading uncounted. No delegate has been asked yet, so the entries about to be hidden are
    // still among them.
    EXPECT_EQ(table.size(), 13u);

    recording_menu_delegate delegate;
    delegate.states["hidden"].visible = false;
    delegate.states["gone"].visible = false;
    update_menu_items(&delegate, nullptr, menu, table, nullptr, true, true);
    // The leading and trailing separators go. With Hidden out, three separators meet between A and
    // B and become one; with Gone out, one remains between B and Sub. The submenu is settled by
    // the same rule and keeps only C.
    EXPECT_EQ(shown(menu), (std::vector<std::string>{"A", "-", "B", "-", "Sub>"}));
    EXPECT_EQ(shown(*menu.items[4].submenu), (std::vector<std::string>{"C"}));

    update_menu_items(nullptr, nullptr, menu, table, nullptr, true, true);
    EXPECT_EQ(menu.items.size(), 5u) << "no delegate leaves the menu alone";
}

TEST(menu_entries, states_shortcuts_and_the_restore_after_closing) {
    built_menu built(R"([
        {"caption": "Commit", "mnemonic": "C", "command": "commit"},
        {"caption": "Amend", "command": "amend"},
        {"caption": "-"},
        {"caption": "Wrap", "command": "wrap", "checkbox": true},
        {"caption": "Push", "command": "push"}])");
    native_menu& menu = built.menu;
    const menu_entry_table& table = built.table;

    recording_menu_delegate delegate;
    delegate.states["amend"].visible = false;
    delegate.states["wrap"].checked = true;
    delegate.states["push"].enabled = false;
    delegate.states["push"].caption = "Push to origin";
    delegate.bindings["commit"] = {{'k', px_mod_ctrl, 0}};
    // Receives what the update takes out of the menu, so that restore_menu_items can put it back;
    // restoring empties it again.
    removed_menu_entries removed;
    update_menu_items(&delegate, nullptr, menu, table, &removed, false, false);
    EXPECT_EQ(shown(menu), (std::vector<std::string>{"&Commit\tCtrl+K", "-", "Wrap", "Push to origin"}));
    // Indexes count the settled menu: with Amend out, Wrap is at 2 and Push at 3.
    EXPECT_TRUE(menu.items[2].checked);
    EXPECT_FALSE(menu.items[3].enabled);
    EXPECT_TRUE(menu.items[0].enabled);
    // The delegate is asked once per command, in menu order, and not for the separator.
    EXPECT_EQ(delegate.queries, (std::vector<std::string>{"commit", "amend", "wrap", "push"}));

    // Closed: the hidden entry is back as a placeholder until the next opening settles it.
    restore_menu_items(menu, removed);
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(shown(menu), (std::vector<std::string>{"&Commit\tCtrl+K", "Restored from abyss", "-", "Wrap",
                                                     "Push to origin"}));
    // With its state erased, Amend counts as visible again, and the next update replaces the
    // placeholder text with the real caption.
    delegate.states.erase("amend");
    update_menu_items(&delegate, nullptr, menu, table, &removed, false, false);
    EXPECT_EQ(shown(menu),
              (std::vector<std::string>{"&Commit\tCtrl+K", "Amend", "-", "Wrap", "Push to origin"}));
}

TEST(menu_entries, hidden_trailing_entries_restore_in_their_places) {
    built_menu built(R"([
        {"caption": "A", "command": "a"}, {"caption": "-"}, {"caption": "B", "command": "b"},
        {"caption": "C", "command": "c"}])");
    native_menu& menu = built.menu;
    const menu_entry_table& table = built.table;
    recording_menu_delegate delegate;
    // Hiding both B and C leaves the separator last, so it is removed as well and three
    // neighbouring entries have to be put back.
    delegate.states["b"].visible = false;
    delegate.states["c"].visible = false;
    removed_menu_entries removed;
    update_menu_items(&delegate, nullptr, menu, table, &removed, false, false);
    EXPECT_EQ(shown(menu), (std::vector<std::string>{"A"}));

    // The restore has to return the separator ahead of B and C; the full list after the next
    // update shows that the order survived.
    restore_menu_items(menu, removed);
    delegate.states.clear();
    update_menu_items(&delegate, nullptr, menu, table, &removed, false, false);
    EXPECT_EQ(shown(menu), (std::vector<std::string>{"A", "-", "B", "C"}));
}

TEST(menu_set, splices_named_menus_and_keeps_linux_entries) {
    menu_set set;
    set.set_main_menu(read_menu_fixture("Main.velvane-menu"));
    const menu_item_t& built = px_main_menu();
    ASSERT_EQ(captions(built), (std::vector<std::string>{"File", "View"})) << "unknown $tools vanishes";
    EXPECT_EQ(captions(built.children[0]),
              (std::vector<std::string>{"Open Repository…", "-", "Fetch", "Show in File Manager",
                                        "Close Window", "-", "Quit"}));
    EXPECT_STREQ(built.children[0].children[2].command, R"(fetch {"all": true})");
    const menu_item_t& syntax = built.children[1].children[0];
    EXPECT_TRUE(syntax.children.empty()) << "nothing registered under file_types yet";
    EXPECT_TRUE(built.children[1].children[1].checkbox);
    // One slot for each top-level menu, in lower case: File gives 'f', and View, which has no
    // mnemonic, gives 0. The string form below leaves the zero out.
    EXPECT_EQ(px_main_menu_mnemonic_list(), (std::vector<char>{'f', 0}));
    EXPECT_EQ(px_main_menu_mnemonics(), "f");

    // Held by a unique_ptr so that it can move into the set together with the items loaded with
    // it.
    auto arena = std::make_unique<memory_arena>(2048, 2048);
    menu_item_t file_types = parse_root(R"([
        {"caption": "Plain Text", "command": "set_file_type", "args": {"syntax": "Plain Text"}},
        {"caption": "Diff", "command": "set_file_type", "args": {"syntax": "Diff"}}])",
                                        *arena);
    set.register_menu("file_types", std::move(file_types), std::move(arena));
    // Registering a menu rebuilds the main menu, so it is fetched again here instead of being read
    // through the earlier reference.
    const menu_item_t& rebuilt = px_main_menu();
    const menu_item_t& spliced = rebuilt.children[1].children[0];
    EXPECT_EQ(captions(spliced), (std::vector<std::string>{"Plain Text", "Diff"}));
    EXPECT_STREQ(spliced.children[1].command, R"(set_file_type {"syntax": "Diff"})");

    // A named menu that splices itself is expanded once instead of without end.
    auto tools_arena = std::make_unique<memory_arena>(2048, 2048);
    menu_item_t tools = parse_root(R"([{"caption": "Tools", "mnemonic": "T", "children": [
        {"caption": "Blame", "command": "blame"}]}, {"command": "$tools"}])",
                                   *tools_arena);
    // The fixture's $tools entry, which vanished earlier for want of a registered menu, now
    // resolves. The $tools inside the registered menu adds nothing, so Tools appears once.
    set.register_menu("tools", std::move(tools), std::move(tools_arena));
    EXPECT_EQ(captions(px_main_menu()), (std::vector<std::string>{"File", "View", "Tools"}));
    EXPECT_EQ(px_main_menu_mnemonics(), "ft");
}

TEST(menu_set, changes_inside_an_update_rebuild_once_at_the_end) {
    menu_set set;
    set.begin_update();
    set.set_main_menu(parse_value(R"([{"caption": "Edit", "children": [{"command": "$extra"}]}])"));
    auto arena = std::make_unique<memory_arena>(2048, 2048);
    menu_item_t extra = parse_root(R"([{"caption": "Copy", "command": "copy"}])", *arena);
    set.register_menu("extra", std::move(extra), std::move(arena));
    // What the main menu holds at this point depends on what was set before this test, so the
    // check is only that the new content has not arrived yet.
    EXPECT_NE(captions(px_main_menu()), (std::vector<std::string>{"Edit"}));
    // The rebuild happens here with both changes in place, so $extra resolves although its menu
    // was registered after the main menu that names it.
    set.end_update();
    ASSERT_EQ(captions(px_main_menu()), (std::vector<std::string>{"Edit"}));
    EXPECT_EQ(captions(px_main_menu().children[0]), (std::vector<std::string>{"Copy"}));
}
