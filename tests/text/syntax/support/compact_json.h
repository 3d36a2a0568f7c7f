// Values as one-line JSON without the blanks the writer puts after ',' and ':', for short
// expectations in test tables.
#pragma once

#include <string>

class value;

namespace syntax_test {

std::string compact_json(const value& v);

} // namespace syntax_test
