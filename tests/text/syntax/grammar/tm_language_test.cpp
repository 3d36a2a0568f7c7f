// Property-list grammars converted into the parsed model: a golden fixture, the error messages,
// capture lists given twice, and includes of a grammar's entries from another syntax.
#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "support/temp_dir.h"
#include "text/syntax/build/syntax_build_context.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/grammar/tm_language.h"
#include "text/syntax/resolve/resolve_syntax.h"
#include "text/syntax/support/golden_file.h"
#include "text/syntax/support/parsed_syntax_dump.h"
#include "text/syntax/values/plist_reader.h"
#include "tools/support/log_capture.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds property-list grammars through the parser and the converter and inspects the resulting
// ParsedSyntax. The text helpers stack up: plist adds the envelope, grammar adds name and scope,
// and convert_text returns "ok" or the error as a string. Small grammars check single rules of the
// conversion by hand, while a larger fixture is compared with a golden dump. The last test goes
// one step further and resolves a syntax that includes an entry of a converted grammar.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// A grammar dictionary with a name, a scope and the given members.
std::string grammar(const std::string& members) {
    // Name and scope are already there, so a test passes just the members it is about. Cases on a
    // missing or wrong name have to use plist directly.
    return plist("<dict><key>name</key><string>G</string><key>scopeName</key><string>source.g</string>" +
                 members + "</dict>");
}

// Converts the text, or "error: " + what().
std::string convert_text(const std::string& text, ParsedSyntax& out) {
    // The parser takes a mutable character pointer, so it gets a private copy and the caller's
    // const text stays as it was.
    std::string copy = text;
    plist_document document;
    plist_value root;
    // Parsing and conversion share one handler, so an error string alone does not tell which of
    // the two steps raised it.
    try {
        parse_plist_xml("Packages/G/G.tmLanguage", copy.data(), root, document);
        convert_tm_language_value(root, "Packages/G/G.tmLanguage", out);
    } catch (const ParseException& error) {
        return std::string("error: ") + error.what();
    }
    return "ok";
}

// For cases where just the outcome counts: the converted model is dropped.
std::string convert_error(const std::string& text) {
    ParsedSyntax out;
    return convert_text(text, out);
}

// One grammar that brings the less usual forms together: a repository name full of separators,
// captures partly overridden by beginCaptures, an end pattern applied last, the $self, $base and
// scope includes, a group that includes itself, and two entries that hold nothing but a comment.
const char* const golden_grammar = R"(<dict>
  <key>name</key><string>Golden</string>
  <key>scopeName</key><string>source.golden</string>
  <key>firstLineMatch</key><string>^#!golden</string>
  <key>fileTypes</key><array><string>gold</string><string>gld</string></array>
  <key>hidden</key><false/>
  <key>patterns</key>
  <array>
    <dict><key>include</key><string>#a.b:c/d#e</string></dict>
    <dict><key>comment</key><string>no rule here</string></dict>
    <dict>
      <key>begin</key><string>"</string>
      <key>end</key><string>"</string>
      <key>name</key><string>string.quoted</string>
      <key>contentName</key><string>meta.inside</string>
      <key>captures</key><dict>
        <key>0</key><dict><key>name</key><string>punct.both</string></dict>
        <key>1</key><dict><key>name</key><string>one.both</string></dict>
        <key>3</key><dict><key>name</key><string>three.both</string></dict>
      </dict>
      <key>beginCaptures</key><dict>
        <key>1</key><dict><key>name</key><string>one.begin</string></dict>
      </dict>
      <key>patterns</key><array>
        <dict><key>match</key><string>\\.</string><key>name</key><string>constant.escape</string></dict>
      </array>
    </dict>
    <dict>
      <key>begin</key><string>\(</string>
      <key>end</key><string>\)</string>
      <key>applyEndPatternLast</key><integer>1</integer>
      <key>patterns</key><array>
        <dict><key>include</key><string>$self</string></dict>
        <dict><key>include</key><string>$base</string></dict>
        <dict><key>include</key><string>source.other</string></dict>
      </array>
    </dict>
  </array>
  <key>repository</key>
  <dict>
    <key>a.b:c/d#e</key><dict><key>match</key><string>w+</string><key>name</key><string>word</string></dict>
    <key>group</key><dict><key>patterns</key><array>
      <dict><key>match</key><string>x</string></dict>
      <dict><key>include</key><string>#group</string></dict>
    </array></dict>
    <key>dropped</key><dict><key>comment</key><string>nothing</string></dict>
  </dict>
</dict>)";

