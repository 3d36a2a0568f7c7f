// Reads a syntax definition file and its extends chain into a ParsedSyntax.
#pragma once

#include "core/text/substring.h"
#include "text/syntax/definition/parsed_syntax.h"

#include <string>

class definition_source;
class value;

// Throws ParseException ("Unable to read " and the path when the file cannot be read).
void read_syntax_file(definition_source& build, substring path, ParsedSyntax& out);
void parse_syntax_definition(definition_source& build, const std::string& text, substring path,
                             ParsedSyntax& out);
// The YAML document of a definition, which must be a map.
value parse_syntax_document(const std::string& text, substring path);
// The document's "contexts" object with its names checked, or null when the key is absent.
value* document_contexts(value& document, substring path);
