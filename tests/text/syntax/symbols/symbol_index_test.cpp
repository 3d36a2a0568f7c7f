// Symbol settings from mounted preference files and indexed symbols cut from hand-made token
// runs: true values, merged runs, exclusions, transformations, syntax names, kinds and letters.
#include "core/memory/memory_arena.h"
#include "support/temp_dir.h"
#include "text/scopes/names/scope_name_table.h"
#include "text/syntax/discovery/meta_info_manager.h"
#include "text/syntax/symbols/symbol_index.h"
#include "text/syntax/symbols/symbol_kinds.h"
#include "tools/support/log_capture.h"
#include "ui/resources/support/package_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Preference plists are written into a package tree, mounted and collected by a MetaInfoManager,
// whose files build symbol_index_settings together with a map from scope selector to syntax name.
// index_symbols then walks a text and its token runs under those settings, and the tests compare
// the symbols as printed lines. The steps keep one order throughout: write the files, mount, build
// the manager, build the settings. The last test needs none of this and passes scope texts
// straight to the kind and letter functions.
std::string symbol_setting(const std::string& key, const std::string& value_xml) {
    return "<key>" + key + "</key>" + value_xml;
}

const std::string indexed_true_setting = symbol_setting("showInIndexedSymbolList", "<true/>");

class symbol_index_test : public resources_test::package_fixture {
public:
    // A run holds a length and no start, so it begins where the lengths before it add up to.
    // Lengths count characters of the UTF-32 text, not bytes.
    symbol_token_run run(int64_t length, const std::string& path) {
        return {length, scopes.intern(substring(path))};
    }
    // Prints a symbol as name@begin-end, syntax name, then kind and letter without a gap:
    // "foo(@4-12 X 3f" is kind 3 with letter f. A zero letter is printed as the digit 0, since the
    // raw character would put a NUL into the text.
    static std::string dump(const std::vector<indexed_symbol>& symbols) {
        std::string out;
        for (const indexed_symbol& s : symbols)
            out += s.name + "@" + std::to_string(s.region.a) + "-" + std::to_string(s.region.b) + " " +
                   s.syntax_name + " " + std::to_string(s.kind) +
                   (s.letter ? std::string(1, char(s.letter)) : "0") + "\n";
        return out;
    }

    // Must stay above scopes: members are built in declaration order, and the scope table takes
    // the arena in its constructor.
    memory_arena arena{4096, 4096};
    scope_name_table scopes{arena};
};

TEST_F(symbol_index_test, settings_sort_true_values_from_the_rest) {
    write("A/a.tmPreferences",
          resources_test::preferences_plist("source.a entity.name", indexed_true_setting));
    write("A/b.tmPreferences",
          resources_test::preferences_plist(
              "source.b", symbol_setting("showInIndexedSymbolList", "<integer>1</integer>")));
    // The string "1" counts as true, but the string "true" does not and lands among the
    // exclusions. An explicit false is an exclusion too, while a key that is absent adds nothing
    // to either list.
    write("A/c.tmPreferences",
          resources_test::preferences_plist("source.c",
                                            symbol_setting("showInIndexedSymbolList", "<string>1</string>") +
                                                symbol_setting("showInSymbolList", "<string>true</string>") +
                                                symbol_setting("showInIndexedReferenceList", "<false/>")));
    write("A/d.tmPreferences",
          resources_test::preferences_plist(
              "source.d", symbol_setting("symbolIndexTransformation", "<string>s/x/y/;</string>") +
                              symbol_setting("symbolTransformation", "<true/>")));
    mount_packages();
    MetaInfoManager meta(loader);
    symbol_index_settings settings(meta.files(), {{"source.a", "A"}, {"source.b", "B"}});
    EXPECT_EQ(settings.indexed.size(), 2u) << "true and \"1\"";
    EXPECT_EQ(settings.indexed_exclusions.size(), 1u) << "the integer 1 is not true";
    // The scope ends in a blank, the same form the token runs use.
    EXPECT_TRUE(settings.indexed_exclusions.matches(substring("source.b ")));
    EXPECT_EQ(settings.symbol_list.size(), 0u);
    EXPECT_EQ(settings.symbol_list_exclusions.size(), 1u) << "\"true\" is not true";
    EXPECT_EQ(settings.reference_exclusions.size(), 1u);
    EXPECT_EQ(settings.index_transformations.size(), 1u);
    EXPECT_EQ(settings.symbol_transformations.size(), 0u) << "only texts count";
    // The names come from the map passed in, not from the preference files.
    EXPECT_EQ(settings.syntax_symbol_names, (std::vector<std::string>{"A", "B"}));
}

