// Large-file pointer texts: the three version lines, the size cap, and object names that are not
// exactly 64 lower-case hexadecimal digits.
#include "corvane/operations/reads/lfs_pointer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A valid name of 64 lower-case digits; the bad names below are mostly cut or altered from it, so
// each breaks one rule.
const std::string oid = "4d7a214614ab2935c943f9e0ff69d22eadbb8f32b1258daaa5e2ca24d17e2393";

std::string pointer(const std::string& version, const std::string& name) {
    return "version " + version + "\noid sha256:" + name + "\nsize 12345\n";
}

std::string found(const std::string& text) {
    const substring result = lfs_pointer_oid(substring(text));
    if (!result.begin)
        return "<none>";
    return std::string(result.view());
}

TEST(lfs_pointer_oid, recognises_pointer_texts) {
    struct row {
        std::string text;
        std::string expected;
    };
    const std::string v1 = "https://git-lfs.github.com/spec/v1";
    const std::string padded = pointer(v1, oid);
    // The upper-case, path and "g" names are all 64 characters long (the path is 28 plus 36), so
    // only a check of the characters can refuse them. A text that ends right after the name, with
    // no size line or newline, is still accepted.
    const std::vector<row> rows = {
        {pointer(v1, oid), oid},
        {pointer("http://git-media.io/v/2", oid), oid},
        {pointer("https://hawser.github.com/spec/v1", oid), oid},
        {pointer("https://example.com/spec/v1", oid), "<none>"},
        {"version https://git-lfs.github.com/spec/v1\nsize 3\n", "<none>"},
        {pointer(v1, oid.substr(0, 63)), "<none>"},
        {"version https://git-lfs.github.com/spec/v1\noid sha256:" + oid, oid},
        {pointer(v1, "4D7A" + oid.substr(4)), "<none>"},
        {pointer(v1, "../../../../../../etc/passwd" + std::string(36, 'a')), "<none>"},
        {pointer(v1, oid.substr(0, 63) + "g"), "<none>"},
        {"oid sha256:" + oid, "<none>"},
        {"", "<none>"},
    };
    for (const row& entry : rows)
        EXPECT_EQ(found(entry.text), entry.expected) << entry.text;
}

TEST(lfs_pointer_oid, texts_over_1024_bytes_are_not_pointers) {
    std::string text = pointer("https://git-lfs.github.com/spec/v1", oid);
    // The 9 is "x-extra " plus the newline: the pointer takes 130 bytes, so 885 filler characters
    // bring the text to exactly 1024.
    text += "x-extra " + std::string(1024 - text.size() - 9, 'x') + "\n";
    ASSERT_EQ(text.size(), 1024u);
    EXPECT_EQ(found(text), oid);
    // At 1025 bytes the text is refused, though its pointer lines are unchanged.
    text += "y";
    EXPECT_EQ(found(text), "<none>");
    const substring none = lfs_pointer_oid(substring(text));
    EXPECT_EQ(none.begin, nullptr);
    EXPECT_EQ(none.end, nullptr);
}

} // namespace
