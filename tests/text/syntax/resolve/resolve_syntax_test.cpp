// Resolution of definitions read from mounted package folders: variables, includes and
// prototypes, imports of other syntaxes and with_prototype copies, as golden dumps and errors.
#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "support/temp_dir.h"
#include "text/syntax/build/syntax_build_context.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/resolve/resolve_syntax.h"
#include "text/syntax/resolve/syntax_references.h"
#include "text/syntax/support/golden_file.h"
#include "text/syntax/support/resolved_syntax_dump.h"
#include "tools/support/log_capture.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using package_files = std::map<std::string, std::string>;

std::string t_syntax_text(const std::string& body, const std::string& scope = "source.t") {
    return "%YAML 1.2\n---\nname: T\nscope: " + scope + "\n" + body;
}

// The first path is where the file is written inside the package folder; the second is the same
// file as seen through the "Packages/" mount.
const std::string t_relative_path = "T/t.velvane-syntax";
const std::string t_package_path = "Packages/T/t.velvane-syntax";

class resolve_syntax_test : public resources_test::resource_fixture {
public:
    // The pretty JSON dump of the resolved syntax, or "error: " + what().
    std::string resolve(const package_files& package, const std::string& path = t_package_path) {
        // Each call gets a folder of its own (packages1, packages2 and so on), so files from an
        // earlier package cannot be found by a later resolve in the same test.
        const std::string root = dir / ("packages" + std::to_string(++mounts_));
        for (const auto& [name, text] : package)
            test_support::write_file(root + "/" + name, text);
        mount({{"Packages/", root, {}}});
        // A new context per call means that the lookups and dependencies read from it belong to
        // this resolve alone.
        syntax_build_context build(loader);
        build.set_scope_map(&scopes);
        ResolvedSyntax out;
        try {
            resolve_syntax(build, path, out, false);
        } catch (const ParseException& error) {
            // Returns before the members below are assigned, so after an error `last`, `lookups`
            // and `dependencies` still hold the values of the last resolve that succeeded.
            return std::string("error: ") + error.what();
        }
        lookups = build.scope_lookups();
        dependencies = build.dependency_files();
        last = out;
        inline_buffer text;
        syntax_test::dump_resolved_syntax(out).write_json_document(text);
        return text.str();
    }
    std::string resolve_one(const std::string& body) {
        return resolve({{t_relative_path, t_syntax_text(body)}});
    }

    // Scope name to syntax path, passed to the build by address. A test fills it before calling
    // resolve(), and a scope left out of it counts as one that has no syntax file.
    std::map<std::string, std::string> scopes;
    ResolvedSyntax last;
    std::vector<std::pair<std::string, std::string>> lookups;
    std::vector<std::string> dependencies;

private:
    int mounts_ = 0;
};

void expect_resolved_golden(const std::string& name, const std::string& got) {
    syntax_test::expect_golden("resolve", name, got);
}

// A chain of n variables v1 .. vn, the last one plain text, used by the pattern.
std::string variable_chain(int n) {
    // For n = 3 this writes v1 as 'a{{v2}}', v2 as 'a{{v3}}' and v3 as z, so '{{v1}}' expands to
    // "aaz": n - 1 letters "a" and then the "z".
    std::string out = "variables:\n";
    for (int i = 1; i < n; ++i)
        out += "  v" + std::to_string(i) + ": 'a{{v" + std::to_string(i + 1) + "}}'\n";
    out += "  v" + std::to_string(n) + ": z\n";
    return out + "contexts:\n  main:\n    - match: '{{v1}}'\n";
}

