// What lexing asks of the text controls' environment: which syntax a file name or first line
// calls for, the syntax of a path, and the settings that name symbols. The program's environment
// answers from its syntax finder, syntax loader and meta info; tests answer with plain text.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/text/substring.h"

#include <memory>
#include <string>

class Syntax;
class symbol_index_settings;

class lexing_environment {
public:
    virtual ~lexing_environment() = default;
    // The syntax path registered for the path's file name or extension; empty when none.
    virtual std::string syntax_for_file_name(substring path) const = 0;
    // The syntax whose first-line pattern matches the text; empty when none.
    virtual std::string syntax_for_first_line(const char32_t* begin, const char32_t* end) const = 0;
    // Never null: the syntax of the path, realised when first lexed.
    virtual SP<Syntax> get_syntax(substring path) = 0;
    // Settings that name the symbols of lexed text, built from the present meta info. Each
    // object is used by one thread at a time.
    virtual std::unique_ptr<symbol_index_settings> make_symbol_settings() const = 0;
};