TEST(tm_language, fixture_converts_to_its_golden) {
    // Must exist before the conversion, since the warnings counted at the end are logged while it
    // runs.
    test_support::log_capture log;
    ParsedSyntax out;
    ASSERT_EQ(convert_text(plist(golden_grammar), out), "ok");
    inline_buffer text;
    // The model is dumped as JSON and compared as text, so a change in the conversion shows up as
    // a difference in the golden file.
    syntax_test::dump_parsed_syntax(out).write_json_document(text);
    syntax_test::expect_golden("grammar", "golden_grammar", text.str());
    // An entry without match, include, begin or patterns is a warning and not an error: the
    // conversion still returns "ok".
    EXPECT_EQ(log.count_starting_with(
                  "unexpected rule type, was expecting one of match, include, begin or patterns, "
                  "got: "),
              2)
        << "the comment-only rule and the comment-only repository entry";
}

TEST(tm_language, begin_rules_push_numbered_anonymous_contexts) {
    ParsedSyntax out;
    ASSERT_EQ(
        convert_text(grammar("<key>patterns</key><array>"
                             "<dict><key>begin</key><string>a</string><key>end</key><string>b</string></dict>"
                             "</array>"),
                     out),
        "ok");
    // The begin pattern becomes a push rule in main, and its target is a separate context that
    // holds the end pattern.
    const ParsedRule& push = out.contexts.at("main").rules.at(0);
    EXPECT_EQ(push.action, RuleAction::push);
    ASSERT_EQ(push.targets.size(), 1u);
    // The number is that of the contexts that exist when the new one is made. With main alone that
    // is 1.
    EXPECT_EQ(push.targets[0].text, "#anon_1") << "only main existed";
    const ParsedContext& inner = out.contexts.at("#anon_1");
    // The generated context opts out of the prototype, so rules from there cannot get in ahead of
    // its end pattern.
    EXPECT_EQ(inner.include_prototype, 0);
    ASSERT_EQ(inner.rules.size(), 1u);
    // The end pattern turns into a rule that pops one level, undoing the push. It is the sole rule
    // because the grammar gives no inner patterns.
    EXPECT_EQ(inner.rules[0].action, RuleAction::pop);
    EXPECT_EQ(inner.rules[0].pop_count, 1u);
}

TEST(tm_language, a_second_capture_dictionary_replaces_only_its_own_groups) {
    ParsedSyntax out;
    ASSERT_EQ(convert_text(grammar("<key>patterns</key><array><dict>"
                                   "<key>begin</key><string>a</string><key>end</key><string>b</string>"
                                   "<key>captures</key><dict>"
                                   "<key>0</key><dict><key>name</key><string>c0</string></dict>"
                                   "<key>1</key><dict><key>name</key><string>c1</string></dict>"
                                   "<key>2</key><dict><key>name</key><string>c2</string></dict>"
                                   "<key>3</key><dict><key>name</key><string>c3</string></dict></dict>"
                                   "<key>beginCaptures</key><dict>"
                                   "<key>1</key><dict><key>name</key><string>b1</string></dict></dict>"
                                   "<key>endCaptures</key><dict>"
                                   "<key>5</key><dict><key>name</key><string>e5</string></dict></dict>"
                                   "</dict></array>"),
                           out),
              "ok");
    // Captures become a list indexed by group number, so a position in the vector is the group it
    // names.
    std::vector<std::string> begin;
    for (const LocatedString& capture : out.contexts.at("main").rules.at(0).captures)
        begin.push_back(capture.text);
    // beginCaptures names group 1 alone. b1 replaces c1 there, and groups 0, 2 and 3 keep the
    // shared names.
    EXPECT_EQ(begin, (std::vector<std::string>{"c0", "b1", "c2", "c3"}));
    std::vector<std::string> end;
    for (const LocatedString& capture : out.contexts.at("#anon_1").rules.at(0).captures)
        end.push_back(capture.text);
    // endCaptures names group 5, past the shared groups 0 to 3. The list grows to six entries, and
    // the unnamed group 4 is filled with an empty string. b1 does not appear, since it belongs to
    // the begin pattern.
    EXPECT_EQ(end, (std::vector<std::string>{"c0", "c1", "c2", "c3", "", "e5"}));
}

