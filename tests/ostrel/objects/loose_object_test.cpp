// Loose object files made by hand: headers, size limits, damaged and truncated data.
#include "ostrel/objects/loose_object.h"

#include "ostrel/io/posix_file_system.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <zlib.h>

using namespace ostrel;
using test_support::temp_dir;

namespace {

// Compresses hand-made object text with zlib, passes it to inflate_loose_object, and compares the
// result with the expected content or error message. The outcome helper turns both into one
// string, so that tables of cases can cover headers, size limits and damage alike. The last test
// leaves the hand-made data behind and finds an object git wrote by its id, through
// find_loose_object.
std::string deflate_bytes(const std::string& raw) {
    // compressBound gives the largest size the output can need. compress2 then sets size to the
    // bytes it really wrote, and the resize below drops the rest.
    uLongf size = compressBound(raw.size());
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(raw.data()), raw.size(), Z_BEST_SPEED),
              Z_OK);
    out.resize(size);
    return out;
}

// "ok <type> <content>" or the error message.
std::string outcome(const std::string& compressed, size_limit limit = size_limit::large_object) {
    auto read = inflate_loose_object(substring(compressed), limit);
    // The damage tests tell success by a leading "ok", so no error message may begin with those
    // letters.
    if (!read.ok())
        return read.error().message;
    return std::string("ok ") + object_type_name(read.value().type) + " " +
           read.value().content->bytes().to_string();
}

} // namespace

TEST(loose_object, reads_headers_and_content) {
    struct test_case {
        std::string raw;
        std::string expected;
    };
    // The lengths are spelled out because a NUL would otherwise end the literal. They count that
    // NUL too: "blob 5", NUL and "hello" make 6 + 1 + 5 = 12.
    const test_case cases[] = {
        {std::string("blob 0\0", 7), "ok blob "},
        {std::string("blob 5\0hello", 12), "ok blob hello"},
        {std::string("tree 0\0", 7), "ok tree "},
        {std::string("tag 2\0ab", 8), "ok tag ab"},
        {std::string("commit 3\0abc", 12), "ok commit abc"},
        {std::string("blob 12\0hello world", 19), "Unable to read object"}, // one byte short
        {std::string("blob 3\0hello", 12), "Unable to read object"},        // longer than declared
        {std::string("blob 5\0hel\0o", 12), "ok blob " + std::string("hel\0o", 5)},
        {std::string("commit ", 7), "Invalid object header"},  // too short a header
        {std::string("commit 1", 8), "Invalid object header"}, // 8 bytes: cut before the NUL
        {std::string("blobx 1\0a", 9), "Invalid object header"},
        {std::string("blob \0", 6), "Invalid object header"},                      // no digits
        {std::string("blob 1x\0a", 9), "Invalid object header"},                   // no NUL after the digits
        {std::string("blob 99999999999999999999\0", 26), "Invalid object header"}, // wraps 64 bits
        {std::string("BLOB 1\0a", 8), "Invalid object header"},
        {std::string("frob", 4), "Invalid object header"},
    };
    for (const test_case& c : cases)
        EXPECT_EQ(outcome(deflate_bytes(c.raw)), c.expected) << c.raw.size() << " raw bytes";
}

TEST(loose_object, checks_declared_sizes_against_limits_before_reading) {
    // Only the header is compressed: the declared size must be refused before anything else is
    // looked at (a full-size buffer is never allocated for these).
    struct test_case {
        uint64_t size;
        size_limit limit;
        const char* expected;
    };
    constexpr uint64_t MiB = 1 << 20;
    // "Unable to read object" here means that the size passed its limit and the missing content
    // was the problem. So 16 MiB is still allowed for an automatic diff, while 20 MiB is not. At
    // 1024 MiB even an automatic diff reports the plain diff limit, so the larger limit has to be
    // tested first.
    const test_case cases[] = {
        {20 * MiB, size_limit::automatic_diff, "Automatic diff size limit exceeded"},
        {16 * MiB, size_limit::automatic_diff, "Unable to read object"},
        {20 * MiB, size_limit::diff, "Unable to read object"},
        // More than deflate could ever produce from the file: refused without taking the room.
        {0x7FFFFFFFull, size_limit::large_object, "Unable to read object"},
        {1024 * MiB, size_limit::diff, "Diff size limit exceeded"},
        {1024 * MiB, size_limit::automatic_diff, "Diff size limit exceeded"},
        {1024 * MiB + 1, size_limit::object, "Object size limit exceeded"},
        {0x800000001ull, size_limit::large_object, "Object size limit exceeded"},
        {UINT64_MAX, size_limit::large_object, "Object size limit exceeded"},
    };
    for (const test_case& c : cases) {
        // Nothing follows the NUL, so a case that passes its limit must still fail.
        std::string raw = "blob " + std::to_string(c.size);
        raw.push_back('\0');
        EXPECT_EQ(outcome(deflate_bytes(raw), c.limit), c.expected) << c.size;
    }
    // A real 20 MiB blob passes under `diff` and is refused as an automatic diff.
    std::string big = "blob " + std::to_string(20 * MiB);
    big.push_back('\0');
    big.append(20 * MiB, 'z');
    const std::string compressed = deflate_bytes(big);
    EXPECT_EQ(outcome(compressed, size_limit::automatic_diff), "Automatic diff size limit exceeded");
    // Inflating directly gives access to the size without copying 20 MiB into a result string.
    auto read = inflate_loose_object(substring(compressed), size_limit::diff);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value().content->size(), 20 * MiB);
}

