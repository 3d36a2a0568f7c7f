// Reads a YAML syntax definition into the program's value tree, every value stamped with the
// position of the node it came from.
#pragma once

#include <string>

class value;

// The text must begin with "%YAML". Only the first document is read. On failure `out` is left as
// it was and the outputs that are not null get the 0-based line and column and the bare message.
bool parse_yaml(const std::string& text, value& out, int* line, int* column, std::string* message);
