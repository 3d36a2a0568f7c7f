// Splitting command output and file text into lines, for tests that compare them.
#include "support/text_lines.h"

namespace test_support {

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t lf = text.find('\n', at);
        lines.push_back(text.substr(at, lf == std::string::npos ? std::string::npos : lf - at));
        at = lf == std::string::npos ? text.size() : lf + 1;
    }
    return lines;
}

} // namespace test_support
