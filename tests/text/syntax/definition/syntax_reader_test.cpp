// The syntax definition reader over package folders mounted through the resource loader: its file
// errors, rule errors and golden dumps of the parsed model.
#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "support/temp_dir.h"
#include "text/syntax/build/syntax_build_context.h"
#include "text/syntax/definition/context_rules.h"
#include "text/syntax/definition/syntax_reader.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/support/golden_file.h"
#include "text/syntax/support/parsed_syntax_dump.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using package_files = std::map<std::string, std::string>;

// The header every fixture file starts with; bodies begin on line 4.
std::string syntax(const std::string& body, const std::string& scope = "source.t") {
    return "%YAML 1.2\n---\nname: T\nscope: " + scope + "\n" + body;
}

const std::string main_context = "contexts:\n  main:\n    - match: x\n";

class syntax_reader_test : public resources_test::resource_fixture {
public:
    // Mounts a fresh package folder holding the package_files (paths below "Packages/") and reads `path`:
    // the pretty JSON dump, or "error: " + what() + " | " + the exception's file.
    std::string load(const package_files& package, const std::string& path) {
        // Every call gets its own folder, packages1, packages2 and so on, so a file left by an
        // earlier case cannot stand in for one that the current case means to be missing.
        const std::string root = dir / ("packages" + std::to_string(++mounts_));
        for (const auto& [name, text] : package)
            test_support::write_file(root + "/" + name, text);
        mount({{"Packages/", root, {}}});
        syntax_build_context build(loader);
        ParsedSyntax out;
        try {
            // Only ParseException is turned into text. Any other exception leaves load and fails
            // the test directly.
            read_syntax_file(build, path, out);
        } catch (const ParseException& error) {
            return std::string("error: ") + error.what() + " | " + error.source();
        }
        // Set only after a successful read. When load returns an error, this member still holds
        // the list of the last load that succeeded, so check it right after the load it belongs
        // to.
        dependencies = build.dependency_files();
        inline_buffer text;
        syntax_test::dump_parsed_syntax(out).write_json_document(text);
        return text.str();
    }

    std::string load_one(const std::string& text) { return load({{"T/t.velvane-syntax", text}}, t_path); }

    std::vector<std::string> dependencies;
    const std::string t_path = "Packages/T/t.velvane-syntax";

private:
    int mounts_ = 0;
};

struct error_case {
    std::string name;
    package_files package;
    std::string expected;
};

// Takes load as a pointer to member and runs every case through it. The path read is always the
// same, so each package must hold its file under test at T/t.velvane-syntax, or leave it out on
// purpose. The parentheses around test.*load are needed because a call binds tighter than .* does.
void expect_errors(syntax_reader_test& test, const std::vector<error_case>& cases,
                   std::string (syntax_reader_test::*load)(const package_files&, const std::string&)) {
    for (const error_case& c : cases)
        EXPECT_EQ((test.*load)(c.package, "Packages/T/t.velvane-syntax"), c.expected) << c.name;
}

// The same file under its two names: this one is relative to the mounted folder and serves as a
// key in package_files, while t_file is the resource path that the reader receives and reports.
const std::string t = "T/t.velvane-syntax";
const std::string t_file = "Packages/T/t.velvane-syntax";

