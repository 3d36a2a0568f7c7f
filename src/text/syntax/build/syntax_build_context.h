// What one syntax build reads through: the resource loader, and the files and scope lookups the
// result depends on.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class inline_buffer;
class resource_loader;
struct ParsedSyntax;

inline constexpr uint64_t syntax_source_read_limit = 0x40000000;

class syntax_build_context {
public:
    explicit syntax_build_context(resource_loader& loader) : loader_(loader) {}

    // Records the path as a dependency, then reads the whole file.
    bool read_source(substring path, inline_buffer& out);
    // Syntax scope name ("source.shell") to the resource path of its definition; filled by whoever
    // knows the syntaxes. Null: no scope resolves.
    void set_scope_map(const std::map<std::string, std::string>* scopes) { scopes_ = scopes; }

    // A "scope:" name through the scope map, a bare file name through a search of every volume
    // (the last match wins), any path with a '/' unchanged; records what it used. Throws
    // ParseException when nothing answers.
    std::string resolve_path(substring reference);
    // Resolves path (replaced by its resolved form) and reads the definition it names.
    void load_parsed_syntax(std::string& path, ParsedSyntax& out);

    // Both append unless already present (paths compare whole, lookups by scope name).
    void add_dependency(substring path);
    void add_scope_lookup(substring scope, substring path);
    // The file a build started from, or empty.
    std::string first_dependency() const;

    resource_loader& loader() { return loader_; }
    const std::vector<std::string>& dependency_files() const { return dependency_files_; }
    const std::vector<std::pair<std::string, std::string>>& scope_lookups() const { return scope_lookups_; }

private:
    resource_loader& loader_;
    const std::map<std::string, std::string>* scopes_ = nullptr;
    std::vector<std::string> dependency_files_;
    std::vector<std::pair<std::string, std::string>> scope_lookups_;
};
