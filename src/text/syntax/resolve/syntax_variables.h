// Substituting a syntax's variables ("{{name}}") into its patterns and escapes.
#pragma once

#include "core/text/substring.h"
#include "text/syntax/definition/parsed_syntax.h"

#include <map>
#include <string>

class variable_expander {
public:
    explicit variable_expander(const std::map<std::string, LocatedString>& variables);

    // Throws ParseException: "missing variable " and the last unknown name met, at the text's
    // position; "recursive variable reference" when ten levels do not end.
    std::string expand(const LocatedString& text) const;

private:
    // False when the expansion failed; missing then holds the last unknown name, if any.
    bool expand_at(substring text, int depth, std::string& out, std::string& missing) const;

    const std::map<std::string, LocatedString>& variables_;
};

std::string expand_variables(const LocatedString& text, const variable_expander& expander);
// Every match rule's pattern and escape, in injected and own rules and their with_prototype lists.
void expand_syntax_variables(ParsedSyntax& syntax);
