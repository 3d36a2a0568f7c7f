// What one syntax build reads through: the resource loader, and the files and scope lookups the
// result depends on.
#pragma once

#include "core/text/substring.h"
#include "text/syntax/build/lexer_cache_form.h"
#include "text/syntax/definition/definition_source.h"
#include "text/syntax/lexer/compiled_lexer.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class binary_input_stream;
class binary_output_stream;
class inline_buffer;
class resource_loader;
struct ParsedSyntax;

using scope_lookup_list = std::vector<std::pair<std::string, std::string>>;

// "Packages/A/b.velvane-syntax" -> "Cache/A/b.velvane-syntax.rcache" (".cache"); a path under
// "Cache/" gets the suffix appended. Any other path has no cache: empty.
std::string lexer_cache_path(substring path);
std::string parsed_syntax_cache_path(substring path);
// Any syntax file that is not a ".velvane-syntax" definition is a property-list grammar.
bool is_grammar_path(substring path);

// The dependency record that leads both syntax caches: the files with their size and last-write
// time (all bits set for a file that was not found), then the scope lookups.
void write_cache_dependencies(binary_output_stream& out, resource_loader& loader,
                              const std::vector<std::string>& files, const scope_lookup_list& lookups);

// How often definitions were read from source and lexers compiled, process-wide; tests and
// benchmarks compare the counts before and after.
struct syntax_build_counters {
    std::atomic<uint64_t> parses{0};
    std::atomic<uint64_t> compiles{0};
};
syntax_build_counters& build_counters();

inline constexpr uint64_t syntax_source_read_limit = 0x40000000;

class syntax_build_context final : public definition_source {
public:
    explicit syntax_build_context(resource_loader& loader) : loader_(loader) {}
    syntax_build_context(resource_loader& loader, bool use_cache) : loader_(loader), use_cache_(use_cache) {}

    // True: both syntax caches are read and written; false: everything is built from source.
    bool use_cache() const { return use_cache_; }
    void set_use_cache(bool on) { use_cache_ = on; }
    void set_lexer_cache_form(lexer_cache_form form) { lexer_form_ = form; }

    // Records the path as a dependency, then reads the whole file.
    bool read_source(substring path, inline_buffer& out) override;
    // Syntax scope name ("source.shell") to the resource path of its definition; filled by whoever
    // knows the syntaxes. Null: no scope resolves.
    void set_scope_map(const std::map<std::string, std::string>* scopes) { scopes_ = scopes; }

    // A "scope:" name through the scope map, a bare file name through a search of every volume
    // (the last match wins), any path with a '/' unchanged; records what it used. Throws
    // ParseException when nothing answers.
    std::string resolve_path(substring reference);
    // Resolves path (replaced by its resolved form) and reads the definition it names, from its
    // cache while that holds, else from source (then the cache is written).
    void load_parsed_syntax(std::string& path, ParsedSyntax& out) override;
    // Loads the compiled lexer of the syntax at path from its cache, or builds it from source.
    // Throws ParseException when the build fails.
    std::unique_ptr<CompiledLexer> load_lexer(const std::string& path);
    // Joins the syntax an embed names into lexer (once; later embeds only link) and links the
    // entry to its context. On failure the entry is linked to a placeholder context and the
    // ParseException is passed on.
    void merge_external_syntax(CompiledLexer& lexer, CompiledLexerContext::MatchData& entry);

    // Reads a dependency record and tests it against the present files and scope map. Only when
    // everything holds are its files and lookups recorded; the stream then stands at the payload.
    bool check_cache_dependencies(binary_input_stream& in);

    // Both append unless already present (paths compare whole, lookups by scope name).
    void add_dependency(substring path) override;
    void add_scope_lookup(substring scope, substring path);
    // The file a build started from, or empty.
    std::string first_dependency() const override;

    resource_loader& loader() override { return loader_; }
    const std::vector<std::string>& dependency_files() const { return dependency_files_; }
    const std::vector<std::pair<std::string, std::string>>& scope_lookups() const { return scope_lookups_; }

private:
    // The payload of a valid compiled-lexer cache of path (after its dependency record), or false.
    bool read_lexer_cache(substring path, inline_buffer& payload, size_t& start);
    // Resolves and compiles the syntax at path into specs (kept alive by strings).
    void build_contexts(const std::string& path, lexer_spec_strings& strings,
                        std::vector<LexerContextSpec>& specs);
    // Stores the dependency record and the lexer's cache form; the whole buffer stays in out.
    // Puts back the lists swapped out, then appends what was recorded meanwhile.
    void merge_recorded(std::vector<std::string>& outer_files, scope_lookup_list& outer_lookups);
    void write_lexer_cache(const std::string& path, const CompiledLexer& lexer, binary_output_stream& out,
                           size_t& start);

    resource_loader& loader_;
    bool use_cache_ = false;
    lexer_cache_form lexer_form_ = installed_lexer_cache_form();
    const std::map<std::string, std::string>* scopes_ = nullptr;
    std::vector<std::string> dependency_files_;
    std::vector<std::pair<std::string, std::string>> scope_lookups_;
};
