// Reading definition files for a build and recording what the build depends on.
#include "text/syntax/build/syntax_build_context.h"

#include "core/codec/byte_stream.h"
#include "core/fs/path.h"
#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "text/syntax/cache/cache_file.h"
#include "text/syntax/cache/parsed_rule_encoding.h"
#include "text/syntax/definition/parsed_syntax.h"
#include "text/syntax/definition/syntax_reader.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/grammar/tm_language.h"
#include "text/syntax/lexer/lexer_contexts.h"
#include "text/syntax/oniguruma/oniguruma_regex.h"
#include "text/syntax/resolve/resolve_syntax.h"
#include "text/syntax/resolve/syntax_references.h"
#include "ui/resources/loader/resource_loader.h"

#include <vector>

namespace {

// Written as both size and time of a file that stat does not find.
constexpr uint64_t missing_stamp = ~uint64_t{0};

// Maps "Packages/A/b.x" to "Cache/A/b.x" plus the suffix, and only adds the suffix to a path
// already under "Cache/". Other paths give an empty string, which the callers take to mean that
// there is no cache file to read or write.
std::string syntax_cache_path(substring path, std::string_view suffix) {
    const std::string_view text = path.view();
    constexpr std::string_view packages = "Packages/";
    constexpr std::string_view cache = "Cache/";
    if (text.substr(0, packages.size()) == packages)
        return std::string(cache) + std::string(text.substr(packages.size())) + std::string(suffix);
    if (text.substr(0, cache.size()) == cache)
        return std::string(text) + std::string(suffix);
    return std::string();
}

// Stands a context without rules in for the syntax an embed could not reach.
void link_placeholder(CompiledLexer& lexer, CompiledLexerContext::MatchData& entry, const std::string& prefix,
                      const std::string& context_name) {
    // Added once per prefix; a later failure under the same prefix finds it and links to the same
    // names.
    if (lexer.find_context(prefix + "__missing_context__") < 0)
        add_named_context(lexer, prefix, "__missing_context__", substring());
    resolve_named_target(entry, lexer, prefix, context_name);
}

} // namespace

std::string lexer_cache_path(substring path) {
    return syntax_cache_path(path, ".rcache");
}

std::string parsed_syntax_cache_path(substring path) {
    return syntax_cache_path(path, ".cache");
}

// Every extension but the one named here counts as a grammar, which load_parsed_syntax sends
// through convert_tm_language.
bool is_grammar_path(substring path) {
    return path_extension(path) != substring("velvane-syntax");
}

// One set of counters for the whole process, made on first use.
syntax_build_counters& build_counters() {
    static syntax_build_counters counters;
    return counters;
}

// Writes the header that stands before the payload in both kinds of cache: a count and path, size
// and time for each file, then a count and scope and path for each lookup.
// check_cache_dependencies reads the same fields in the same order, so the two must change
// together.
void write_cache_dependencies(binary_output_stream& out, resource_loader& loader,
                              const std::vector<std::string>& files, const scope_lookup_list& lookups) {
    out.write_u32(static_cast<uint32_t>(files.size()));
    for (const std::string& file : files) {
        out.write_string(file);
        file_info info;
        const bool found = loader.stat(file, info);
        out.write_u64(found ? static_cast<uint64_t>(info.size) : missing_stamp);
        out.write_u64(found ? static_cast<uint64_t>(info.last_write_time) : missing_stamp);
    }
    out.write_u32(static_cast<uint32_t>(lookups.size()));
    for (const auto& [scope, path] : lookups) {
        out.write_string(scope);
        out.write_string(path);
    }
}

