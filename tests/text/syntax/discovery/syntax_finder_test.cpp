// Syntax discovery over mounted package folders: shadowing and order, extension, file-name and
// first-line queries, moved paths, extension assignments saved to settings, the summary cache,
// the stamp, coalesced reloads and the "file_types" menu.
#include "core/json/json_value.h"
#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "platform/menu/menu_set.h"
#include "support/temp_dir.h"
#include "text/syntax/build/syntax_build_context.h"
#include "text/syntax/discovery/meta_info_manager.h"
#include "text/syntax/discovery/syntax_finder.h"
#include "text/syntax/support/golden_file.h"
#include "tools/support/log_capture.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Writes syntax definitions, grammars and settings into temporary package folders and checks what
// SyntaxFinder makes of them. A header value describes one definition, syntax_text turns it into
// YAML, and the fixture writes and mounts the result. A finder discovers the mounted files in its
// constructor, so files come first and later edits need rescan_all, followed by a new finder or a
// reload. Reload timing runs on the fixture's clock, which tests advance by hand and then pump the
// message loop. Cache use is judged from log lines, parse counts and stamps.
struct header {
    std::string name;
    std::string scope;
    std::vector<std::string> extensions;
    std::string first_line;
    bool hidden = false;
};

// Optional members are left out when empty, so a finder sees a missing key and not an empty one.
// Text goes between single quotes, where YAML takes double quotes and backslashes literally, which
// the menu test relies on. An apostrophe in a name would end the quoted text early.
std::string syntax_text(const header& h) {
    std::string out = "%YAML 1.2\n---\nname: '" + h.name + "'\nscope: " + h.scope + "\n";
    if (!h.extensions.empty()) {
        out += "file_extensions:\n";
        for (const std::string& extension : h.extensions)
            out += "  - '" + extension + "'\n";
    }
    if (!h.first_line.empty())
        out += "first_line_match: '" + h.first_line + "'\n";
    if (h.hidden)
        out += "hidden: true\n";
    return out + "contexts:\n  main:\n    - match: x\n";
}

// The smallest grammar needed here: a name, a scope and an empty pattern list. The arguments are
// not escaped for XML.
std::string grammar_text(const std::string& name, const std::string& scope) {
    return "<?xml version=\"1.0\"?><plist><dict><key>name</key><string>" + name +
           "</string><key>scopeName</key><string>" + scope +
           "</string><key>patterns</key><array/></dict></plist>";
}

// Widens each char to one code point, which is right for ASCII only. A UTF-8 sequence would be
// split into separate wrong characters.
std::u32string u32(const std::string& ascii) {
    return std::u32string(ascii.begin(), ascii.end());
}

class syntax_finder_test : public resources_test::resource_fixture {
public:
    // The cache folder is created up front, so it already exists when mount_packages mounts it.
    syntax_finder_test() { std::filesystem::create_directories(dir / "cache"); }

    void write(const std::string& name, const std::string& text) {
        test_support::write_file(dir / ("packages/" + name), text);
    }
    void write_syntax(const std::string& name, const header& h) { write(name, syntax_text(h)); }
    // Call it after the package files are written. The User folder is created too, since assigned
    // extensions are saved there.
    void mount_packages() {
        std::filesystem::create_directories(dir / "packages/User");
        mount({{"Packages/", dir / "packages", {}}, {"Cache/", dir / "cache", {}}});
    }
    // Pumps until the finder's queued reload has run; false after the bound.
    bool wait_reload(SyntaxFinder& finder) {
        // The flag turns true in queue_reload and false once the reload has finished, so it can
        // stand for both the waiting and the running part.
        return test_support::pump_until([&] { return !finder.loading.current; });
    }
};