TEST_F(resolve_syntax_test, variables_expand_in_patterns_and_escapes_only) {
    // The same {{ident}} is put in a pattern, a scope and a capture scope, so the dump shows which
    // of them are expanded.
    const std::string body = "variables:\n"
                             "  ident: '[a-z]+{{tail}}'\n"
                             "  tail: '[0-9]*'\n"
                             "contexts:\n"
                             "  main:\n"
                             "    - match: '(\\b{{ident}})'\n"
                             "      scope: 'keep.{{ident}}'\n"
                             "      captures: {1: 'cap.{{ident}}'}\n"
                             "    - match: '{{ ident }}|{{1x}}'\n"
                             "    - match: x\n"
                             "      embed: main\n"
                             "      escape: '{{tail}}$'\n";
    expect_resolved_golden("variables", resolve_one(body));

    struct error_case {
        std::string name;
        std::string body;
        std::string expected;
    };
    const error_case cases[] = {
        {"nine levels expand", variable_chain(9), ""},
        {"ten levels fail", variable_chain(10), "error: recursive variable reference"},
        {"a variable naming itself", "variables:\n  a: 'x{{a}}'\ncontexts:\n  main:\n    - match: '{{a}}'\n",
         "error: recursive variable reference"},
        {"the last missing name is reported at the pattern",
         "variables:\n  a: '{{gone}}'\ncontexts:\n  main:\n    - match: '{{nope}}{{a}}'\n",
         "error: missing variable gone at line 9 column 14"},
        {"a missing name in an escape",
         "contexts:\n  main:\n    - match: x\n      embed: main\n      escape: '{{none}}'\n",
         "error: missing variable none at line 9 column 15"},
    };
    for (const error_case& c : cases) {
        const std::string got = resolve_one(c.body);
        if (c.expected.empty())
            EXPECT_EQ(got.rfind("error", 0), std::string::npos) << c.name << ": " << got;
        else
            EXPECT_EQ(got, c.expected) << c.name;
    }
    ASSERT_EQ(resolve_one(variable_chain(9)).rfind("error", 0), std::string::npos);
    // v1 to v8 each add an "a" and v9 supplies the "z", so nine variables give eight letters "a"
    // and one "z".
    EXPECT_EQ(last.contexts.at("main").rules.at(0).pattern, "aaaaaaaaz");
}

TEST_F(resolve_syntax_test, includes_loop_errors_and_missing_includes_log_once) {
    EXPECT_EQ(resolve_one("contexts:\n  main:\n    - include: main\n"),
              "error: stack overflow, it's likely there's an include loop");
    // Here the loop lies between a and b and does not pass through main, so checking only whether
    // a context includes itself would not catch it.
    EXPECT_EQ(
        resolve_one("contexts:\n  main:\n    - include: a\n  a:\n    - include: b\n  b:\n    - include: a\n"),
        "error: stack overflow, it's likely there's an include loop");

    test_support::log_capture log;
    const std::string got = resolve_one("contexts:\n  main:\n    - include: nowhere\n    - match: x\n");
    ASSERT_EQ(got.rfind("error", 0), std::string::npos) << got;
    // The unknown include is left out and the rest of the context survives, so only the rule for
    // "x" remains.
    EXPECT_EQ(last.contexts.at("main").rules.size(), 1u);
    EXPECT_EQ(log.count_starting_with("no such context "), 1);
    EXPECT_TRUE(log.contains("no such context nowhere at line 7 column 16 of " + t_package_path))
        << testing::PrintToString(log.lines());
}

TEST_F(resolve_syntax_test, rule_errors) {
    struct error_case {
        std::string body;
        std::string expected;
    };
    const error_case cases[] = {
        {"contexts:\n  main:\n    - meta_prototype: gone\n    - match: x\n", "error: unknown prototype gone"},
        {"contexts:\n  main:\n    - match: x\n      embed: [a, b]\n      escape: y\n  a: []\n  b: []\n",
         "error: only one target is allowed for embed at line 8 column 18"},
        {"contexts:\n  main:\n    - match: x\n      branch_point: p\n      branch: [a]\n  a: []\n",
         "error: at least two targets are required for branch at line 7 column 14"},
        {"contexts:\n  main:\n    - match: x\n      set: a\n      with_prototype: [{match: y}]\n"
         "  a: []\n",
         ""},
    };
    for (const error_case& c : cases) {
        const std::string got = resolve_one(c.body);
        if (c.expected.empty())
            EXPECT_EQ(got.rfind("error", 0), std::string::npos) << got;
        else
            EXPECT_EQ(got, c.expected) << c.body;
    }
}

TEST_F(resolve_syntax_test, header_only_resolution_stops_before_the_rules) {
    // The branch list has one target where at least two are required, so this body resolves only
    // if its rules are not looked at.
    const std::string body = "file_extensions: [tt]\ncontexts:\n  main:\n    - match: x\n"
                             "      branch_point: p\n      branch: [main]\n";
    test_support::write_file(dir / "header" + "/" + t_relative_path, t_syntax_text(body));
    mount({{"Packages/", dir / "header", {}}});
    // Set up by hand because resolve() always asks for the full resolution; the final `true` below
    // asks for the header only.
    syntax_build_context build(loader);
    ResolvedSyntax out;
    resolve_syntax(build, t_package_path, out, true);
    EXPECT_EQ(out.name, "T");
    EXPECT_EQ(out.scope, "source.t");
    EXPECT_EQ(out.file_extensions, std::vector<std::string>{"tt"});
    EXPECT_TRUE(out.contexts.empty());
    // The branch point "p" from the body is absent. Only the entry for the empty name, with number
    // 0, is there before any rule is read.
    EXPECT_EQ(out.branch_points, (std::map<std::string, int32_t>{{"", 0}}));
    EXPECT_EQ(resolve_one(body), "error: at least two targets are required for branch at line 8 column 14");
}

