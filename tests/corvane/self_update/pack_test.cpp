// Update packages: the byte layout, validity, lookups, attributes, bsdiff patches and writing.
#include "corvane/self_update/pack.h"

#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_signing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using update_test::sha256_text;

// Four bytes, low byte first. The braces build the string from single characters, so zero bytes
// are kept.
std::string u32(std::uint32_t v) {
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// One table record of 128 bytes: three numbers take 12, which leaves 116 for the name, padded with
// zeros.
std::string entry(std::uint32_t offset, std::uint32_t size, std::uint32_t kind, const std::string& name) {
    std::string e = u32(offset) + u32(size) + u32(kind) + name;
    e.resize(128, '\0');
    return e;
}

std::string bytes_of(const pack_builder& b) {
    return std::string(b.bytes());
}

// Derives length and digest from the content, so the entry matches a file with exactly these
// bytes. The digest is in lower case, which the comparison depends on.
manifest_file listed(const std::string& name, const std::string& content, std::uint32_t flags = 0) {
    return {name, static_cast<std::uint32_t>(content.size()), sha256_text(content), flags};
}

TEST(pack_builder, lays_out_header_data_and_table) {
    pack_builder b;
    // Without any file there is not even a header.
    EXPECT_TRUE(b.bytes().empty());
    ASSERT_TRUE(b.add_file("a.txt", "hello", 5, 0));
    ASSERT_TRUE(b.add_file("dir/b.bin", "xyz", 3, 2));
    // The data starts after the 12-byte header, so "hello" is at 12 and "xyz" at 12 + 5 = 17. The
    // table follows at 17 + 3 = 20 and takes 2 * 128 = 256 bytes. The flags of a file are stored
    // as the third number of its record.
    const std::string expected = "PACK" + u32(20) + u32(256) + "hello" + "xyz" + entry(12, 5, 0, "a.txt") +
                                 entry(17, 3, 2, "dir/b.bin");
    EXPECT_EQ(bytes_of(b), expected);
    EXPECT_EQ(b.capacity(), 32768u);
    EXPECT_TRUE(pack_is_valid(b.bytes()));

    // Names fill at most 115 bytes of their 116.
    EXPECT_TRUE(b.add_file(std::string(115, 'n'), "", 0, 0));
    EXPECT_FALSE(b.add_file(std::string(116, 'n'), "", 0, 0));
    // One more record and no data: the refused name has left the package untouched.
    EXPECT_EQ(b.bytes().size(), expected.size() + 128);

    // The capacity grows in powers of two.
    const std::string big(40000, 'b');
    ASSERT_TRUE(b.add_file("big", big.data(), big.size(), 0));
    EXPECT_EQ(b.capacity(), 65536u);
    // Looked up after the growth, to show that the data and the table survived the move.
    const auto found = pack_find_file(b.bytes(), "big");
    ASSERT_TRUE(found);
    // The data is not terminated, so its size has to be passed along.
    EXPECT_EQ(std::string(found->data, found->size), big);
}

TEST(pack_is_valid, checks_header_table_and_every_entry_without_wrapping) {
    const std::string empty = "PACK" + u32(12) + u32(0);
    // The table starts at 14: 12 bytes of header and the two of "hi".
    const std::string one = "PACK" + u32(14) + u32(128) + "hi" + entry(12, 2, 0, "f");
    struct row {
        std::string bytes;
        bool valid;
        const char* what;
    };
    // The end of a range has to be computed wider than 32 bits: 0xFFFFFF80 + 128 would wrap to 0
    // and 0xFFFFFFF0 + 0x20 to 16, both of which look harmless. The data rows have 12 + 128 = 140
    // bytes, so 100 + 40 just fits and 100 + 41 does not. Data that overlaps the table is
    // accepted.
    const row rows[] = {
        {empty, true, "no files"},
        {one, true, "one file"},
        {"PACK" + u32(12), false, "short header"},
        {"PACX" + u32(12) + u32(0), false, "magic"},
        {"PACK" + u32(12) + u32(100) + std::string(100, '\0'), false, "table not a multiple of 128"},
        {"PACK" + u32(12) + u32(128), false, "table past the end"},
        {"PACK" + u32(0xFFFFFF80) + u32(128) + std::string(128, '\0'), false, "table offset wraps"},
        {"PACK" + u32(12) + u32(128) + entry(100, 41, 0, "f"), false, "data past the end"},
        {"PACK" + u32(12) + u32(128) + entry(100, 40, 0, "f"), true, "data at the very end"},
        {"PACK" + u32(12) + u32(128) + entry(0xFFFFFFF0, 0x20, 0, "f"), false, "data range wraps"},
    };
    for (const row& r : rows)
        EXPECT_EQ(pack_is_valid(r.bytes), r.valid) << r.what;
    // A package without files and no bytes at all have the same identity, the digest of the empty
    // text.
    EXPECT_EQ(local_package_identity(empty), sha256_text(""));
    EXPECT_EQ(local_package_identity(""), sha256_text(""));
    // The identity is a digest over each name followed by the digest of its content.
    EXPECT_EQ(local_package_identity(one), sha256_text("f" + sha256_text("hi")));
}

TEST(pack_find_file, takes_the_first_file_entry_and_skips_attributes) {
    pack_builder b;
    // The attribute entry comes first under the same name, so a lookup that ignored the kind would
    // return it.
    b.add_attributes("f", {{"k", "v"}});
    b.add_file("f", "first", 5, 0);
    b.add_file("f", "second", 6, 0);
    const auto found = pack_find_file(b.bytes(), "f");
    ASSERT_TRUE(found);
    EXPECT_EQ(std::string(found->data, found->size), "first");
    EXPECT_FALSE(pack_find_file(b.bytes(), "g"));
    // Both files called "f" count, in table order, while the attributes leave no trace.
    EXPECT_EQ(local_package_identity(b.bytes()),
              sha256_text("f" + sha256_text("first") + "f" + sha256_text("second")));
}

TEST(pack_collect_attributes, later_pairs_replace_earlier_ones_and_bad_lengths_are_skipped) {
    pack_builder local, patch;
    local.add_attributes("f", {{"mode", "644"}, {"owner", "me"}});
    patch.add_attributes("f", {{"mode", "755"}});
    std::vector<pack_attribute> list;
    EXPECT_TRUE(pack_collect_attributes(local.bytes(), "f", list));
    // Collecting into the same list again merges: the old "mode" is removed and the new one goes
    // to the end, so "owner" moves to the front.
    pack_collect_attributes(patch.bytes(), "f", list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].key, "owner");
    EXPECT_EQ(list[1].key, "mode");
    EXPECT_EQ(list[1].value, "755");

    // A record whose lengths claim more than its entry holds is not read.
    const std::string record = u32(5) + u32(1000) + "mode" + '\0' + "7";
    const std::string lying = "PACK" + u32(12 + record.size()) + u32(128) + record +
                              entry(12, static_cast<std::uint32_t>(record.size()), 4, "f");
    // Validity covers the ranges of the entries, not the records inside them, so the reader has to
    // check these lengths itself.
    ASSERT_TRUE(pack_is_valid(lying));
    std::vector<pack_attribute> none;
    EXPECT_FALSE(pack_collect_attributes(lying, "f", none));
}

