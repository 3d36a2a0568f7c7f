// Loading lexers through the build context over a mounted package tree: both caches written and
// trusted while their dependency records hold, rebuilt after a touch or a moved scope, the cache
// switch, failed scope lookups, and merges of embedded syntaxes.
#include "core/codec/byte_stream.h"
#include "support/temp_dir.h"
#include "text/syntax/build/syntax_build_context.h"
#include "text/syntax/cache/cache_file.h"
#include "text/syntax/errors/parse_exception.h"
#include "tools/support/log_capture.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// A stand-in cache form: the registered context names, read back as empty contexts. Enough to
// tell a lexer read from its cache from one compiled from source.
void write_names(binary_output_stream& out, const CompiledLexer& lexer) {
    // The count goes first because read_names uses it to bound its loop. No rules are written, so
    // a lexer read back in this form has its contexts but cannot match anything.
    out.write_u32(static_cast<uint32_t>(lexer.context_names.size()));
    for (const auto& [name, index] : lexer.context_names)
        out.write_string(name);
}

void read_names(const char* first, const char* last, CompiledLexer& lexer, const std::string& prefix) {
    binary_input_stream in(first, last);
    uint32_t count = 0;
    in.read_u32(count);
    // The loop also stops when the bytes run out, so a count larger than the data cannot keep it
    // adding empty names.
    for (uint32_t i = 0; i < count && in.remaining() > 0; ++i) {
        std::string name;
        in.read_string(name);
        add_named_context(lexer, prefix, name, substring());
    }
    // An empty prefix means the lexer is loaded by itself and needs a root frame. With a prefix
    // the contexts are added to a lexer that already has one.
    if (prefix.empty())
        build_root_frame(lexer, substring());
}

const lexer_cache_form names_form{write_names, read_names};

// The rules are pasted straight under "main:", so each must be indented by four spaces and end
// with a line break, or the text is no longer the intended YAML.
std::string syntax_text(const std::string& scope, const std::string& rules) {
    return "%YAML 1.2\n---\nname: " + scope + "\nscope: " + scope + "\ncontexts:\n  main:\n" + rules;
}

class syntax_build_context_test : public resources_test::resource_fixture {
public:
    // The source.t syntax includes source.u by scope, so loading it involves two definitions, two
    // dependencies and one scope lookup; the counts in the tests below follow from that. Nothing
    // is mounted yet, so a test can write more files first.
    syntax_build_context_test() {
        std::filesystem::create_directories(dir / "cache");
        write("T/t.velvane-syntax",
              syntax_text("source.t", "    - match: t\n    - include: scope:source.u\n"));
        write("U/u.velvane-syntax", syntax_text("source.u", "    - match: u\n"));
        scopes = {{"source.t", "Packages/T/t.velvane-syntax"}, {"source.u", "Packages/U/u.velvane-syntax"}};
    }

    void write(const std::string& name, const std::string& text) {
        test_support::write_file(dir / ("packages/" + name), text);
    }
    // Both volumes are needed: definitions are read through "Packages/" and cache files land under
    // "Cache/", whose folder the constructor has already created.
    void mount_packages() { mount({{"Packages/", dir / "packages", {}}, {"Cache/", dir / "cache", {}}}); }

    struct load_result {
        bool from_cache = false;
        // The two counts cover this one load; they are not running totals.
        uint64_t compiles = 0;
        uint64_t parses = 0;
        std::vector<std::string> dependencies;
        scope_lookup_list lookups;
    };
    // Loads the lexer with the stand-in cache form, then lets the catalogue see what was written.
    load_result load(const std::string& path, bool use_cache = true) {
        // The counters keep running from one load to the next, so their values are taken before
        // the build and subtracted afterwards.
        const uint64_t compiles = build_counters().compiles.load();
        const uint64_t parses = build_counters().parses.load();
        syntax_build_context build(loader, use_cache);
        build.set_scope_map(&scopes);
        build.set_lexer_cache_form(names_form);
        const std::unique_ptr<CompiledLexer> lexer = build.load_lexer(path);
        EXPECT_GE(lexer->find_context("main"), 0);
        // The dependencies and lookups belong to the build context, so they are copied out while
        // it is alive. The initialisers must stay in the order of the members of load_result.
        load_result out{lexer->loaded_from_cache, build_counters().compiles.load() - compiles,
                        build_counters().parses.load() - parses, build.dependency_files(),
                        build.scope_lookups()};
        // Without this rescan the next load would not see the cache files just written and would
        // compile again.
        rescan_all();
        return out;
    }