// Returns true when each recorded file still has its size and time and each scope still leads to
// the same path. The stream then stands at the first byte of the payload, where the callers go on
// reading.
bool syntax_build_context::check_cache_dependencies(binary_input_stream& in) {
    uint32_t file_count = 0;
    in.read_u32(file_count);
    std::vector<std::string> files;
    for (uint32_t i = 0; i < file_count; ++i) {
        // Stops at the end of the data, however large a count a damaged header holds.
        if (in.remaining() == 0)
            return false;
        std::string file;
        uint64_t size = 0;
        uint64_t time = 0;
        in.read_string(file);
        in.read_u64(size);
        in.read_u64(time);
        file_info info;
        if (!loader_.stat(file, info) || static_cast<uint64_t>(info.size) != size ||
            static_cast<uint64_t>(info.last_write_time) != time)
            return false;
        files.push_back(std::move(file));
    }
    uint32_t lookup_count = 0;
    in.read_u32(lookup_count);
    scope_lookup_list lookups;
    for (uint32_t i = 0; i < lookup_count; ++i) {
        if (in.remaining() == 0)
            return false;
        std::string scope;
        std::string path;
        in.read_string(scope);
        in.read_string(path);
        // Without a scope table a cache that recorded any lookup counts as stale; one without
        // lookups can still pass.
        if (scopes_ == nullptr)
            return false;
        const auto found = scopes_->find(scope);
        if (found == scopes_->end() || found->second != path)
            return false;
        lookups.emplace_back(std::move(scope), std::move(path));
    }
    // Recorded only after every check has passed, so a stale cache leaves the build's lists as
    // they were. From here on the build depends on whatever the cached result depended on.
    for (const std::string& file : files)
        add_dependency(file);
    for (const auto& [scope, path] : lookups)
        add_scope_lookup(scope, path);
    return true;
}

bool syntax_build_context::read_source(substring path, inline_buffer& out) {
    // Recorded before the read, so a file that cannot be read is a dependency too.
    add_dependency(path);
    return loader_.read_file(path, out, syntax_source_read_limit);
}

// Keeps each path once, in the order first recorded; first_dependency relies on that order.
void syntax_build_context::add_dependency(substring path) {
    for (const std::string& known : dependency_files_) {
        if (substring(known) == path)
            return;
    }
    dependency_files_.push_back(path.to_string());
}

// Compares the scope alone: the path recorded first for a scope stays.
void syntax_build_context::add_scope_lookup(substring scope, substring path) {
    for (const auto& known : scope_lookups_) {
        if (substring(known.first) == scope)
            return;
    }
    scope_lookups_.emplace_back(scope.to_string(), path.to_string());
}

// While load_parsed_syntax parses a definition this is that definition's own path, since the list
// is emptied and the path added before anything is read.
std::string syntax_build_context::first_dependency() const {
    return dependency_files_.empty() ? std::string() : dependency_files_.front();
}

// Takes three kinds of reference: "scope:" and a scope name, looked up in scopes_; a path with a
// slash, returned as it stands without asking whether it exists; and a bare file name, searched
// for among the resources. Throws ParseException when a scope or a bare name is not found.
std::string syntax_build_context::resolve_path(substring reference) {
    const std::string_view text = reference.view();
    constexpr std::string_view scope_prefix = "scope:";
    if (text.substr(0, scope_prefix.size()) == scope_prefix) {
        const std::string scope(text.substr(scope_prefix.size()));
        const bool known = scopes_ != nullptr && scopes_->count(scope) != 0;
        if (!known) {
            // The failed lookup is recorded as well, with an empty path.
            add_scope_lookup(scope, substring());
            throw ParseException("Unable to find syntax file for scope \"" + scope + "\"");
        }
        const std::string& path = scopes_->at(scope);
        add_dependency(path);
        add_scope_lookup(scope, path);
        return path;
    }
    add_dependency(reference);
    if (text.find('/') != std::string_view::npos)
        return std::string(text);
    memory_arena arena(4096, 4096);
    std::vector<file_info> matches;
    loader_.find_resources(reference, matches, arena);
    if (matches.empty())
        throw ParseException("Unable to find " + std::string(text));
    // Of several matches the last one wins. The result is a string of its own, as the arena ends
    // with this call.
    return matches.back().path.to_string();
}