TEST(loose_object, damaged_data_is_an_error_never_a_crash) {
    // Input that cannot be inflated at all has its own message, unlike a stream whose header reads
    // well but whose content fails.
    EXPECT_EQ(outcome(""), "Invalid deflate data");
    EXPECT_EQ(outcome("not zlib at all"), "Invalid deflate data");

    // The header declares exactly the 300 bytes appended below, so the undamaged stream is valid.
    std::string raw("blob 300\0", 9);
    for (int i = 0; i < 300; ++i)
        raw.push_back(static_cast<char>('a' + i % 26));
    const std::string good = deflate_bytes(raw);
    ASSERT_EQ(outcome(good).substr(0, 7), "ok blob");
    // Cut short at every length: never a success, never a crash.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_NE(outcome(good.substr(0, cut)).substr(0, 2), "ok") << "cut at " << cut;
    // A changed checksum byte is caught by the stream's own check.
    std::string bad_checksum = good;
    // A zlib stream ends in an Adler-32 checksum of the raw data. Header and content still inflate
    // here, so only reading on to the end of the stream reveals the damage.
    bad_checksum.back() ^= 1;
    EXPECT_EQ(outcome(bad_checksum), "Unable to read object");

    // The seed differs on each run and is printed on failure, so that a failing round can be
    // repeated.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int round = 0; round < 2000; ++round) {
        std::string damaged = good;
        const int flips = 1 + static_cast<int>(random() % 4);
        // The mask runs from 1 to 255, never 0, so each flip really changes its byte.
        for (int f = 0; f < flips; ++f)
            damaged[random() % damaged.size()] ^= static_cast<char>(1 + random() % 255);
        const std::string result = outcome(damaged);
        // Success is allowed when the content is intact, since two flips can hit the same byte and
        // cancel out. What must not happen is success with other content.
        if (result.substr(0, 2) == "ok") {
            EXPECT_EQ(result, outcome(good)) << "seed " << seed << " round " << round;
        }
    }
}

TEST(loose_object, reads_files_git_wrote) {
    temp_dir dir;
    test_support::git_ok(dir.path(), {"init", "-q", "repo"});
    const std::string repo = dir / "repo";
    const std::string content = std::string("binary\0data\n", 12);
    test_support::write_file(repo + "/f", content);
    // With -w git also stores the object, besides printing its id. The cut to 40 drops the
    // newline.
    const std::string hex = test_support::git_ok(repo, {"hash-object", "-w", "f"}).substr(0, 40);
    const object_id id = object_id_from_hex(hex.data(), hex.data() + 40);

    posix_file_system fs;
    // The first two hex digits name the folder and the other 38 the file.
    EXPECT_EQ(loose_object_path(repo + "/.git", id),
              repo + "/.git/objects/" + hex.substr(0, 2) + "/" + hex.substr(2));
    auto read = find_loose_object(fs, repo + "/.git", id, size_limit::large_object);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read.value().type, object_type::blob);
    EXPECT_EQ(read.value().content->bytes().to_string(), content);

    // No object was stored under a default-made id, so the error comes from opening the file, not
    // from inflating it.
    auto missing = find_loose_object(fs, repo + "/.git", object_id{}, size_limit::large_object);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "CreateFile failed");
}
