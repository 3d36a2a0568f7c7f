// Query trees written as one line of text, so tests can compare them with golden texts:
// and(text:"a", not(path:"docs/*")).
#pragma once

#include "corvane/operations/query/query_node.h"

#include <string>

namespace test_support {

std::string query_tree_text(const query_node& node);

} // namespace test_support