TEST_F(syntax_finder_test, discovery_shadows_grammars_and_later_syntaxes_win) {
    // A grammar and a syntax with the same folder and stem. The syntax shadows the grammar, so
    // "Foo grammar" must not turn up as a name below.
    write("A/Foo.tmLanguage", grammar_text("Foo grammar", "source.foo"));
    write_syntax("A/Foo.velvane-syntax", {"Foo", "source.foo", {"foo"}});
    // The same pairing as Foo, but with the grammar's extension in capitals. Shadowing does not
    // apply, and both files stay known.
    write("A/Bar.TMLANGUAGE", grammar_text("Bar grammar", "source.bar-grammar"));
    write_syntax("A/Bar.velvane-syntax", {"Bar", "source.bar", {}});
    // C1 and C2 both claim h, and their first-line patterns overlap. C1 has a capital C and Lower
    // a small c, to separate exact matches from folded ones. gz against tar.gz tests which suffix
    // of a name is tried first.
    write_syntax("A/C1.velvane-syntax", {"C one", "source.c1", {"h", "C", "gz"}, "^#!c"});
    write_syntax("B/C2.velvane-syntax", {"C two", "source.c2", {"h", "tar.gz", ".bashrc"}, "^#!"});
    write_syntax("B/Lower.velvane-syntax", {"Lower", "source.lower", {"c"}});
    write("B/Hid.hidden-tmLanguage", grammar_text("Hid", "source.hid"));
    // The first-line pattern is an unclosed group and cannot be compiled. That costs the syntax
    // its first-line match but not its extension.
    write_syntax("B/Open.velvane-syntax", {"Open", "source.open", {"open"}, "(unclosed"});
    mount_packages();
    test_support::log_capture log;
    SyntaxFinder finder(loader, nullptr, nullptr);
    EXPECT_EQ(log.count_starting_with("unable to parse firstLineMatch \"(unclosed\":"), 1);
    EXPECT_EQ(finder.syntax_for_extension("open"), "Packages/B/Open.velvane-syntax")
        << "the rest is registered";

    // An unknown path still gets a name, taken from the file's stem: "Foo", where the grammar
    // itself says "Foo grammar".
    EXPECT_EQ(finder.syntax_name("Packages/A/Foo.tmLanguage"), "Foo") << "shadowed: not known, named by stem";
    EXPECT_EQ(finder.path_of_scope("source.foo"), "Packages/A/Foo.velvane-syntax");
    EXPECT_EQ(finder.syntax_name("Packages/A/Bar.TMLANGUAGE"), "Bar grammar") << "other case: not shadowed";
    EXPECT_EQ(finder.syntax_scope("Packages/A/Bar.velvane-syntax"), "source.bar");
    EXPECT_EQ(finder.path_of_scope("source.hid"), "") << "hidden grammars are not discovered";

    struct query {
        std::string file_name;
        std::string syntax;
    };
    // x.h goes to the later of two claimants. x.C and x.c differ because an exact entry is used
    // before case is folded. archive.tar.gz matches the longer tar.gz, while archive.gz has just
    // gz to match. .bashrc is found as a whole file name, its dot included. A name that ends in a
    // dot has an empty extension and finds nothing.
    for (const query& q : std::vector<query>{
             {"x.h", "Packages/B/C2.velvane-syntax"},
             {"x.C", "Packages/A/C1.velvane-syntax"},
             {"x.c", "Packages/B/Lower.velvane-syntax"},
             {"dir/archive.tar.gz", "Packages/B/C2.velvane-syntax"},
             {"archive.gz", "Packages/A/C1.velvane-syntax"},
             {"/home/u/.bashrc", "Packages/B/C2.velvane-syntax"},
             {"a..h", "Packages/B/C2.velvane-syntax"},
             {"notes.", ""},
             {"none.zzz", ""},
         })
        EXPECT_EQ(finder.syntax_for_file_name(q.file_name), q.syntax) << q.file_name;

    // The line fits both "^#!c" and "^#!". The longer pattern gets no preference: C2 wins because
    // its package comes later.
    const std::u32string both = u32("#!c run");
    EXPECT_EQ(finder.find_by_first_line(both.data(), both.data() + both.size()),
              "Packages/B/C2.velvane-syntax")
        << "both match: the later syntax wins";
    const std::u32string neither = u32("plain");
    EXPECT_EQ(finder.find_by_first_line(neither.data(), neither.data() + neither.size()), "");
}