// Writes a number the way bsdiff does: the magnitude, low byte first, with the sign in the top bit
// of the last byte. -3 becomes 03, six zero bytes and 80, which is not two's complement.
std::string offset_bytes(std::int64_t v) {
    std::uint64_t magnitude = v < 0 ? static_cast<std::uint64_t>(-v) : static_cast<std::uint64_t>(v);
    std::string out;
    for (int i = 0; i < 8; ++i)
        out += char(magnitude >> (8 * i));
    if (v < 0)
        out[7] = char(out[7] | 0x80);
    return out;
}

// The control numbers of one step: x bytes to add to the old data, y bytes to copy as they are,
// and z to move the old position by afterwards.
std::string triple(std::int64_t x, std::int64_t y, std::int64_t z) {
    return offset_bytes(x) + offset_bytes(y) + offset_bytes(z);
}

TEST(apply_bsdiff_patch, adds_diff_bytes_copies_extra_bytes_and_stops_on_bad_lengths) {
    const std::string old = "ABCDE";
    struct row {
        std::string stream;
        std::size_t new_size;
        int result;
        std::string produced;
        const char* what;
    };
    const std::string diff = std::string("\x01\x00\x00", 3);
    // In the first row "ABC" plus 1, 0, 0 gives "BBC", then "xy" is copied. In the second, two
    // bytes bring the old position to 2 and z adds 2, so the next byte is "E". With z = -3 the
    // position lies before the old data, and the diff bytes stay as read. A failure can leave
    // bytes behind: a negative y is noticed after the diff was applied, so the "B" is already
    // there, whereas an x that is too large stops before anything is written.
    const row rows[] = {
        {triple(3, 2, 0) + diff + "xy", 5, 0, "BBCxy", "diff then extra"},
        {triple(2, 0, 2) + std::string(2, '\0') + triple(1, 0, 0) + std::string(1, '\0'), 3, 0, "ABE",
         "old position moves by z"},
        {triple(0, 0, -3) + triple(2, 0, 0) + std::string(2, '\0'), 2, 0, std::string("\0\0", 2),
         "bytes before the old start stay as read"},
        {triple(-1, 0, 0), 3, -1, std::string(3, '\0'), "negative x"},
        {triple(1, -1, 0) + "\x01", 3, -1, std::string("B\0\0", 3), "negative y"},
        {triple(4, 0, 0) + "abcd", 3, -1, std::string(3, '\0'), "x past the new size"},
        {triple(0x7FFFFFFFFFFFFFFF, 0, 0), 3, -1, std::string(3, '\0'), "x near the top"},
        {triple(2, 0, 0) + "a", 3, -1, std::string(3, '\0'), "stream ends inside the diff"},
        {triple(1, 0, 0x7FFFFFFFFFFFFFFF) + std::string(1, '\0') + triple(1, 0, 0x7FFFFFFFFFFFFFFF) +
             std::string(1, '\0'),
         3, -1, std::string("A\0\0", 3), "old position overflows"},
        {"", 0, 0, "", "nothing to make"},
    };
    for (const row& r : rows) {
        // Filled with zeros, so bytes that were not written can be told apart in the comparison.
        std::string made(r.new_size, '\0');
        bsdiff_stream stream(r.stream);
        EXPECT_EQ(
            apply_bsdiff_patch(old.data(), 5, made.data(), static_cast<std::int64_t>(made.size()), stream),
            r.result)
            << r.what;
        // Compared after failures too, which pins down how much was written before the stop.
        EXPECT_EQ(made, r.produced) << r.what;
    }
}