TEST_F(resolve_syntax_test, prototype_order_and_apply_prototype) {
    // "plain" is included with and without apply_prototype, and "refusing" asks for the prototype
    // while its own meta_include_prototype is false, so the golden dump fixes how these settings
    // combine. It also fixes where injected rules go and how a fail is resolved when it names a
    // branch point that does not exist.
    const std::string body = "contexts:\n"
                             "  prototype:\n"
                             "    - match: proto\n"
                             "  main:\n"
                             "    - match: a\n"
                             "      push: child\n"
                             "      with_prototype: [{match: injected}]\n"
                             "    - include: plain\n"
                             "    - include: plain\n"
                             "      apply_prototype: true\n"
                             "    - include: refusing\n"
                             "      apply_prototype: true\n"
                             "  child:\n"
                             "    - match: own\n"
                             "  plain:\n"
                             "    - match: plain-own\n"
                             "  refusing:\n"
                             "    - meta_include_prototype: false\n"
                             "    - match: refusing-own\n"
                             "    - match: fail-here\n"
                             "      fail: nowhere\n"
                             "    - match: branch-here\n"
                             "      branch_point: bp\n"
                             "      branch: [plain, child]\n";
    expect_resolved_golden("prototype_order", resolve_one(body));
}

TEST_F(resolve_syntax_test, imports_by_path_bare_name_and_scope) {
    // Only this scope is known. source.none is left out on purpose, so that references to it fail.
    scopes["source.other"] = "Packages/O/other.velvane-syntax";
    // The imported file uses its own {{word}}, pushes a context of its own together with
    // $top_level_main, and includes its own main, so its names have to be kept apart from those of
    // the importing syntax.
    const std::string other = "%YAML 1.2\n---\nname: O\nscope: source.other\n"
                              "variables:\n  word: other\n"
                              "contexts:\n"
                              "  main:\n"
                              "    - meta_content_scope: replaced\n"
                              "    - match: '{{word}}'\n"
                              "      push: [inner, $top_level_main]\n"
                              "  inner:\n"
                              "    - include: main\n";
    // Covers the ways to name another syntax: a full path with a context, a scope, and a bare file
    // name. bare.velvane-syntax lies in folder B, which the include does not mention.
    const std::string body = "contexts:\n"
                             "  main:\n"
                             "    - match: by-path\n"
                             "      push: Packages/O/other.velvane-syntax#inner\n"
                             "    - match: by-scope\n"
                             "      set: scope:source.other\n"
                             "    - include: bare.velvane-syntax\n"
                             "    - match: embedded\n"
                             "      embed: scope:source.none\n"
                             "      escape: e\n";
    const package_files package = {
        {t_relative_path, t_syntax_text(body)},
        {"O/other.velvane-syntax", other},
        {"B/bare.velvane-syntax", "%YAML 1.2\n---\nname: B\nscope: source.bare\n"
                                  "contexts:\n  main:\n    - match: bare\n"},
    };
    expect_resolved_golden("imports", resolve(package));
    // The embed of scope:source.none leaves no entry here, whereas the push of the same scope
    // further down does.
    EXPECT_EQ(lookups, (std::vector<std::pair<std::string, std::string>>{
                           {"source.other", "Packages/O/other.velvane-syntax"}}));
    // The bare include is recorded twice, as the name that was asked for and as the path that was
    // found, so a change to either can be matched against this list.
    EXPECT_EQ(dependencies,
              (std::vector<std::string>{t_package_path, "Packages/O/other.velvane-syntax",
                                        "bare.velvane-syntax", "Packages/B/bare.velvane-syntax"}));

    // Capturing starts after the first resolve, so the messages checked below come only from the
    // failing ones.
    test_support::log_capture log;
    // A push to an unknown scope does not throw: the error is logged and the resolve still
    // completes, which is why `lookups` is fresh when it is checked below.
    const std::string failed =
        resolve_one("contexts:\n  main:\n    - match: x\n      push: scope:source.none\n");
    expect_resolved_golden("failed_import", failed);
    EXPECT_TRUE(log.contains("Error loading scope:source.none: Unable to find syntax file for scope "
                             "\"source.none\" in " +
                             t_package_path))
        << testing::PrintToString(log.lines());
    EXPECT_EQ(lookups, (std::vector<std::pair<std::string, std::string>>{{"source.none", ""}}))
        << "a failed lookup is recorded";

    // The result is not needed; the call is made for the message it logs about a file name that no
    // folder contains.
    resolve_one("contexts:\n  main:\n    - include: nowhere.velvane-syntax\n");
    EXPECT_TRUE(log.contains(
        "Error loading nowhere.velvane-syntax: Unable to find nowhere.velvane-syntax in " + t_package_path))
        << testing::PrintToString(log.lines());
}