// "Ext" is registered with a capital. Neither "EXT" nor "ext" equals it, so both are answered
// through the lower-case form. "ex" shows that part of an extension does not match.
TEST_F(syntax_finder_test, the_lower_case_table_answers_only_without_an_exact_entry) {
    write_syntax("A/Upper.velvane-syntax", {"Upper", "source.upper", {"Ext"}});
    mount_packages();
    SyntaxFinder finder(loader, nullptr, nullptr);
    EXPECT_EQ(finder.syntax_for_extension("EXT"), "Packages/A/Upper.velvane-syntax");
    EXPECT_EQ(finder.syntax_for_extension("ext"), "Packages/A/Upper.velvane-syntax");
    EXPECT_EQ(finder.syntax_for_extension("ex"), "");
}

TEST_F(syntax_finder_test, canonical_paths_follow_moves_and_twins) {
    write_syntax("JSON/JSON.velvane-syntax", {"JSON", "source.json", {}});
    write_syntax("A/B.velvane-syntax", {"B", "source.b", {}});
    mount_packages();
    SyntaxFinder finder(loader, nullptr, nullptr);
    // The requested path does not exist in this mount. It is answered with the place the syntax
    // has moved to, which does exist here.
    EXPECT_EQ(finder.canonical_path("Packages/JavaScript/JSON.velvane-syntax"),
              "Packages/JSON/JSON.velvane-syntax");
    // A .tmLanguage path is redirected to the syntax of the same stem when there is one. A/C has
    // no such twin, so its path comes back unchanged.
    EXPECT_EQ(finder.canonical_path("Packages/A/B.tmLanguage"), "Packages/A/B.velvane-syntax");
    EXPECT_EQ(finder.canonical_path("Packages/A/C.tmLanguage"), "Packages/A/C.tmLanguage");
    EXPECT_EQ(finder.canonical_path("Packages/Rails/Ruby Haml.velvane-syntax"),
              "Packages/Rails/Ruby Haml.velvane-syntax")
        << "the new path does not exist";
}

TEST_F(syntax_finder_test, assigned_extensions_are_saved_and_read_back) {
    write_syntax("A/One.velvane-syntax", {"One", "source.one", {"h"}});
    write_syntax("A/Two.velvane-syntax", {"Two", "source.two", {}});
    // The settings cross the definitions on purpose: One defines h, but the settings of Two claim
    // it, and q appears in settings alone.
    write("A/One.velvane-settings", R"({"extensions": ["q"]})");
    write("A/Two.velvane-settings", R"({"extensions": ["h"]})");
    mount_packages();
    {
        // The settings loader is declared before the finder that receives its address, so it is
        // destroyed after it. Keep that order in both places.
        settings_loader settings(loader, nullptr);
        SyntaxFinder finder(loader, &settings, nullptr);
        EXPECT_EQ(finder.syntax_for_extension("q"), "Packages/A/One.velvane-syntax") << "from the settings";
        EXPECT_EQ(finder.syntax_for_extension("h"), "Packages/A/Two.velvane-syntax")
            << "settings override a definition's own extension";
        // Moves q from One to Two although the package settings of One still list it. The saved
        // change therefore has to add q on one side and cancel it on the other.
        finder.assign_extension("q", "Packages/A/Two.velvane-syntax");
        EXPECT_EQ(finder.syntax_for_extension("q"), "Packages/A/Two.velvane-syntax") << "at once";
    }
    // The change is written to the User folder, and the package's own settings file stays in
    // place.
    EXPECT_TRUE(std::filesystem::exists(dir / "packages/User/Two.velvane-settings"));
    // Makes the newly saved files visible to the second loader and finder, which start without any
    // state from the first pair.
    rescan_all();
    settings_loader settings(loader, nullptr);
    SyntaxFinder finder(loader, &settings, nullptr);
    EXPECT_EQ(finder.syntax_for_extension("q"), "Packages/A/Two.velvane-syntax");
    // One still lists h from its own definition, even though a lookup of h gives Two. The info of
    // a syntax and the winner of an extension are separate answers.
    EXPECT_EQ(finder.info("Packages/A/One.velvane-syntax").extensions,
              (std::vector<std::pair<std::string, int32_t>>{{"h", 0}}))
        << "q left the first syntax's settings";
}