    std::vector<std::string> cache_files() {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "cache")) {
            if (entry.is_regular_file())
                out.push_back(std::filesystem::relative(entry.path(), dir / "cache").string());
        }
        // Sorted, because the directory walk has no fixed order and the tests compare whole lists.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Every build context gets a pointer to this map, so a test that changes an entry affects the
    // next load without mounting anew.
    std::map<std::string, std::string> scopes;
};

TEST(syntax_cache_paths, only_package_and_cache_paths_have_caches) {
    // A path under "Packages/" keeps its place under "Cache/" and gains ".rcache" for the compiled
    // lexer or ".cache" for the parsed definition. A path already under "Cache/" gains just the
    // suffix.
    EXPECT_EQ(lexer_cache_path("Packages/Shell/Shell.velvane-syntax"),
              "Cache/Shell/Shell.velvane-syntax.rcache");
    EXPECT_EQ(parsed_syntax_cache_path("Packages/Shell/Shell.velvane-syntax"),
              "Cache/Shell/Shell.velvane-syntax.cache");
    EXPECT_EQ(lexer_cache_path("Cache/X/x.velvane-syntax"), "Cache/X/x.velvane-syntax.rcache");
    EXPECT_EQ(lexer_cache_path("Other/x.velvane-syntax"), "") << "never the definition's own file";
    EXPECT_EQ(parsed_syntax_cache_path("x.velvane-syntax"), "");
}

TEST_F(syntax_build_context_test,
       the_first_load_builds_and_writes_both_caches_and_the_second_builds_nothing) {
    mount_packages();
    const load_result first = load("Packages/T/t.velvane-syntax");
    EXPECT_FALSE(first.from_cache);
    EXPECT_EQ(first.compiles, 1u);
    // Both definitions are parsed but there is one compile, because the included rules become part
    // of the including lexer. That is why the list below has two parsed caches and a single
    // compiled one.
    EXPECT_EQ(first.parses, 2u);
    EXPECT_EQ(first.dependencies,
              (std::vector<std::string>{"Packages/T/t.velvane-syntax", "Packages/U/u.velvane-syntax"}));
    EXPECT_EQ(first.lookups, (scope_lookup_list{{"source.u", "Packages/U/u.velvane-syntax"}}));
    EXPECT_EQ(cache_files(),
              (std::vector<std::string>{"T/t.velvane-syntax.cache", "T/t.velvane-syntax.rcache",
                                        "U/u.velvane-syntax.cache"}));

    const load_result second = load("Packages/T/t.velvane-syntax");
    EXPECT_TRUE(second.from_cache);
    EXPECT_EQ(second.compiles, 0u);
    // No definition is parsed this time, so the dependencies and lookups compared below can come
    // only from the record kept in the cache.
    EXPECT_EQ(second.parses, 0u);
    EXPECT_EQ(second.dependencies, first.dependencies) << "the record's files are recorded again";
    EXPECT_EQ(second.lookups, first.lookups);
}