TEST(tm_language, errors_name_what_is_wrong) {
    struct error_case {
        std::string text;
        std::string error;
    };
    // Wraps the members into a single rule of the top-level pattern list, for errors that arise
    // inside a rule.
    const auto rule = [](const std::string& members) {
        return grammar("<key>patterns</key><array><dict>" + members + "</dict></array>");
    };
    // The cases go from the root through the top-level keys to single rules and captures. A
    // capture key must be a usable group number: -1 is negative, and 4000000000 is above the
    // 2147483647 that a signed 32-bit integer can hold. The last case shows the minimum that is
    // accepted, a name without a scope or patterns.
    const std::vector<error_case> cases = {
        {plist("<array/>"), "error: Expected dictionary"},
        {plist("<dict><key>scopeName</key><string>s</string></dict>"), "error: Expected key name"},
        {plist("<dict><key>name</key><integer>1</integer></dict>"),
         "error: Wrong type for key name expected string"},
        {grammar("<key>hidden</key><string>yes</string>"), "error: Wrong type for key hidden expected bool"},
        {grammar("<key>firstLineMatch</key><true/>"),
         "error: Wrong type for key firstLineMatch expected string"},
        {grammar("<key>fileTypes</key><string>x</string>"), "error: Expected array"},
        {grammar("<key>fileTypes</key><array><integer>1</integer></array>"), "error: Expected string"},
        {grammar("<key>patterns</key><dict/>"), "error: Patterns must be an array"},
        {grammar("<key>repository</key><array/>"), "error: Expected dictionary"},
        {grammar("<key>patterns</key><array><string>x</string></array>"), "error: Expected dictionary"},
        {rule("<key>begin</key><string>a</string>"), "error: Expected key end"},
        {rule("<key>begin</key><string>a</string><key>end</key><string>b</string>"
              "<key>applyEndPatternLast</key><string>1</string>"),
         "error: applyEndPatternLast must be an integer"},
        {rule("<key>match</key><string>a</string><key>captures</key><dict><key>-1</key>"
              "<dict><key>name</key><string>x</string></dict></dict>"),
         "error: Unexpected key value"},
        {rule("<key>match</key><string>a</string><key>captures</key><dict><key>4000000000</key>"
              "<dict><key>name</key><string>x</string></dict></dict>"),
         "error: Unexpected key value"},
        {rule("<key>match</key><string>a</string><key>captures</key><dict><key>1</key>"
              "<dict><key>name</key><string>x</string><key>patterns</key><array/></dict></dict>"),
         "error: Unexpected capture value"},
        {rule("<key>match</key><string>a</string><key>captures</key><dict><key>1</key>"
              "<dict><key>name</key><integer>2</integer></dict></dict>"),
         "error: Capture value must be string"},
        {rule("<key>match</key><string>a</string><key>captures</key><dict><key>1</key><string>x</string></"
              "dict>"),
         "error: Expected dictionary"},
        {rule("<key>include</key><string>$other</string>"), "error: Unknown include $other"},
        {plist("<dict><key>name</key><string>G</string></dict>"), "ok"},
    };
    // The cases have no names, so the grammar text is printed to tell which one failed.
    for (const error_case& c : cases)
        EXPECT_EQ(convert_error(c.text), c.error) << c.text;
}

TEST(tm_language, repository_names_escape_their_separators) {
    // A leading dot marks a repository entry, and the separators inside become pairs: "." gives
    // "..", ":" gives ".c", "/" gives ".s" and "#" gives ".h". Doubling the dot keeps an original
    // dot distinct from an escape. An entry called main becomes ".main" and cannot collide with
    // the main context.
    EXPECT_EQ(repository_context_name("a.b:c/d#e"), ".a..b.cc.sd.he");
    EXPECT_EQ(repository_context_name(""), ".");
}

// This test reads its files through the resource loader, so it needs the mounted folders that the
// text-only tests above do without.
class tm_language_import_test : public resources_test::resource_fixture {};

TEST_F(tm_language_import_test, a_scope_include_finds_a_grammar_entry_and_records_the_grammar) {
    const std::string root = dir / "packages";
    // The entry name contains a dot on purpose. The include writes it plainly as num.ber, so it is
    // found only if both sides agree on the escaped context name.
    test_support::write_file(root + "/G/G.tmLanguage",
                             grammar("<key>repository</key><dict><key>num.ber</key><dict>"
                                     "<key>match</key><string>[0-9]+</string><key>name</key>"
                                     "<string>constant.numeric</string></dict></dict>"));
    test_support::write_file(root + "/T/t.velvane-syntax", "%YAML 1.2\n---\nname: T\nscope: source.t\n"
                                                           "contexts:\n  main:\n"
                                                           "    - include: scope:source.g#num.ber\n");
    mount({{"Packages/", root, {}}});
    // Tells the build which file stands for source.g, since the including syntax gives a scope and
    // no path. The map is handed over by address and is therefore declared before the build that
    // uses it.
    const std::map<std::string, std::string> scopes = {{"source.g", "Packages/G/G.tmLanguage"}};
    syntax_build_context build(loader);
    build.set_scope_map(&scopes);
    ResolvedSyntax out;
    ASSERT_NO_THROW(resolve_syntax(build, "Packages/T/t.velvane-syntax", out, false));
    // Looks for the pattern in every resolved context and not under a fixed name, so the test does
    // not depend on how imported contexts are named.
    bool found = false;
    for (const auto& [name, context] : out.contexts) {
        for (const auto& rule : context.rules)
            found = found || rule.pattern == "[0-9]+";
    }
    EXPECT_TRUE(found) << "the include reaches the converted entry";
    // The grammar is listed after the syntax that pulled it in. Without that entry, a later edit
    // of the grammar could not be traced to this syntax.
    EXPECT_EQ(build.dependency_files(),
              (std::vector<std::string>{"Packages/T/t.velvane-syntax", "Packages/G/G.tmLanguage"}));
}

} // namespace