// The part after the bar is the exception's source, and it is not always the file being read. It
// names the base when the fault is found there, as with mixed versions, and it is empty for an
// unreadable file, a missing directive and a patterns value that is not a list.
TEST_F(syntax_reader_test, file_errors_name_message_position_and_file) {
    const std::vector<error_case> cases = {
        {"unreadable",
         {{"T/other.velvane-syntax", syntax(main_context)}},
         "error: Unable to read " + t_file + " | "},
        {"no directive",
         {{t, "name: T\n"}},
         "error: Error trying to parse velvane-syntax: %YAML indicator is required in " + t_file + ":1:1 | "},
        {"top level not a map",
         {{t, "%YAML 1.2\n---\n- a\n"}},
         "error: top level value must be a map at line 3 column 1 | " + t_file},
        {"version 3",
         {{t, syntax("version: 3\n" + main_context)}},
         "error: version must be 1 or 2 at line 3 column 1 | " + t_file},
        {"extends not a definition",
         {{t, syntax("extends: base.yaml\n" + main_context)}},
         "error: extends must be a path to a .velvane-syntax file at line 5 column 10 | " + t_file},
        {"extends outside Packages",
         {{t, syntax("extends: Other/b.velvane-syntax\n" + main_context)}},
         "error: extends must begin with \"Packages/\", or be a filename only at line 5 column 10 | " +
             t_file},
        {"base unreadable",
         {{t, syntax("extends: gone.velvane-syntax\n" + main_context)}},
         "error: unable to read base syntax \"Packages/T/gone.velvane-syntax\" at line 5 column 10 | " +
             t_file},
        {"bases disagree",
         {{t, syntax("extends: [a.velvane-syntax, b.velvane-syntax]\n")},
          {"T/a.velvane-syntax", syntax("extends: c.velvane-syntax\n" + main_context)},
          {"T/b.velvane-syntax", syntax(main_context)},
          {"T/c.velvane-syntax", syntax(main_context)}},
         "error: all base syntaxes must have the same extends value at line 3 column 1 | " + t_file},
        {"mixed versions",
         {{t, syntax("version: 2\nextends: b.velvane-syntax\n")},
          {"T/b.velvane-syntax", syntax(main_context)}},
         "error: syntax inheritance does not allow for mixed versions at line 3 column 1 | "
         "Packages/T/b.velvane-syntax"},
        {"variables not a map",
         {{t, syntax("variables: [a]\n" + main_context)}},
         "error: variables must be a map at line 5 column 12 | " + t_file},
        {"variable not a string",
         {{t, syntax("variables:\n  a: 1\n" + main_context)}},
         "error: variable values must be strings at line 6 column 6 | " + t_file},
        {"no scope",
         {{t, "%YAML 1.2\n---\nname: T\n" + main_context}},
         "error: missing required key scope | " + t_file},
        {"contexts not a map",
         {{t, syntax("contexts: [a]\n")}},
         "error: contexts must be a map at line 5 column 11 | " + t_file},
        {"colon in name",
         {{t, syntax(main_context + "  a:b: []\n")}},
         "error: context names may not include \":\" at line 8 column 8 | " + t_file},
        {"hash in name",
         {{t, syntax(main_context + "  a#b: []\n")}},
         "error: context names may not include \"#\" at line 8 column 8 | " + t_file},
        {"dollar in name",
         {{t, syntax(main_context + "  a$b: []\n")}},
         "error: context names may not include \"$\" at line 8 column 8 | " + t_file},
        {"patterns not a list",
         {{t, syntax(main_context + "  other: 1\n")}},
         "error: patterns must be a vector at line 8 column 10 | "},
        {"no contexts",
         {{t, syntax("file_extensions: [t]\n")}},
         "error: missing required key contexts at line 3 column 1 | " + t_file},
        {"no main",
         {{t, syntax("contexts:\n  other: []\n")}},
         "error: missing main context at line 6 column 3 | " + t_file},
    };
    expect_errors(*this, cases, &syntax_reader_test::load);
}

TEST_F(syntax_reader_test, rule_errors_name_message_position_and_rule_source) {
    const auto rule = [](const std::string& yaml) {
        return package_files{{t, syntax("contexts:\n  main:\n    - " + yaml + "\n")}};
    };
    const std::string at_rule = " at line 7 column 7 | " + t_file;
    // Errors about a rule as a whole use at_rule, while those about a single value give that
    // value's own column. In "{match: a, push: 1}" the 1 comes after 17 characters, so it is
    // reported at column 7 + 17 = 24.
    const std::vector<error_case> cases = {
        {"meta-scope", rule("{meta-scope: a}"), "error: expected meta_scope, not meta-scope" + at_rule},
        {"meta-content-scope", rule("{meta-content-scope: a}"),
         "error: expected meta_content_scope, not meta-content-scope" + at_rule},
        {"meta-include-prototype", rule("{meta-include-prototype: false}"),
         "error: expected meta_include_prototype, not meta-include-prototype" + at_rule},
        {"with-prototype", rule("{match: a, with-prototype: []}"),
         "error: expected with_prototype, not with-prototype" + at_rule},
        {"prepend after append", rule("{meta_append: true}\n    - {meta_prepend: true}"),
         "error: meta_prepend and meta_append are exclusive options at line 8 column 7 | " + t_file},
        {"clear_scopes false", rule("{clear_scopes: false}"),
         "error: clear_scopes must be a boolean or an integer" + at_rule},
        {"clear_scopes 0", rule("{clear_scopes: 0}"),
         "error: clear_scopes must be greater than or equal to 1" + at_rule},
        {"match and include", rule("{match: a, include: b}"),
         "error: must specify match or include, not both" + at_rule},
        {"match not a string", rule("{match: [a]}"),
         "error: invalid type for match at line 7 column 15 | " + t_file},
        {"branch without point", rule("{match: a, branch: [b, c]}"),
         "error: must specify branch_point with branch" + at_rule},
        {"duplicate branch point",
         rule("{match: a, branch: [b], branch_point: p}\n    - {match: c, branch: [d], branch_point: p}"),
         "error: duplicate branch_point at line 8 column 45 | " + t_file},
        {"scope with fail", rule("{match: a, fail: p, scope: s}"),
         "error: may not specify scope with fail at line 7 column 34 | " + t_file},
        {"captures with fail", rule("{match: a, fail: p, captures: {1: s}}"),
         "error: may not specify captures with fail at line 7 column 37 | " + t_file},
        {"embed without escape", rule("{match: a, embed: b}"),
         "error: must specify escape with embed" + at_rule},
        {"pop 0", rule("{match: a, pop: 0}"), "error: pop must be true or an integer >= 1" + at_rule},
        {"push a number", rule("{match: a, push: 1}"),
         "error: unexpected action type, expected string or a list of strings at line 7 column 24 | " +
             t_file},
        {"include not a string", rule("{include: [a]}"), "error: include must be a string" + at_rule},
        {"neither match nor include", rule("{scope: a}"), "error: expected match or include" + at_rule},
        {"capture index 257", rule("{match: a, captures: {257: s}}"), "error: bad capture index" + at_rule},
        {"capture scope not a string", rule("{match: a, captures: {1: [s]}}"),
         "error: capture scope must be a string" + at_rule},
    };
    expect_errors(*this, cases, &syntax_reader_test::load);
}