TEST_F(syntax_build_context_test, touching_an_included_file_rebuilds_with_new_stamps) {
    mount_packages();
    load("Packages/T/t.velvane-syntax");
    // A change of size alone, then of the time alone.
    write("U/u.velvane-syntax", syntax_text("source.u", "    - match: uu\n"));
    // The stamps are compared as the loader knows them, so it has to see the changed file before
    // the next load.
    rescan_all();
    const load_result sized = load("Packages/T/t.velvane-syntax");
    EXPECT_FALSE(sized.from_cache);
    // The compiled lexer is stale as a whole, but the parsed cache of source.t still holds, so
    // source.u alone is parsed.
    EXPECT_EQ(sized.parses, 1u) << "only the changed definition is parsed again";
    EXPECT_TRUE(load("Packages/T/t.velvane-syntax").from_cache) << "the rebuilt cache holds the new stamps";

    // The contents stay the same here. Five seconds ahead is a clear difference even where file
    // times are coarse.
    std::filesystem::last_write_time(dir / "packages/U/u.velvane-syntax",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    rescan_all();
    EXPECT_FALSE(load("Packages/T/t.velvane-syntax").from_cache);
    EXPECT_TRUE(load("Packages/T/t.velvane-syntax").from_cache);
}

TEST_F(syntax_build_context_test, a_cut_or_foreign_cache_is_rebuilt) {
    mount_packages();
    load("Packages/T/t.velvane-syntax");
    // A record that promises more files than it holds, and a payload under the wrong tag.
    binary_output_stream cut;
    // The payload ends after these four bytes, so reading the first of the thousand promised files
    // already runs out of data.
    cut.write_u32(1000);
    ASSERT_TRUE(write_cache_file(loader, "Cache/T/t.velvane-syntax.rcache", cache_tag_compiled_lexer, 0, 0,
                                 cut.data(), cut.size()));
    // This replaces the parsed cache of source.t with a payload whose tag belongs to another kind
    // of cache, so that definition has to be parsed from source again.
    ASSERT_TRUE(
        write_cache_file(loader, "Cache/T/t.velvane-syntax.cache", cache_tag_value_tree, 0, 0, "x", 1));
    rescan_all();
    const load_result rebuilt = load("Packages/T/t.velvane-syntax");
    EXPECT_FALSE(rebuilt.from_cache);
    // One parse for source.t, whose cache was spoilt, and none for source.u.
    EXPECT_EQ(rebuilt.parses, 1u) << "the included syntax's parsed cache still holds";
    EXPECT_TRUE(load("Packages/T/t.velvane-syntax").from_cache);
}

TEST_F(syntax_build_context_test, moving_the_syntax_of_a_looked_up_scope_makes_the_cache_stale) {
    // The copy in V has the same text as the one in U, and both exist from the start, so file
    // stamps cannot explain the rebuild below.
    write("V/u.velvane-syntax", syntax_text("source.u", "    - match: u\n"));
    mount_packages();
    load("Packages/T/t.velvane-syntax");
    // Only the map changes. The cached record says that source.u led to the file in U, the lookup
    // now gives V, and that mismatch alone makes the lexer stale.
    scopes["source.u"] = "Packages/V/u.velvane-syntax";
    const load_result moved = load("Packages/T/t.velvane-syntax");
    EXPECT_FALSE(moved.from_cache);
    EXPECT_EQ(moved.lookups, (scope_lookup_list{{"source.u", "Packages/V/u.velvane-syntax"}}));
    EXPECT_TRUE(load("Packages/T/t.velvane-syntax").from_cache);
}

TEST_F(syntax_build_context_test, a_scope_no_syntax_declares_fails_and_keeps_the_cache_stale) {
    write("N/n.velvane-syntax", syntax_text("source.n", "    - include: scope:source.none\n"));
    mount_packages();
    {
        syntax_build_context build(loader, true);
        build.set_scope_map(&scopes);
        try {
            // Asked directly, the context throws, with line -1. The lookup is still recorded,
            // paired with an empty path, and it is this entry that later loads find.
            build.resolve_path("scope:source.none");
            ADD_FAILURE() << "resolved";
        } catch (const ParseException& error) {
            EXPECT_STREQ(error.what(), "Unable to find syntax file for scope \"source.none\"");
            EXPECT_EQ(error.line(), -1);
        }
        EXPECT_EQ(build.scope_lookups(), (scope_lookup_list{{"source.none", ""}}));
    }
    // The capture must start before the load, since the load does not throw here: the failed
    // include is logged and the lexer is still built with its main context.
    test_support::log_capture log;
    const load_result first = load("Packages/N/n.velvane-syntax");
    EXPECT_EQ(log.count_starting_with("Error loading scope:source.none: Unable to find syntax file for scope "
                                      "\"source.none\""),
              1);
    EXPECT_EQ(first.lookups, (scope_lookup_list{{"source.none", ""}}));
    const load_result second = load("Packages/N/n.velvane-syntax");
    EXPECT_FALSE(second.from_cache) << "a failed lookup is stale at every later load";
    // The first load had the cache switched on too, yet the second compiles once more instead of
    // reading it.
    EXPECT_EQ(second.compiles, 1u);
}

TEST_F(syntax_build_context_test, with_the_cache_switch_off_nothing_is_written_under_cache) {
    mount_packages();
    const load_result first = load("Packages/T/t.velvane-syntax", false);
    const load_result second = load("Packages/T/t.velvane-syntax", false);
    // With the switch off the second load costs as much as a first one: one compile and a parse
    // for each of the two definitions.
    EXPECT_EQ(second.compiles, 1u);
    EXPECT_EQ(second.parses, 2u);
    EXPECT_TRUE(cache_files().empty());
}

TEST_F(syntax_build_context_test, the_default_form_reads_the_lexer_back_and_lexes_alike) {
    mount_packages();
    std::unique_ptr<CompiledLexer> lexers[2];
    // The first pass builds and writes the caches, the second reads them. No cache form is set, so
    // this goes through the form the build context uses by default.
    for (int i = 0; i < 2; ++i) {
        syntax_build_context build(loader, true);
        build.set_scope_map(&scopes);
        const uint64_t compiles = build_counters().compiles.load();
        lexers[i] = build.load_lexer("Packages/T/t.velvane-syntax");
        EXPECT_EQ(lexers[i]->loaded_from_cache, i == 1);
        EXPECT_EQ(build_counters().compiles.load() - compiles, i == 0 ? 1u : 0u);
        // The second pass finds the compiled cache only after this rescan.
        rescan_all();
    }
    EXPECT_EQ(cache_files(),
              (std::vector<std::string>{"T/t.velvane-syntax.cache", "T/t.velvane-syntax.rcache",
                                        "U/u.velvane-syntax.cache"}));
    // The sizes are asserted first because the loop indexes both lists by the same number. The
    // rule counts show that rules come back as well; with names_form the contexts would return
    // empty and this would fail.
    ASSERT_EQ(lexers[0]->contexts.size(), lexers[1]->contexts.size());
    for (size_t i = 0; i < lexers[0]->contexts.size(); ++i)
        EXPECT_EQ(lexers[0]->contexts[i]->rule_count, lexers[1]->contexts[i]->rule_count) << "context " << i;
}

// The first rule of the lexer's contexts that embeds another syntax.
CompiledLexerContext::MatchData* find_embed(CompiledLexer& lexer, const std::string& reference) {
    // Contexts are searched in index order and rules in their own order, so of two rules with the
    // same reference the earlier is returned. The pointer leads into the lexer and is valid only
    // as long as the lexer is.
    for (CompiledLexerContext* context : lexer.contexts) {
        for (uint16_t i = 0; i < context->rule_count; ++i) {
            CompiledLexerContext::MatchData& entry = context->entries[i];
            // Each pointer is tested before the next is followed, so a rule without an action,
            // embed or target name is skipped.
            if (entry.kind == rule_embed && entry.action && entry.action->embed &&
                entry.action->embed->target_name &&
                entry.action->embed->target_name->text() == substring(reference))
                return &entry;
        }
    }
    return nullptr;
}

TEST_F(syntax_build_context_test, embeds_merge_once_and_a_missing_syntax_gets_a_placeholder) {
    // Two rules embed the same syntax, to show that a second merge reuses the first, and the third
    // names a scope that the map does not have.
    write("E/e.velvane-syntax",
          syntax_text("source.e", "    - match: '<<'\n      embed: scope:source.u\n"
                                  "      escape: '>>'\n"
                                  "    - match: '\\['\n      embed: scope:source.u\n"
                                  "      escape: '\\]'\n"
                                  "    - match: '\\{'\n      embed: scope:source.missing\n"
                                  "      escape: '\\}'\n"));
    mount_packages();
    // The pass without the cache comes first and writes nothing, so the second pass also compiles
    // the lexer from source. Loading it once more with the cache on would read it back through
    // names_form without rules, and the assertion on the three entries would fail.
    for (const bool use_cache : {false, true}) {
        syntax_build_context build(loader, use_cache);
        build.set_scope_map(&scopes);
        build.set_lexer_cache_form(names_form);
        std::unique_ptr<CompiledLexer> lexer = build.load_lexer("Packages/E/e.velvane-syntax");
        // The first two rules are taken by position, guarded by the rule count, because both carry
        // the same reference and find_embed could return only the first.
        CompiledLexerContext::MatchData* angle =
            lexer->contexts[0]->rule_count > 0 ? &lexer->contexts[0]->entries[0] : nullptr;
        CompiledLexerContext::MatchData* bracket =
            lexer->contexts[0]->rule_count > 1 ? &lexer->contexts[0]->entries[1] : nullptr;
        CompiledLexerContext::MatchData* brace = find_embed(*lexer, "scope:source.missing");
        ASSERT_TRUE(angle && bracket && brace);
        // Confirms that the first rule of context 0 is the first embed of source.u in the whole
        // lexer, so angle and bracket are the rules meant.
        ASSERT_EQ(find_embed(*lexer, "scope:source.u"), angle);

        // Each merge gets a fresh build context, as in the realise callbacks of the test packages,
        // so what is reused must be found in the lexer itself.
        syntax_build_context first(loader, use_cache);
        first.set_scope_map(&scopes);
        first.set_lexer_cache_form(names_form);
        // Taken after the lexer was loaded, so the difference counts the compiles caused by
        // merging and nothing else.
        const uint64_t compiles = build_counters().compiles.load();
        first.merge_external_syntax(*lexer, *angle);
        EXPECT_EQ(build_counters().compiles.load() - compiles, 1u);
        // Merged contexts are registered under the path of their syntax, a '#' and their own name,
        // which keeps this main apart from the lexer's own.
        const int32_t merged_main = lexer->find_context("Packages/U/u.velvane-syntax#main");
        ASSERT_GE(merged_main, 0);
        EXPECT_EQ(angle->target_count, 1);
        EXPECT_EQ(angle->action->targets[0], lexer->contexts[size_t(merged_main)]);
        // Remembered so that the second merge can be shown to add no contexts.
        const size_t contexts = lexer->contexts.size();

        syntax_build_context second(loader, use_cache);
        second.set_scope_map(&scopes);
        second.set_lexer_cache_form(names_form);
        second.merge_external_syntax(*lexer, *bracket);
        // The difference is still measured from before the first merge, so 1 here means that the
        // second merge compiled nothing.
        EXPECT_EQ(build_counters().compiles.load() - compiles, 1u) << "a second merge only links";
        EXPECT_EQ(lexer->contexts.size(), contexts);
        // Both rules now lead to the very same context, not to equal copies.
        EXPECT_EQ(bracket->action->targets[0], lexer->contexts[size_t(merged_main)]);

        syntax_build_context missing(loader, use_cache);
        missing.set_scope_map(&scopes);
        missing.set_lexer_cache_form(names_form);
        try {
            // The merge throws, but the rule is given a target first. A caller that swallows the
            // exception is therefore left with a rule that leads somewhere.
            missing.merge_external_syntax(*lexer, *brace);
            ADD_FAILURE() << "merged a missing syntax";
        } catch (const ParseException& error) {
            EXPECT_STREQ(error.what(), "Unable to find syntax file for scope \"source.missing\"");
        }
        // No path was found, so the placeholder is registered under the reference as written in
        // the syntax, followed by "#__missing_context__".
        const int32_t placeholder = lexer->find_context("scope:source.missing#__missing_context__");
        ASSERT_GE(placeholder, 0);
        EXPECT_EQ(brace->target_count, 1);
        EXPECT_EQ(brace->action->targets[0], lexer->contexts[size_t(placeholder)]);
        rescan_all();
    }
}

} // namespace
