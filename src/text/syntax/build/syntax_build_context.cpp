// Reading definition files for a build and recording what the build depends on.
#include "text/syntax/build/syntax_build_context.h"

#include "core/fs/path.h"
#include "core/memory/memory_arena.h"
#include "text/syntax/definition/parsed_syntax.h"
#include "text/syntax/definition/syntax_reader.h"
#include "text/syntax/errors/parse_exception.h"
#include "ui/resources/loader/resource_loader.h"

#include <vector>

bool syntax_build_context::read_source(substring path, inline_buffer& out) {
    add_dependency(path);
    return loader_.read_file(path, out, syntax_source_read_limit);
}

void syntax_build_context::add_dependency(substring path) {
    for (const std::string& known : dependency_files_) {
        if (substring(known) == path)
            return;
    }
    dependency_files_.push_back(path.to_string());
}

void syntax_build_context::add_scope_lookup(substring scope, substring path) {
    for (const auto& known : scope_lookups_) {
        if (substring(known.first) == scope)
            return;
    }
    scope_lookups_.emplace_back(scope.to_string(), path.to_string());
}

std::string syntax_build_context::first_dependency() const {
    return dependency_files_.empty() ? std::string() : dependency_files_.front();
}

std::string syntax_build_context::resolve_path(substring reference) {
    const std::string_view text = reference.view();
    constexpr std::string_view scope_prefix = "scope:";
    if (text.substr(0, scope_prefix.size()) == scope_prefix) {
        const std::string scope(text.substr(scope_prefix.size()));
        const bool known = scopes_ != nullptr && scopes_->count(scope) != 0;
        if (!known) {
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
    return matches.back().path.to_string();
}

void syntax_build_context::load_parsed_syntax(std::string& path, ParsedSyntax& out) {
    path = resolve_path(path);
    if (path_extension(path) != substring("velvane-syntax"))
        throw ParseException("Unsupported syntax file " + path);
    read_syntax_file(*this, path, out);
    if (out.symbol_name.text.empty())
        out.symbol_name = LocatedString{path_stem(path_file_name(path)).to_string(), -1};
}