TEST_F(symbol_index_test, runs_merge_into_symbols_with_transformed_names) {
    write("A/index.tmPreferences",
          resources_test::preferences_plist("source.x entity.name", indexed_true_setting));
    // This selector is longer than the one that indexes entity.name, so its false wins for the
    // hidden scope.
    write("A/hidden.tmPreferences",
          resources_test::preferences_plist("source.x entity.name.hidden",
                                            symbol_setting("showInIndexedSymbolList", "<false/>")));
    // One setting holds two steps, applied in order. The first drops "def " from a name; the
    // second turns "empty" into nothing, and a symbol left without a name is not reported.
    write("A/strip.tmPreferences",
          resources_test::preferences_plist(
              "source.x entity.name.function",
              symbol_setting("symbolIndexTransformation", "<string>s/^def\\s+//;\ns/^empty$//;</string>")));
    mount_packages();
    MetaInfoManager meta(loader);
    // The second selector is the more specific one, so a symbol inside meta.class gets the name
    // Class and the others get X.
    symbol_index_settings settings(meta.files(), {{"source.x", "X"}, {"source.x meta.class", "Class"}});

    // "def foo(" "x" ":" " Klass" "  " "empty" "hid" "Q"
    const std::u32string text = U"def foo(x: Klass  emptyhidQ";
    // The lengths add up to the 27 characters of the text. The first two runs differ in scope but
    // both match the indexed selector, so they form one symbol; the plain source.x runs separate
    // it from the next. The last run has no length and yields nothing.
    const std::vector<symbol_token_run> runs = {
        run(7, "source.x entity.name.function "),
        run(1, "source.x entity.name.function punctuation "),
        run(1, "source.x "),
        run(1, "source.x "),
        run(6, "source.x meta.class entity.name.class "),
        run(2, "source.x "),
        run(5, "source.x entity.name.function "),
        run(3, "source.x entity.name.hidden "),
        run(1, "source.x entity.name. "),
        run(0, "source.x entity.name.class "),
    };
    // A start moves past what was dropped in front: "def " takes the first symbol from 0 to 4, and
    // the leading blank takes Klass from 10 to 11. The letter of Q is the blank that follows
    // "entity.name." in its scope, hence a space at the end and not a 0.
    EXPECT_EQ(dump(index_symbols(text, runs, settings)), "foo(@4-12 X 3f\n"
                                                         "Klass@11-17 Class 2c\n"
                                                         "Q@26-27 X 0 \n");
}

TEST_F(symbol_index_test, bad_transformations_are_logged_and_extraction_goes_on) {
    write("A/index.tmPreferences", resources_test::preferences_plist("source.x", indexed_true_setting));
    // The first step is valid and replaces one "a"; the second has an unclosed parenthesis and
    // cannot compile.
    write("A/strip.tmPreferences",
          resources_test::preferences_plist(
              "source.x entity",
              symbol_setting("symbolIndexTransformation", "<string>s/a/b/;\ns/(open/x/;</string>")));
    mount_packages();
    MetaInfoManager meta(loader);
    symbol_index_settings settings(meta.files(), std::map<std::string, std::string>{});
    // Capturing starts after the settings are built, so the error counted below is raised during
    // extraction.
    test_support::log_capture log;
    const std::u32string text = U"aa aa";
    // The text run in the middle matches no indexed selector and keeps the two symbols apart. Both
    // need the same transformation, which makes a second compilation visible as a second log line.
    const std::vector<symbol_token_run> runs = {run(2, "source.x entity "), run(1, "text "),
                                                run(2, "source.x entity ")};
    // "aa" becomes "ba" because a step without flags replaces the first match only. The two blanks
    // after the region surround an empty syntax name, as the map has no entries.
    EXPECT_EQ(dump(index_symbols(text, runs, settings)), "ba@0-2  00\nba@3-5  00\n")
        << "the step compiled before the error is kept";
    EXPECT_EQ(log.count_starting_with("regex error: "), 1) << "compiled once";

    symbol_index_settings none(std::vector<meta_info_file>{}, std::map<std::string, std::string>{});
    EXPECT_TRUE(index_symbols(text, runs, none).empty()) << "no indexed selector: no symbols";
}

TEST(symbol_kinds, kinds_and_letters_of_scopes) {
    struct row {
        std::string scope;
        symbol_kind kind;
        char letter;
    };
    // Some rows differ only in context: an id attribute gives "a" under text.html and "i" under
    // source.x, and variable.function is a function only inside meta.function-call. "entity.name."
    // with nothing after it is ambiguous and has no letter.
    for (const row& r : std::vector<row>{
             {"source.x entity.name.class ", symbol_kind::type, 'c'},
             {"source.x entity.name.function ", symbol_kind::function, 'f'},
             {"source.x meta.method entity.name.function ", symbol_kind::function, 'f'},
             {"text.html entity.other.attribute-name.id ", symbol_kind::markup, 'a'},
             {"source.x entity.other.attribute-name.id ", symbol_kind::markup, 'i'},
             {"source.x entity.other.attribute-name ", symbol_kind::markup, 'a'},
             {"text.html meta.toc-list.id.html ", symbol_kind::markup, 'i'},
             {"source.x storage.type ", symbol_kind::keyword, 'k'},
             {"source.x support.class ", symbol_kind::type, 't'},
             {"source.x meta.function-call variable.function ", symbol_kind::function, 'f'},
             {"source.x variable.function ", symbol_kind::ambiguous, 0},
             {"source.x support.namespace ", symbol_kind::namespace_name, 'a'},
             {"source.x entity.name.section ", symbol_kind::navigation, 's'},
             {"source.x entity.name.constant ", symbol_kind::variable, 'c'},
             {"source.x variable.parameter ", symbol_kind::variable, 'v'},
             {"source.x entity.name.", symbol_kind::ambiguous, 0},
             {"", symbol_kind::ambiguous, 0},
         }) {
        // The letter depends on the kind as well as the scope, so the kind is worked out first and
        // passed on.
        const symbol_kind kind = symbol_kind_of_scope(substring(r.scope));
        EXPECT_EQ(int(kind), int(r.kind)) << r.scope;
        EXPECT_EQ(symbol_letter_of_scope(substring(r.scope), kind), uint8_t(r.letter)) << r.scope;
    }
    // With an empty scope the kind alone decides the letter.
    EXPECT_EQ(symbol_letter_of_scope(substring(""), symbol_kind::snippet), 's');
}

} // namespace