// On return path holds the resolved path, also when the caller passed a scope or a bare name. A
// current cache fills out at once; otherwise the definition is parsed and its cache written.
void syntax_build_context::load_parsed_syntax(std::string& path, ParsedSyntax& out) {
    path = resolve_path(path);
    const std::string cache_path = use_cache_ ? parsed_syntax_cache_path(path) : std::string();
    if (!cache_path.empty()) {
        inline_buffer payload;
        if (read_cache_file(loader_, cache_path, cache_tag_parsed_syntax, 0, 0, payload, cache_read_limit)) {
            binary_input_stream in(payload.data(), payload.data() + payload.size());
            if (check_cache_dependencies(in)) {
                read_parsed_syntax(in, out);
                return;
            }
        }
    }
    // The dependencies of this definition alone go into its cache; the build's own list keeps
    // everything read so far.
    std::vector<std::string> outer_files;
    scope_lookup_list outer_lookups;
    // If the build has recorded A and now parses B, which reads C, B's cache lists B and C but not
    // A; merging afterwards gives A, B, C.
    outer_files.swap(dependency_files_);
    outer_lookups.swap(scope_lookups_);
    // resolve_path recorded its files in the list just set aside, so the definition must be added
    // again for its own cache to notice a change to it.
    add_dependency(path);
    build_counters().parses.fetch_add(1, std::memory_order_relaxed);
    try {
        if (is_grammar_path(path))
            convert_tm_language(*this, path, out);
        else
            read_syntax_file(*this, path, out);
    } catch (...) {
        // What was read before the failure still belongs to the build's dependencies.
        merge_recorded(outer_files, outer_lookups);
        throw;
    }
    // Done before the cache is written, so that a definition read back from it has the name too.
    if (out.symbol_name.text.empty())
        out.symbol_name = LocatedString{path_stem(path_file_name(path)).to_string(), -1};
    if (!cache_path.empty()) {
        binary_output_stream encoded;
        write_cache_dependencies(encoded, loader_, dependency_files_, scope_lookups_);
        write_parsed_syntax(encoded, out);
        write_cache_file(loader_, cache_path, cache_tag_parsed_syntax, 0, 0, encoded.data(), encoded.size());
    }
    merge_recorded(outer_files, outer_lookups);
}

// Puts the outer lists back and adds the inner entries behind them, leaving out those already
// known. Both arguments are empty afterwards.
void syntax_build_context::merge_recorded(std::vector<std::string>& outer_files,
                                          scope_lookup_list& outer_lookups) {
    std::vector<std::string> inner_files;
    scope_lookup_list inner_lookups;
    inner_files.swap(dependency_files_);
    inner_lookups.swap(scope_lookups_);
    dependency_files_.swap(outer_files);
    scope_lookups_.swap(outer_lookups);
    for (const std::string& file : inner_files)
        add_dependency(file);
    for (const auto& [scope, path] : inner_lookups)
        add_scope_lookup(scope, path);
}

// On success payload holds the whole cache file and start is the offset of the lexer form behind
// the dependency header. A false result means the caller must build from source.
bool syntax_build_context::read_lexer_cache(substring path, inline_buffer& payload, size_t& start) {
    if (!use_cache_ || !lexer_form_.available())
        return false;
    const std::string cache_path = lexer_cache_path(path);
    if (cache_path.empty() ||
        !read_cache_file(loader_, cache_path, cache_tag_compiled_lexer, 0, 0, payload, cache_read_limit))
        return false;
    binary_input_stream in(payload.data(), payload.data() + payload.size());
    if (!check_cache_dependencies(in))
        return false;
    start = static_cast<size_t>(in.cursor - in.begin);
    return true;
}

void syntax_build_context::build_contexts(const std::string& path, lexer_spec_strings& strings,
                                          std::vector<LexerContextSpec>& specs) {
    ResolvedSyntax resolved;
    resolve_syntax(*this, path, resolved, false);
    build_lexer_contexts(resolved, strings, specs, path);
}

// The caller must have checked that lexer_form_ is available. The header lists everything this
// context has recorded so far, as no lists are set aside here. out and start are filled even when
// path has no cache file, because merge_external_syntax reads the form back from out.
void syntax_build_context::write_lexer_cache(const std::string& path, const CompiledLexer& lexer,
                                             binary_output_stream& out, size_t& start) {
    write_cache_dependencies(out, loader_, dependency_files_, scope_lookups_);
    start = out.size();
    lexer_form_.write(out, lexer);
    const std::string cache_path = lexer_cache_path(path);
    if (!cache_path.empty())
        write_cache_file(loader_, cache_path, cache_tag_compiled_lexer, 0, 0, out.data(), out.size());
}