TEST_F(syntax_reader_test, rule_values_follow_their_rules) {
    const std::vector<error_case> cases = {
        {"capture index 256 is the last one",
         {{t, syntax("contexts:\n  main:\n    - {match: a, captures: {256: big, -1: x}}\n")}},
         "error: bad capture index at line 7 column 7 | " + t_file},
        {"an inline embed list is not converted",
         {{t, syntax("contexts:\n  main:\n    - {match: a, escape: b, embed: [{match: c}]}\n")}},
         "error: unexpected action type, expected string or a list of strings at line 7 column 36 | " +
             t_file},
        {"appending to a base list that is not a list",
         {{t, syntax("extends: b.velvane-syntax\ncontexts:\n  main:\n    - meta_append: true\n")},
          {"T/b.velvane-syntax", syntax("contexts:\n  main: 1\n")}},
         "error: patterns must be a vector at line 6 column 9 | "},
        {"capture key of letters",
         {{t, syntax("contexts:\n  main:\n    - {match: a, captures: {x: s}}\n")}},
         "error: bad capture index at line 7 column 7 | " + t_file},
        {"pop below 1 beside push",
         {{t, syntax("contexts:\n  main:\n    - {match: a, push: b, pop: -1}\n")}},
         "error: pop must be true or an integer >= 1 at line 7 column 7 | " + t_file},
        {"meta keys inside with_prototype",
         {{t, syntax("contexts:\n  main:\n    - {match: a, push: b, with_prototype: [{meta_scope: s}]}\n")}},
         "error: expected match or include at line 7 column 44 | " + t_file},
        {"meta_scope a number",
         {{t, syntax("contexts:\n  main:\n    - {meta_scope: 1}\n")}},
         "error: expected match or include at line 7 column 7 | " + t_file},
        {"a push list with a name first keeps its inline list",
         {{t, syntax("contexts:\n  main:\n    - {match: a, push: [b, [{match: c}]]}\n")}},
         "error: unexpected action type, expected string or a list of strings at line 7 column 24 | " +
             t_file},
    };
    expect_errors(*this, cases, &syntax_reader_test::load);
}

TEST(context_rules, capture_indexes_run_to_256) {
    // Calls the function directly, with no file and no loader, to pin the upper bound: 256 is
    // accepted here, while 257 is refused in the rule error table.
    value captures = value::make_object();
    captures.members().emplace("256", value("last"));
    captures.members().emplace("0", value("all"));
    std::vector<LocatedString> out;
    read_rule_captures("src", value::make_object(), captures, out);
    // The list is as long as the highest index plus one, 256 + 1, and indexes that were not given
    // stay empty strings. The keys are added with the highest first, so a later small index must
    // not shrink the list. The assertion stops the test before the lookups below could run past
    // the end.
    ASSERT_EQ(out.size(), 257u);
    EXPECT_EQ(out[0].text, "all");
    EXPECT_EQ(out[255].text, "");
    EXPECT_EQ(out[256].text, "last");
}

// Fixes the golden folder for this file's tests. The qualified name reaches the shared helper,
// which takes the folder as an extra argument.
void expect_golden(const std::string& name, const std::string& got) {
    syntax_test::expect_golden("definition", name, got);
}

