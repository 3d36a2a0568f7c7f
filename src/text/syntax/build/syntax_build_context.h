// What one syntax build reads through: the resource loader, and the files and scope lookups the
// result depends on.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class inline_buffer;
class resource_loader;

inline constexpr uint64_t syntax_source_read_limit = 0x40000000;

class syntax_build_context {
public:
    explicit syntax_build_context(resource_loader& loader) : loader_(loader) {}

    // Records the path as a dependency, then reads the whole file.
    bool read_source(substring path, inline_buffer& out);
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
    std::vector<std::string> dependency_files_;
    std::vector<std::pair<std::string, std::string>> scope_lookups_;
};