TEST(apply_bsdiff_patch, applies_a_patch_made_by_the_reference_tool) {
    test_support::temp_dir dir;
    std::string old_text, new_text;
    for (int i = 0; i < 400; ++i) {
        old_text += "line " + std::to_string(i) + " of the old build\n";
        // Shuffles the lines, since i * 7 % 401 does not repeat for these i, so the patch has to
        // jump about in the old text. Every thirteenth line gets a new ending and so needs bytes
        // of its own.
        new_text += "line " + std::to_string(i * 7 % 401) + (i % 13 ? " of the old build\n" : " is new\n");
    }
    test_support::write_file(dir / "old", old_text);
    test_support::write_file(dir / "new", new_text);
    auto made = test_support::run_command({"bsdiff", dir / "old", dir / "new", dir / "patch"});
    // A missing tool skips the test; any other failure of bsdiff is an error, caught below.
    if (made.exit_code == -1 || made.err.find("No such file") != std::string::npos)
        GTEST_SKIP() << "bsdiff is not installed";
    ASSERT_EQ(made.exit_code, 0) << made.err;
    // The tool stores control, diff and extra data as separate blocks, while bsdiff_stream reads
    // them interleaved, step by step, so the patch is converted first.
    const auto converted = test_support::run_command(
        {access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3",
         std::string(UPDATE_TEST_SUPPORT) + "/bsdiff_to_stream.py", dir / "patch", dir / "stream"});
    ASSERT_EQ(converted.exit_code, 0) << converted.err;
    const std::string stream_bytes = test_support::read_file(dir / "stream");

    // The size of the result is given by the caller; the stream does not contain it.
    std::string result(new_text.size(), '\0');
    bsdiff_stream stream(stream_bytes);
    EXPECT_EQ(apply_bsdiff_patch(old_text.data(), static_cast<std::int64_t>(old_text.size()), result.data(),
                                 static_cast<std::int64_t>(result.size()), stream),
              0);
    EXPECT_EQ(result, new_text);
}

