// Blob ids against git's own hash-object.
#include "ostrel/objects/object_hash.h"

#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

using namespace ostrel;
using test_support::temp_dir;

// Writes each content to a file, lets git hash it, and expects hash_blob to give the same id for
// the same bytes in memory.
TEST(object_hash, blob_ids_equal_git_hash_object) {
    temp_dir dir;
    // The explicit length of 12 keeps the NULs, including the two at the end.
    const std::string cases[] = {
        std::string(),
        "hello\n",
        std::string("nul\0inside\0\0", 12),
        "no newline at the end",
        std::string(100000, 'x') + "\r\n",
        std::string(1 << 20, '\0'),
    };
    int n = 0;
    for (const std::string& content : cases) {
        const std::string path = dir / ("case" + std::to_string(n++));
        test_support::write_file(path, content);
        // Without --no-filters git's settings could convert line endings first, and the case
        // ending in "\r\n" would hash different bytes.
        const std::string expected = test_support::git_ok(dir.path(), {"hash-object", "--no-filters", path});
        EXPECT_EQ(to_hex(hash_blob(content.data(), content.size())) + "\n", expected)
            << "content of " << content.size() << " bytes";
    }
    // The well-known id of the empty blob: only "blob 0" and its NUL are hashed.
    EXPECT_EQ(to_hex(hash_blob("", 0)), "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391");
}
