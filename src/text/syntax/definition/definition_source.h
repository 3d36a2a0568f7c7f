// What the readers of definitions and grammars, and the resolution above them, read through: the
// build's files, recorded as its dependencies, and the other definitions they name.
#pragma once

#include "core/text/substring.h"

#include <string>

class inline_buffer;
class resource_loader;
struct ParsedSyntax;

class definition_source {
public:
    // Records the path as a dependency, then reads the whole file.
    virtual bool read_source(substring path, inline_buffer& out) = 0;
    // Appends unless already present (paths compare whole).
    virtual void add_dependency(substring path) = 0;
    virtual resource_loader& loader() = 0;
    // Resolves path (replaced by its resolved form) and reads the definition it names.
    virtual void load_parsed_syntax(std::string& path, ParsedSyntax& out) = 0;
    // The file a build started from, or empty.
    virtual std::string first_dependency() const = 0;

protected:
    // Never owned through this interface.
    ~definition_source() = default;
};
