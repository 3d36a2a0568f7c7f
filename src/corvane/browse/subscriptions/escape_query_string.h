// Quoting user texts into commit search queries.
#pragma once

#include "core/text/substring.h"

#include <string>

// A backslash before every backslash and double quote.
std::string escape_query_string(substring text);