TEST_F(syntax_reader_test, header_fields_and_rule_forms) {
    // Mixes plain forms with values of another type, such as a number for symbol_name, a number
    // among the extensions, a single string for a list, and 2.9 for clear_scopes. It also joins
    // actions that compete in one rule: push with set, embed with push, and set with pop. The
    // golden file records which one wins and what each value becomes, so a changed conversion
    // shows up as a difference there.
    const std::string body =
        "symbol_name: 7\nfirst_line_match: '^#!'\nfile_extensions: [a, 1, b]\n"
        "hidden_file_extensions: h\nhidden: true\nversion: 2.0\n"
        "variables:\n  ident: '[a-z]+'\n"
        "contexts:\n"
        "  main:\n"
        "    - meta_scope: meta.main\n"
        "    - meta_content_scope: 3\n"
        "      match: x\n"
        "    - clear_scopes: true\n"
        "    - meta_include_prototype: false\n"
        "    - {match: a, push: [b, c], pop: 2, scope: s, captures: {01: one, 1: first, 0: all}}\n"
        "    - {match: a, set: b, pop: false}\n"
        "    - {match: a, set: b, pop: 2}\n"
        "    - {match: a, push: b, set: c, pop: true}\n"
        "    - {match: a, embed: b, push: c, escape: e, embed_scope: es, escape_captures: {2: x}}\n"
        "    - {match: a, branch: [b, c], branch_point: bp}\n"
        "    - {match: a, fail: bp}\n"
        "    - {match: a, fail: 1}\n"
        "    - {match: a, pop: 3}\n"
        "    - {match: a, pop: false}\n"
        "    - {include: b, apply_prototype: true}\n"
        "    - {include: c, apply_prototype: 'yes'}\n"
        "    - {match: a, push: b, with_prototype: [{match: w, with_prototype: [{include: z}]}]}\n"
        "  b: [{clear_scopes: 2.9}]\n"
        "  c: [{meta_prepend: true}, {meta_prepend: true}]\n";
    // A read that fails returns its error text, which then differs from the golden dump, so no
    // separate success check is needed.
    expect_golden("header_and_rules", load_one(syntax(body)));
}

TEST_F(syntax_reader_test, extends_chains_merge_their_contexts) {
    const std::string base = "%YAML 1.2\n---\nscope: source.base\nvariables:\n  v: base\n  w: base\n"
                             "contexts:\n"
                             "  main:\n    - match: base-main\n"
                             "  kept:\n    - meta_scope: base.kept\n    - match: base-kept\n"
                             "  appended:\n    - match: base-appended\n"
                             "  prepended:\n    - match: base-prepended\n";
    // Redefines w but not v, and takes up three contexts of the base in different ways: kept with
    // no merge key, appended with meta_append and prepended with meta_prepend. main exists only in
    // the base and own only here, so the dump covers inherited, replaced, merged and new contexts
    // at once.
    const std::string derived =
        syntax("extends: Packages/Base/base.velvane-syntax\n"
               "variables:\n  w: derived\n"
               "contexts:\n"
               "  kept:\n    - match: derived-kept\n"
               "  appended:\n    - meta_append: true\n    - match: derived-appended\n"
               "  prepended:\n    - meta_prepend: true\n    - meta_scope: derived.meta\n"
               "    - match: derived-prepended\n"
               "  own:\n    - include: kept\n");
    expect_golden("extends_path", load({{t, derived}, {"Base/base.velvane-syntax", base}}, t_file));
    // The file itself comes first and its base second, so the list follows the reading and is not
    // sorted by name. It belongs to the load just above and is overwritten by the next successful
    // one.
    EXPECT_EQ(dependencies, (std::vector<std::string>{t_file, "Packages/Base/base.velvane-syntax"}));

    // A bare name is looked up beside the declaring file; two bases that share their own base.
    const package_files diamond = {
        {t, syntax("extends: [a.velvane-syntax, b.velvane-syntax]\ncontexts:\n  c:\n    - match: d-c\n")},
        {"T/a.velvane-syntax", syntax("extends: c.velvane-syntax\ncontexts:\n  a:\n    - match: a\n")},
        {"T/b.velvane-syntax", syntax("extends: c.velvane-syntax\ncontexts:\n  b:\n    - match: b\n")},
        {"T/c.velvane-syntax", syntax(main_context + "  c:\n    - match: c\n")},
    };
    expect_golden("extends_bare_names", load(diamond, t_file));
    // c is the base of both a and b but is listed once, after the two of them.
    EXPECT_EQ(dependencies,
              (std::vector<std::string>{t_file, "Packages/T/a.velvane-syntax", "Packages/T/b.velvane-syntax",
                                        "Packages/T/c.velvane-syntax"}));
}

