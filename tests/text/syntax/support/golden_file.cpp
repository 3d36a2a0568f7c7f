// Reading, comparing and rewriting golden files.
#include "text/syntax/support/golden_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace syntax_test {

// Compares a result byte for byte with its stored file, or overwrites that file and skips the
// comparison when the environment variable is set, whatever its value.
void expect_golden(const std::string& folder, const std::string& name, const std::string& got) {
    const std::string path =
        std::string(CORVANE_SOURCE_DIR) + "/tests/text/syntax/" + folder + "/golden/" + name + ".json";
    if (std::getenv("CORVANE_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << got;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened reads as empty, so any non-empty result fails.
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, expected) << name;
}

} // namespace syntax_test