TEST_F(syntax_finder_test, a_warm_start_parses_no_header_and_a_touch_regenerates) {
    write_syntax("A/One.velvane-syntax", {"One", "source.one", {"one"}});
    write_syntax("A/Two.velvane-syntax", {"Two", "source.two", {"two"}});
    // The list after name is never closed, so this header fails to parse. It is reported once and
    // must not keep the two good syntaxes from being found.
    write("A/Broken.velvane-syntax", "%YAML 1.2\n---\nname: [\n");
    mount_packages();
    test_support::log_capture log;
    uint64_t cold = 0;
    {
        SyntaxFinder finder(loader, nullptr, nullptr);
        cold = finder.get();
    }
    EXPECT_EQ(log.count_starting_with("error parsing lexer: Packages/A/Broken.velvane-syntax: "), 1);
    // Needed before the warm start, so that the cache file written by the first finder is in the
    // catalogue and can be read.
    rescan_all();
    // Taken as a baseline after the cold start, whose parses would otherwise hide whether the warm
    // start added some.
    const uint64_t parses = build_counters().parses.load();
    {
        SyntaxFinder finder(loader, nullptr, nullptr);
        EXPECT_EQ(finder.get(), cold);
        EXPECT_EQ(finder.syntax_for_extension("two"), "Packages/A/Two.velvane-syntax");
    }
    EXPECT_EQ(build_counters().parses.load(), parses) << "the warm start parsed a header";
    EXPECT_EQ(log.count_starting_with("generating syntax summary"), 1);

    write_syntax("A/Two.velvane-syntax", {"Two", "source.two", {"two", "deux"}});
    // Moves the time five seconds ahead, so that it surely differs from the first write even on a
    // file system with coarse timestamps.
    std::filesystem::last_write_time(dir / "packages/A/Two.velvane-syntax",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    rescan_all();
    SyntaxFinder finder(loader, nullptr, nullptr);
    EXPECT_EQ(log.count_starting_with("generating syntax summary"), 2);
    EXPECT_EQ(finder.syntax_for_extension("deux"), "Packages/A/Two.velvane-syntax");
    // The new summary must carry a new stamp, or code that compares stamps would go on using the
    // old extensions.
    EXPECT_NE(finder.get(), cold);
}

TEST_F(syntax_finder_test, the_stamp_follows_settings_and_summaries_alone) {
    write_syntax("A/One.velvane-syntax", {"One", "source.one", {}});
    mount_packages();
    // The finder has no settings here, so its stamp can come from the summaries alone and still
    // must not be zero.
    SyntaxFinder bare(loader, nullptr, nullptr);
    EXPECT_NE(bare.get(), 0u) << "without settings the stamp still tells summaries apart";

    settings_loader settings(loader, nullptr);
    SyntaxFinder finder(loader, &settings, nullptr);
    const uint64_t first = finder.get();
    // No syntax file is touched, so a difference between first and after_settings can come from
    // the settings alone.
    write("User/One.velvane-settings", R"({"extensions": ["uno"]})");
    rescan_all();
    // The rescan queues a reload that waits for its delay. Moving the clock by the full delay
    // makes it due, and wait_reload then pumps until it has run.
    clock.advance(resource_reload_delay_ms);
    ASSERT_TRUE(wait_reload(finder));
    // The settings file is read on the file threads: on a loaded machine the first reload may run
    // before its new layer has arrived.
    ASSERT_TRUE(test_support::pump_until([&] {
        // Reloading inside the condition repeats the attempt on each pass, so the loop ends as
        // soon as the settings layer has arrived.
        finder.reload();
        return finder.syntax_for_extension("uno") == "Packages/A/One.velvane-syntax";
    })) << "the new extension reaches the finder";
    const uint64_t after_settings = finder.get();
    EXPECT_NE(after_settings, first) << "only the settings changed";

    // The reverse case: a new definition without settings. The stamp is compared with the one
    // taken after the settings change, so that earlier change cannot satisfy this check.
    write_syntax("A/Two.velvane-syntax", {"Two", "source.two", {}});
    rescan_all();
    EXPECT_TRUE(test_support::pump_until([&] {
        finder.reload();
        return finder.get() != after_settings;
    })) << "only the summaries changed";
}

TEST_F(syntax_finder_test, a_burst_of_changes_reloads_once_after_the_delay) {
    write_syntax("A/One.velvane-syntax", {"One", "source.one", {}});
    mount_packages();
    SyntaxFinder finder(loader, nullptr, nullptr);
    int reloads = 0;
    // The observer is told about both edges of the flag. Counting just the change to false gives
    // the number of finished reloads.
    observer finished([&] {
        if (!finder.loading.current)
            ++reloads;
    });
    subscribe(finder.loading, finished);
    // Changes are queued at 0, 40 and 80 ms, and the loop ends at 120 ms. Each one restarts the
    // wait, so the deadline is counted from the change at 80 ms.
    for (int i = 0; i < 3; ++i) {
        finder.queue_reload();
        EXPECT_TRUE(finder.loading.current);
        clock.advance(40);
        px_pump_message_loop(0);
    }
    // 40 + 209 = 249 ms after the last change, but 329 ms after the first. A delay counted from
    // the first change would have fired by now. One more millisecond makes it due.
    clock.advance(209);
    px_pump_message_loop(0);
    EXPECT_EQ(reloads, 0) << "249 ms after the last change";
    clock.advance(1);
    ASSERT_TRUE(wait_reload(finder));
    EXPECT_EQ(reloads, 1);
    // A further second would bring out a second reload if the earlier changes had left their own
    // timers behind.
    clock.advance(1000);
    px_pump_message_loop(0);
    EXPECT_EQ(reloads, 1);
}

// One line per entry, indented by depth: the caption, then " => " and the command.
void dump_menu(const menu_item_t& item, int depth, value& lines) {
    // Two spaces for each level, so an entry at depth 2 starts after four spaces.
    std::string line = std::string(static_cast<size_t>(depth) * 2, ' ') + item.caption;
    // An entry with an empty command is written as its caption alone, which keeps it apart from
    // the entries that run something.
    if (item.command[0] != '\0')
        line += " => " + std::string(item.command);
    // The parent is added before its children, so the flat array reads from top to bottom like the
    // opened menu.
    lines.elements().emplace_back(line);
    for (const menu_item_t& child : item.children)
        dump_menu(child, depth + 1, lines);
}

TEST_F(syntax_finder_test, the_file_types_menu_matches_its_golden) {
    // The folders differ in how many visible syntaxes they hold: one in Solo, two in Pair beside a
    // hidden one, and two in XML. The golden file records how each is grouped.
    write_syntax("Solo/Only.velvane-syntax", {"Only", "source.only", {}});
    // The quotes here and the backslash in the next name check that captions and commands survive
    // characters with a special meaning in JSON.
    write_syntax("Pair/First.velvane-syntax", {"First \"quoted\"", "source.first", {}});
    write_syntax("Pair/second.velvane-syntax", {"second\\back", "source.second", {}});
    // Hidden applies to the menu and not to lookups, so the extension hid must still lead to this
    // file.
    write_syntax("Pair/Hidden.velvane-syntax", {"Hidden", "source.hidden", {"hid"}, "", true});
    write_syntax("XML/X1.velvane-syntax", {"X one", "text.x1", {}});
    write_syntax("XML/X2.velvane-syntax", {"X two", "text.x2", {}});
    // A grammar at this path counts as deprecated and is left out of discovery, so its scope is
    // asked for below and must be empty.
    write("Solo/HTML.tmLanguage", grammar_text("Old HTML", "text.old-html"));
    mount_packages();
    menu_set menus;
    SyntaxFinder finder(loader, nullptr, &menus);
    EXPECT_EQ(finder.syntax_for_extension("hid"), "Packages/Pair/Hidden.velvane-syntax")
        << "hidden syntaxes keep their extensions";
    EXPECT_EQ(finder.syntax_scope("Packages/Solo/HTML.tmLanguage"), "") << "deprecated";
    // The menu is built with this arena, so the arena is declared first and outlives the menu that
    // the dump walks.
    memory_arena arena(4096, 4096);
    const menu_item_t menu = finder.file_types_menu(arena);
    value lines = value::make_array();
    dump_menu(menu, 0, lines);
    inline_buffer json;
    lines.write_json_document(json);
    syntax_test::expect_golden("discovery", "file_types_menu", json.str());
}

} // namespace