TEST_F(syntax_reader_test, extends_loops_and_escapes_end_with_errors) {
    const std::vector<error_case> cases = {
        {"a file extending itself",
         {{t, syntax("extends: t.velvane-syntax\n" + main_context)}},
         "error: extends chain returns to \"" + t_file + "\" at line 5 column 10 | " + t_file},
        {"a longer loop",
         {{t, syntax("extends: a.velvane-syntax\n" + main_context)},
          {"T/a.velvane-syntax", syntax("extends: Packages/T/t.velvane-syntax\n" + main_context)}},
         "error: extends chain returns to \"" + t_file +
             "\" at line 5 column 10 | Packages/T/a.velvane-syntax"},
        {"a folder above the packages",
         {{t, syntax("extends: Packages/../x.velvane-syntax\n" + main_context)},
          {"x.velvane-syntax", syntax(main_context)}},
         "error: unable to read base syntax \"Packages/../x.velvane-syntax\" at line 5 column 10 | " +
             t_file},
        {"a base without the directive",
         {{t, syntax("extends: b.velvane-syntax\n" + main_context)}, {"T/b.velvane-syntax", "scope: x\n"}},
         "error: Error trying to parse velvane-syntax: %YAML indicator is required in "
         "Packages/T/b.velvane-syntax:1:1 | "},
        {"a base with another version",
         {{t, syntax("extends: b.velvane-syntax\n" + main_context)},
          {"T/b.velvane-syntax", syntax("version: 2\n" + main_context)}},
         "error: syntax inheritance does not allow for mixed versions at line 3 column 1 | "
         "Packages/T/b.velvane-syntax"},
    };
    expect_errors(*this, cases, &syntax_reader_test::load);
    // Extends entries are case-sensitive, as resource paths are.
    EXPECT_EQ(load({{t, syntax("extends: B.velvane-syntax\n")}, {"T/b.velvane-syntax", syntax(main_context)}},
                   t_file),
              "error: unable to read base syntax \"Packages/T/B.velvane-syntax\" at line 5 column 10 | " +
                  t_file);
}

TEST_F(syntax_reader_test, inline_contexts_are_numbered_per_context) {
    // main holds five inline lists: a push with a set nested inside it, a second push, and two in
    // a branch that ends with a plain name. named holds two more, one of them inside
    // with_prototype. The golden dump fixes the name each list gets, and with two parent contexts
    // it shows whether the numbering starts again. Here the branch begins with an inline list; a
    // list that begins with a name is refused in the rule value cases.
    const std::string body = "contexts:\n"
                             "  main:\n"
                             "    - match: a\n"
                             "      push:\n"
                             "        - match: b\n"
                             "          set:\n"
                             "            - match: c\n"
                             "    - match: d\n"
                             "      push:\n"
                             "        - meta_scope: second\n"
                             "    - match: e\n"
                             "      branch_point: bp\n"
                             "      branch: [[{match: f}], [{match: g}], named]\n"
                             "  named:\n"
                             "    - match: i\n"
                             "      push: [{match: j}]\n"
                             "      with_prototype:\n"
                             "        - match: k\n"
                             "          push: [{match: l}]\n";
    expect_golden("anonymous_contexts", load_one(syntax(body)));
}

TEST_F(syntax_reader_test, prototype_goes_where_it_is_not_reached_or_refused) {
    // The prototype reaches comments by include, from-prototype by push and embedded by embed, one
    // context for each kind of link. Giving the prototype to contexts it reaches would make it
    // apply within itself. main is not reached and also has an inline context; refuses sets
    // meta_include_prototype twice, with false last; has-own names another prototype. A new kind
    // of link between contexts should get its own entry here.
    const std::string body =
        "contexts:\n"
        "  prototype:\n"
        "    - include: comments\n"
        "    - match: p\n"
        "      push: from-prototype\n"
        "      embed: embedded\n"
        "      escape: x\n"
        "  comments:\n    - match: '#'\n"
        "  from-prototype:\n    - match: q\n"
        "  embedded:\n    - match: r\n"
        "  main:\n    - match: s\n      push: [{match: t}]\n"
        "  refuses:\n    - meta_include_prototype: true\n    - meta_include_prototype: false\n"
        "    - match: u\n"
        "  has-own:\n    - meta_prototype: other\n    - match: v\n";
    expect_golden("prototype", load_one(syntax(body)));
}

} // namespace
