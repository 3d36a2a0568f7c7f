// Golden text files beside a test folder; CORVANE_UPDATE_GOLDEN=1 rewrites them (review before
// committing).
#pragma once

#include <string>

namespace syntax_test {

// Compares got with tests/text/syntax/<folder>/golden/<name>.json.
void expect_golden(const std::string& folder, const std::string& name, const std::string& got);

} // namespace syntax_test