std::unique_ptr<CompiledLexer> syntax_build_context::load_lexer(const std::string& reference) {
    const std::string path = resolve_path(reference);
    {
        inline_buffer payload;
        size_t start = 0;
        if (read_lexer_cache(path, payload, start)) {
            // Made inside the attempt, so that a lexer half filled by a failed read is dropped and
            // the build below starts with an empty one.
            auto lexer = std::make_unique<CompiledLexer>();
            try {
                lexer_form_.read(payload.data() + start, payload.data() + payload.size(), *lexer,
                                 std::string());
                lexer->loaded_from_cache = true;
                return lexer;
            } catch (const std::exception&) {
                // A cache that does not read back is rebuilt like a stale one.
            }
        }
    }
    lexer_spec_strings strings;
    std::vector<LexerContextSpec> specs;
    build_contexts(path, strings, specs);
    auto lexer = std::make_unique<CompiledLexer>();
    // Counts builds from source only; a lexer read from its cache has returned by now.
    build_counters().compiles.fetch_add(1, std::memory_order_relaxed);
    compile_syntax(*lexer, specs);
    if (use_cache_ && lexer_form_.available()) {
        binary_output_stream out;
        size_t start = 0;
        write_lexer_cache(path, *lexer, out, start);
    }
    return lexer;
}

// Brings the syntax an embed names into lexer, with its context names under "path#", and points
// entry at the wanted context. It tries contexts already merged, then the cache, then a build from
// source. On a ParseException or regex_error entry is linked to a placeholder before the error
// goes on to the caller.
void syntax_build_context::merge_external_syntax(CompiledLexer& lexer,
                                                 CompiledLexerContext::MatchData& entry) {
    if (entry.action == nullptr || entry.action->embed == nullptr ||
        entry.action->embed->target_name == nullptr)
        throw ParseException("Embed without a syntax reference");
    const auto [file, context_name] = split_syntax_reference(entry.action->embed->target_name->text().view());
    // Set from the unresolved reference first, so that the placeholder has a prefix even when
    // resolve_path throws.
    std::string prefix = file + "#";
    try {
        const std::string path = resolve_path(file);
        // The resolved path makes different references to one file share one copy: a scope leading
        // to "Packages/A/b.x" and that path itself both look for "Packages/A/b.x#main".
        prefix = path + "#";
        if (lexer.find_context(prefix + "main") >= 0) {
            resolve_named_target(entry, lexer, prefix, context_name);
            return;
        }
        inline_buffer payload;
        size_t start = 0;
        bool merged = false;
        if (read_lexer_cache(path, payload, start)) {
            // The read works on the shared lexer and cannot be undone, so the number of contexts
            // tells whether a failed one left something behind.
            const size_t before = lexer.contexts.size();
            try {
                lexer_form_.read(payload.data() + start, payload.data() + payload.size(), lexer, prefix);
                merged = true;
            } catch (const std::exception&) {
                // Only safe to fall back when the read added nothing.
                if (lexer.contexts.size() != before)
                    throw ParseException("Unable to read the cache of " + path);
            }
        }
        if (!merged) {
            lexer_spec_strings strings;
            std::vector<LexerContextSpec> specs;
            build_contexts(path, strings, specs);
            build_counters().compiles.fetch_add(1, std::memory_order_relaxed);
            if (use_cache_ && lexer_form_.available()) {
                // Compiled on its own and without a prefix, so that the cache written from it
                // serves load_lexer as well as embeds under other prefixes. Reading the form back
                // then merges it under this prefix, as a cache hit would.
                CompiledLexer temporary;
                compile_syntax(temporary, specs);
                binary_output_stream out;
                write_lexer_cache(path, temporary, out, start);
                lexer_form_.read(out.data() + start, out.data() + out.size(), lexer, prefix);
            } else {
                // Without a cache form the contexts are compiled straight into lexer, with the
                // first spec's scope as base, or an empty one when there are no specs.
                const substring base = specs.empty() ? substring() : specs.front().scope;
                compile_contexts(lexer, specs, prefix, base);
            }
        }
        resolve_named_target(entry, lexer, prefix, context_name);
    } catch (const ParseException&) {
        link_placeholder(lexer, entry, prefix, context_name);
        throw;
    } catch (const oniguruma::regex_error& error) {
        // A pattern kept in a cache form that no longer compiles.
        link_placeholder(lexer, entry, prefix, context_name);
        // Turned into a ParseException, so that the caller meets the same type for a bad pattern
        // as for a missing file.
        throw ParseException(error.what());
    }
}