TEST_F(resolve_syntax_test, with_prototype_copies_are_named_by_where_the_rules_were_written) {
    // Both "shared" lists are the same written list reached through two includes; the two
    // "twin" lists have the same text written in two places.
    const std::string body = "contexts:\n"
                             "  main:\n"
                             "    - include: shared\n"
                             "    - include: shared\n"
                             "    - match: twin1\n"
                             "      push: loop\n"
                             "      with_prototype: [{match: w}]\n"
                             "    - match: twin2\n"
                             "      push: loop\n"
                             "      with_prototype: [{match: w}]\n"
                             "  shared:\n"
                             "    - match: s\n"
                             "      push: loop\n"
                             "      with_prototype: [{match: w}]\n"
                             "  loop:\n"
                             "    - match: again\n"
                             "      push: loop\n"
                             "    - match: in\n"
                             "      embed: inner\n"
                             "      embed_scope: embedded\n"
                             "      escape: '\\)'\n"
                             "      escape_captures: {0: punct}\n"
                             "  inner:\n"
                             "    - match: i\n";
    expect_resolved_golden("with_prototype", resolve_one(body));
    // A reference into `last`, so it stays good only while no further resolve() replaces that
    // value. Rules 0 and 1 come from the two includes of "shared", rules 2 and 3 are twin1 and
    // twin2.
    const std::vector<ResolvedRule>& rules = last.contexts.at("main").rules;
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(rules[0].targets, rules[1].targets) << "one written list makes one copy";
    EXPECT_NE(rules[2].targets, rules[3].targets) << "equal texts written twice make two";
    EXPECT_NE(rules[0].targets, rules[2].targets);
    // The copy of "loop" as seen from "shared": the injected "w", then "again", then "in".
    const ResolvedContext& copy = last.contexts.at(rules[0].targets.at(0));
    ASSERT_EQ(copy.rules.size(), 3u);
    EXPECT_EQ(copy.rules[0].pattern, "w") << "injected rules come first";
    EXPECT_EQ(copy.rules[1].targets, rules[0].targets) << "a copy that pushes itself pushes the copy";
    EXPECT_EQ(copy.rules[2].action, RuleAction::push) << "an embed inside a copy becomes a push";
    // The former embed now pushes two contexts. The first takes over the escape and the embed
    // scope, and the second, on top of it, is the copy of "inner". The rule's own escape is empty
    // because that work has moved into the contexts.
    ASSERT_EQ(copy.rules[2].targets.size(), 2u);
    EXPECT_TRUE(copy.rules[2].escape.empty());
    const ResolvedContext& escape = last.contexts.at(copy.rules[2].targets[0]);
    EXPECT_EQ(escape.meta_content_scope, "embedded");
    ASSERT_FALSE(escape.rules.empty());
    EXPECT_EQ(escape.rules.front().pattern, "w");
    const ResolvedContext& embedded = last.contexts.at(copy.rules[2].targets[1]);
    ASSERT_EQ(embedded.rules.size(), 3u);
    // The escape '\)' is wrapped in a look-ahead, so popping does not consume the parenthesis and
    // the context below still has it to match. This rule comes ahead of "w" and "i", so the way
    // out is tried first.
    EXPECT_EQ(embedded.rules[0].pattern, "(?=\\))") << "the embedded copy pops where the escape matches";
    EXPECT_EQ(embedded.rules[0].action, RuleAction::pop);
    EXPECT_EQ(embedded.rules[1].pattern, "w") << "the with_prototype rules reach the embedded context";
}

TEST_F(resolve_syntax_test, with_prototype_applies_to_the_last_target_only) {
    const std::string got = resolve_one("contexts:\n  main:\n    - match: x\n      push: [a, b]\n"
                                        "      with_prototype: [{match: w}]\n  a: []\n  b: []\n");
    ASSERT_EQ(got.rfind("error", 0), std::string::npos) << got;
    const std::vector<std::string>& targets = last.contexts.at("main").rules.at(0).targets;
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0], "a");
    // A copy's name is a hash of 32 characters, then "::" and the old name. Skipping the hash
    // leaves "::b", while "a" above keeps its plain name because it was not copied.
    EXPECT_EQ(targets[1].substr(32), "::b");
    EXPECT_EQ(last.contexts.at(targets[1]).rules.at(0).pattern, "w");
}

