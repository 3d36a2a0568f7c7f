// Splitting command output and file text into lines, for tests that compare them.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// The lines of a text without their LFs; a final LF starts no further line.
std::vector<std::string> split_lines(const std::string& text);

} // namespace test_support