TEST(apply_patch_package, keeps_intact_files_patches_the_rest_and_carries_attributes) {
    pack_builder local, patch, out;
    local.add_file("same", "keep me", 7, 0);
    local.add_file("changed", "abcd", 4, 0);
    local.add_attributes("changed", {{"mode", "644"}, {"x", "1"}});
    // "abcd" + diff (1,1,1,1) gives "bcde"; the missing file comes from extra bytes alone.
    patch.add_file("changed", (triple(4, 0, 0) + std::string(4, '\x01')).data(), 28, 0);
    // 24 control bytes and 3 extra bytes make 27. The string is a temporary, so add_file has to
    // copy it before the call ends.
    patch.add_file("added", (triple(0, 3, 0) + "new").data(), 27, 0);
    patch.add_attributes("changed", {{"mode", "755"}});
    // "changed" is listed with flag 2 although both packages store it with 0; the check below
    // passes only if the output takes its flags from the manifest.
    const std::vector<manifest_file> files = {listed("same", "keep me"), listed("changed", "bcde", 2),
                                              listed("added", "new")};
    ASSERT_TRUE(apply_patch_package(files, local.bytes(), patch.bytes(), out));
    EXPECT_TRUE(verify_package_files(files, out.bytes()));
    std::vector<pack_attribute> attributes;
    pack_collect_attributes(out.bytes(), "changed", attributes);
    ASSERT_EQ(attributes.size(), 2u);
    // "x" is carried over from the installed file, while "mode" comes from the patch, which wins.
    EXPECT_EQ(attributes[0].key + attributes[0].value + attributes[1].key + attributes[1].value, "x1mode755");

    pack_builder failed;
    // "nowhere" is in neither package, so there is nothing to build it from.
    EXPECT_FALSE(apply_patch_package({listed("nowhere", "x")}, local.bytes(), patch.bytes(), failed));
    EXPECT_TRUE(failed.bytes().empty());
    // The patch applies but yields "bcde", which does not have the digest of "zzzz". The output
    // stays empty in both cases, so a failed build cannot be taken for a usable one.
    EXPECT_FALSE(apply_patch_package({listed("changed", "zzzz")}, local.bytes(), patch.bytes(), failed));
    EXPECT_TRUE(failed.bytes().empty());
}

TEST(verify_package_files, demands_length_digest_and_flags) {
    pack_builder b;
    b.add_file("f", "data", 4, 2);
    const manifest_file good = listed("f", "data", 2);
    // Digests are compared as text, so the same digest in upper case does not match.
    manifest_file upper = good;
    for (char& c : upper.sha)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    manifest_file other_flags = good;
    other_flags.flags = 0;
    manifest_file longer = good;
    longer.len = 5;
    EXPECT_TRUE(verify_package_files({good}, b.bytes()));
    // The good file comes first each time, so one bad entry further on is enough to refuse the
    // whole package.
    for (const manifest_file& f : {upper, other_flags, longer, listed("g", "data", 2)})
        EXPECT_FALSE(verify_package_files({good, f}, b.bytes())) << f.name << f.flags << f.len;
}

TEST(write_package_files, writes_below_the_folder_only) {
    test_support::temp_dir dir;
    pack_builder b;
    b.add_file("bin/tool", "tool", 4, 0);
    b.add_file("skip/me", "skip", 4, 2);
    // Not in the first manifest list, and writing follows that list, so its presence in the
    // package does no harm there.
    b.add_file("../escape", "bad", 3, 0);
    const std::vector<manifest_file> files = {listed("bin/tool", "tool"), listed("skip/me", "skip", 2)};
    ASSERT_TRUE(write_package_files(files, b.bytes(), dir / "update"));
    EXPECT_EQ(test_support::read_file(dir / "update/bin/tool"), "tool");
    struct stat info;
    // Flag 2 still creates the folder of the file, just not the file.
    EXPECT_EQ(stat((dir / "update/skip").c_str(), &info), 0);
    EXPECT_NE(stat((dir / "update/skip/me").c_str(), &info), 0);

    // The destination has to be an absolute path.
    EXPECT_FALSE(write_package_files(files, b.bytes(), "relative/folder"));
    // Now the name is listed as well as packed, and the call fails. Joined to the folder it would
    // have landed in other/escape, which has to be absent.
    EXPECT_FALSE(write_package_files({listed("../escape", "bad")}, b.bytes(), dir / "other/update"));
    EXPECT_NE(stat((dir / "other/escape").c_str(), &info), 0);
}

TEST(manifest_name_is_safe, refuses_names_that_leave_their_folder) {
    // Dots are fine as part of a longer name; what counts is a whole segment.
    for (const char* good : {"corvane", "lib/libx.so", "a..b/c", ".hidden"})
        EXPECT_TRUE(manifest_name_is_safe(good)) << good;
    // Refused are empty names, absolute paths, backslashes, and any segment that is empty, "." or
    // "..", wherever it stands.
    for (const char* bad : {"", "/etc/passwd", "../x", "a/../b", "a//b", "a/", "./a", "a\\b", "a/.."})
        EXPECT_FALSE(manifest_name_is_safe(bad)) << bad;
    // The length is explicit because the name contains a zero byte, at which the system's file
    // calls would cut it to "a".
    EXPECT_FALSE(manifest_name_is_safe(substring("a\0b", 3)));
}

} // namespace