TEST_F(resolve_syntax_test, with_prototype_copies_stop_past_the_context_limit) {
    syntax_build_context build(loader);
    resolution_work work;
    // One default rule is enough, since this test is about the number of contexts and not about
    // what the copies contain.
    const std::vector<ParsedRule> rules(1);
    // Fills the work with exactly 25000 contexts, c0 to c24999, which is quicker than writing a
    // syntax that grows that large.
    for (int i = 0; i < 25000; ++i)
        work.add("c" + std::to_string(i), ParsedContext{});
    // Exactly 25000 contexts are still accepted. This copy adds one more, so the next request, for
    // c1, finds 25001 and is refused.
    EXPECT_EQ(apply_with_prototype(build, work, "c0", rules, rule_list_hash(rules)).substr(32), "::c0");
    try {
        apply_with_prototype(build, work, "c1", rules, rule_list_hash(rules));
        ADD_FAILURE() << "no error past 25000 contexts";
    } catch (const ParseException& error) {
        EXPECT_STREQ(error.what(),
                     "Apparent recursion within a with_prototype action: 25000 context sanity limit hit");
    }
}

TEST_F(resolve_syntax_test, long_reference_chains_copy_without_deep_recursion) {
    std::string body =
        "contexts:\n  main:\n    - match: a\n      push: c0\n      with_prototype: [{match: w}]\n";
    const int length = 3000;
    // Each context pushes the next, so copying c0 leads to a copy of c1 and so on for 3000 steps.
    // One nested call per step would make the stack grow with the length of the chain.
    for (int i = 0; i < length; ++i)
        body += "  c" + std::to_string(i) + ":\n    - match: x\n      push: c" + std::to_string(i + 1) + "\n";
    body += "  c" + std::to_string(length) + ": []\n";
    const std::string got = resolve_one(body);
    ASSERT_EQ(got.rfind("error", 0), std::string::npos) << got.substr(0, 200);
    // c0 to c3000 are 3001 contexts, each present as the original and as a copy, and main is there
    // once: 2 * 3001 + 1 = 6003.
    EXPECT_EQ(last.contexts.size(), 2u * (length + 1) + 1);
}

TEST(syntax_reference_names, split_and_qualify) {
    struct split_case {
        std::string name;
        std::string file;
        std::string context;
    };
    // The context is what follows the last "#" after the file name, so the "#" inside the folder
    // "A#b" stays part of the path. With no such suffix the context is "main".
    const split_case cases[] = {
        {"Packages/A/a.velvane-syntax", "Packages/A/a.velvane-syntax", "main"},
        {"Packages/A/a.velvane-syntax#inner", "Packages/A/a.velvane-syntax", "inner"},
        {"Packages/A#b/a.velvane-syntax#c", "Packages/A#b/a.velvane-syntax", "c"},
        {"scope:source.x#ctx", "scope:source.x", "ctx"},
        {"Packages/A/g.tmLanguage", "Packages/A/g.tmLanguage", "main"},
    };
    for (const split_case& c : cases) {
        EXPECT_TRUE(is_syntax_reference(c.name)) << c.name;
        const auto [file, context] = split_syntax_reference(c.name);
        EXPECT_EQ(file, c.file) << c.name;
        EXPECT_EQ(context, c.context) << c.name;
    }
    EXPECT_FALSE(is_syntax_reference("main"));
    // Only a plain context name gets the file put in front. A name starting with "$" and a
    // reference that already names a syntax come back unchanged.
    EXPECT_EQ(qualify_reference("inner", "F"), "F#inner");
    EXPECT_EQ(qualify_reference("$top_level_main", "F"), "$top_level_main");
    EXPECT_EQ(qualify_reference("scope:source.y", "F"), "scope:source.y");
    const std::string hash(32, 'a');
    EXPECT_EQ(prototype_context_name("ctx", hash), hash + "::ctx");
    // For a qualified name the hash goes after the "#", so the file part stays intact and the
    // result still splits into the same file and a context named hash::c.
    EXPECT_EQ(prototype_context_name("Packages/A/a.velvane-syntax#c", hash),
              "Packages/A/a.velvane-syntax#" + hash + "::c");
}

} // namespace
