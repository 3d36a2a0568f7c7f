// The index reader on hand-made index files: header checks, the three name encodings, damaged
// and truncated entries, conflicts, and the indexes it refuses to misread.
#include "ostrel/index/index.h"

#include "core/text/inline_buffer.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/support/forwarding_file_system.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

using namespace ostrel;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// Builds git index files byte by byte, loads them through open_index and load_index_entries, and
// checks the names, conflicts and errors that come back. Most tests join header, entry_bytes and
// checksum into one string and give it to load, which writes it to a temporary folder and collects
// the outcome in a loaded. The header's count and an entry's length field are set apart from the
// real bytes, so a test can make them disagree on purpose. Numbers are big-endian, as git stores
// them. The last test swaps in a file system that shortens the file after it was opened.
void put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xff));
}
void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v & 0xff));
}

// The result is exactly 12 bytes, the smallest file that passes the size check. The count is
// written as given and not compared with the entries a test appends, which lets a test declare
// five entries and supply one.
std::string header(uint32_t version, uint32_t count, const char* signature = "DIRC") {
    std::string out(signature, 4);
    put32(out, version);
    put32(out, count);
    return out;
}

// Tests fill this with designated initializers, which must follow the order of the fields, so a
// new field in the middle can break existing calls. The defaults describe an ordinary stage 0 file
// for versions 2 and 3.
struct entry_spec {
    std::string name;
    uint32_t stage = 0;
    uint8_t id_byte = 1;
    uint32_t mode = 0100644;
    uint16_t extended = 0; // written when non-zero
    int strip = -1;        // version 4: the prefix-strip count; -1 means no version 4 encoding
    std::string rest = {}; // version 4: the bytes after the count
    // UINT32_MAX means "take the length from name, capped at 0xFFF". Other values go into the
    // flags unchecked and must fit in 12 bits, or they would spill into the stage bits.
    uint32_t flag_length = UINT32_MAX;
};

// One entry's bytes; version 4 when spec.strip >= 0.
std::string entry_bytes(const entry_spec& spec) {
    std::string out;
    // The numbers 1 to 9 are all different, so a reader that mixes up two fields is noticed. In
    // git's layout the third word is the seconds of mtime and the 8 after the mode is the gid,
    // which is what the version 3 checks below expect.
    for (uint32_t word : {1u, 2u, 3u, 4u, 5u, 6u})
        put32(out, word);
    put32(out, spec.mode);
    put32(out, 7);
    put32(out, 8);
    put32(out, 9);
    out.append(20, static_cast<char>(spec.id_byte));
    uint32_t length = spec.flag_length != UINT32_MAX
                          ? spec.flag_length
                          : static_cast<uint32_t>(std::min<size_t>(spec.name.size(), 0xFFF));
    // The stage sits in bits 12 and 13 above the 12-bit length: stage 2 with the name "both" gives
    // 0x2004. The extended bit is added afterwards and announces the second flag word.
    uint16_t flags = static_cast<uint16_t>((spec.stage << 12) | length);
    if (spec.extended)
        flags |= index_flag_extended;
    put16(out, flags);
    if (spec.extended)
        put16(out, spec.extended);
    if (spec.strip >= 0) {
        // The count is written as one byte, so only values up to 127 are valid here; a larger one
        // would set the continuation bit. Version 4 entries carry no padding. The bytes come from
        // rest alone, and name only supplies the length, so it has to be the full decoded name.
        out.push_back(static_cast<char>(spec.strip));
        out += spec.rest;
        out.push_back('\0');
        return out;
    }
    const size_t start = out.size();
    out += spec.name;
    // Rounds the entry up to a multiple of 8 with at least one NUL behind the name. The fixed part
    // takes 62 bytes, so a 10-letter name gives 80 and eight NULs, while a 9-letter name gives 79,
    // rounded down to 72, and a single NUL.
    const size_t total = (start + spec.name.size() + 8) & ~size_t(7);
    out.append(total - out.size(), '\0');
    return out;
}

std::string checksum() {
    return std::string(20, '\x5a');
}

// An empty error means that both steps succeeded. Names and unmerged are also filled from whatever
// a failed load left behind, so the tests can check that nothing was.
struct loaded {
    std::string error;
    error_kind kind = error_kind::unspecified;
    std::vector<std::string> names;
    std::vector<unmerged_file> unmerged;
    index_table table;
};

// The hand-made files end in a stand-in checksum, so only the entries are checked here.
void load(const std::string& bytes, loaded& out) {
    temp_dir dir;
    write_file(dir / "index", bytes);
    posix_file_system fs;
    auto file = open_index(fs, dir.path(), false);
    if (!file.ok()) {
        out.error = file.error().message;
        out.kind = file.error().kind;
        return;
    }
    auto done = load_index_entries(file.value(), &out.unmerged, out.table);
    if (!done.ok()) {
        out.error = done.error().message;
        out.kind = done.error().kind;
    }
    // Free slots of the hash table are null. Slot order says nothing about file order, so the
    // names are sorted before they are compared; a name present in several stages appears once per
    // stage.
    for (const index_entry* e : out.table.by_name.slots)
        if (e)
            out.names.push_back(e->name_view().to_string());
    std::sort(out.names.begin(), out.names.end());
}

} // namespace

TEST(index_reader, checks_the_header) {
    struct header_case {
        std::string bytes;
        const char* error;
    };
    // The first case is one byte short of a header, and versions 1 and 5 lie just outside the
    // accepted range of 2 to 4. A bare 12-byte header without a checksum still loads as an empty
    // index, since load does not ask for the checksum to be verified.
    const header_case cases[] = {
        {header(2, 0).substr(0, 11), "Index too small"},
        {header(2, 0, "DIRD"), "Invalid index header"},
        {header(1, 0), "Unsupported index version"},
        {header(5, 0), "Unsupported index version"},
        {header(2, 0), ""},
        {header(4, 0) + checksum(), ""},
    };
    for (const header_case& c : cases) {
        loaded result;
        load(c.bytes, result);
        EXPECT_EQ(result.error, c.error);
        EXPECT_TRUE(result.names.empty());
    }
    // A folder without an index is an error for open_index, not an empty table. The reported
    // function name is part of what is checked.
    temp_dir empty;
    posix_file_system fs;
    auto missing = open_index(fs, empty.path());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "Unable to map index");
    EXPECT_STREQ(missing.error().location.function, "open_index");
}

TEST(index_reader, decodes_names_of_each_version) {
    inline_buffer previous;
    substring name;
    // Calls the decoder directly to check the returned position, which has to be the start of the
    // next entry. A name of ten letters needs the longest padding, eight NULs, and one of nine the
    // shortest.
    const std::string ten = entry_bytes({.name = "abcdefghij"});
    EXPECT_EQ(ten.size(), 80u);
    EXPECT_EQ(next_index_entry(reinterpret_cast<const uint8_t*>(ten.data()), ten.size(), 2, previous, name),
              reinterpret_cast<const uint8_t*>(ten.data()) + 80);
    EXPECT_EQ(name.to_string(), "abcdefghij");
    EXPECT_EQ(entry_bytes({.name = "abcdefghi"}).size(), 72u);

    // The second flag word moves the name from offset 62 to 64. With one letter the sum is 64 + 1
    // + 8 = 73, rounded down to 72.
    const std::string extended = entry_bytes({.name = "x", .extended = index_extended_intent_to_add});
    EXPECT_EQ(next_index_entry(reinterpret_cast<const uint8_t*>(extended.data()), extended.size(), 3,
                               previous, name),
              reinterpret_cast<const uint8_t*>(extended.data()) + 72);
    EXPECT_EQ(name.to_string(), "x");

    // Only "a" has the second flag word. If the reader expected it in every version 3 entry, the
    // name of "b" would start two bytes late.
    loaded v3;
    load(header(3, 2) + entry_bytes({.name = "a", .extended = index_extended_skip_worktree}) +
             entry_bytes({.name = "b"}) + checksum(),
         v3);
    ASSERT_EQ(v3.names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(v3.table.find("a")->extended_flags, index_extended_skip_worktree);
    EXPECT_EQ(v3.table.find("b")->extended_flags, 0);
    EXPECT_EQ(v3.table.find("a")->mode, 0100644u);
    EXPECT_EQ(v3.table.find("a")->mtime_sec, 3u);
    EXPECT_EQ(v3.table.find("a")->gid, 8u);

    // Each name is built from the one before: "dir/abc" loses 3 bytes and gains "xyz", then
    // "dir/xyz" loses none and gains "/q". The last entry's length field is 0xFFF although the
    // name has 9 bytes, so its end must be found by the NUL.
    loaded v4;
    load(header(4, 3) + entry_bytes({.name = "dir/abc", .strip = 0, .rest = "dir/abc"}) +
             entry_bytes({.name = "dir/xyz", .strip = 3, .rest = "xyz"}) +
             entry_bytes({.name = "dir/xyz/q", .strip = 0, .rest = "/q", .flag_length = 0xFFF}) + checksum(),
         v4);
    EXPECT_EQ(v4.error, "");
    EXPECT_EQ(v4.names, (std::vector<std::string>{"dir/abc", "dir/xyz", "dir/xyz/q"}));

    // 5000 does not fit in 12 bits, so the field holds 0xFFF and the reader has to search for the
    // NUL. The short entry behind it shows that the search stopped at the right place and the
    // padding was skipped.
    const std::string long_name(5000, 'n');
    loaded long_v2;
    load(header(2, 2) + entry_bytes({.name = long_name}) + entry_bytes({.name = "z"}) + checksum(), long_v2);
    EXPECT_EQ(long_v2.names, (std::vector<std::string>{long_name, "z"}));
}

// An entry that cannot be read fails the whole index: a table of the entries before it would
// show every later file as untracked and deleted.
TEST(index_reader, refuses_an_index_with_a_damaged_or_missing_entry) {
    struct damage_case {
        const char* what;
        std::string bytes;
        error_kind kind;
        const char* error;
    };
    const std::string first = entry_bytes({.name = "dir/abc", .strip = 0, .rest = "dir/abc"});
    const std::string good = entry_bytes({.name = "good"});
    // Malformed stands for bytes that contradict each other, truncated for bytes that run out. For
    // example, "dir/abc" has 7 bytes, so a strip of 8 is malformed, and "dir/q" has 5 where the
    // field claims 9. In the fourth case 50 bytes cannot hold the 62 fixed ones. The messages
    // count entries from 1.
    const damage_case cases[] = {
        {"strip longer than the previous name",
         header(4, 2) + first + entry_bytes({.name = "x", .strip = 8, .rest = "x"}), error_kind::malformed,
         "Index entry malformed: 2 entries declared, entry 2 unreadable"},
        {"length that disagrees with the bytes",
         header(4, 2) + first + entry_bytes({.name = "dir/q", .strip = 3, .rest = "q", .flag_length = 9}),
         error_kind::malformed, "Index entry malformed: 2 entries declared, entry 2 unreadable"},
        {"count larger than the entries", header(2, 5) + good + checksum(), error_kind::truncated,
         "Index file cut short: 5 entries declared, entry 2 unreadable"},
        {"entry cut short", header(2, 2) + good + good.substr(0, 50), error_kind::truncated,
         "Index file cut short: 2 entries declared, entry 2 unreadable"},
        {"name running past the end", header(2, 2) + good + entry_bytes({.name = "long-name"}).substr(0, 66),
         error_kind::truncated, "Index file cut short: 2 entries declared, entry 2 unreadable"},
        {"long name without a NUL",
         header(2, 1) + entry_bytes({.name = std::string(4100, 'n')}).substr(0, 4000), error_kind::truncated,
         "Index file cut short: 1 entries declared, entry 1 unreadable"},
        {"version 4 rest without a NUL", header(4, 1) + first.substr(0, first.size() - 1),
         error_kind::truncated, "Index file cut short: 1 entries declared, entry 1 unreadable"},
        {"version 4 count of nine continued bytes",
         header(4, 1) + entry_bytes({.name = "x", .strip = 0, .rest = ""}).substr(0, 62) +
             std::string(9, '\x80') + "x",
         error_kind::malformed, "Index entry malformed: 1 entries declared, entry 1 unreadable"},
    };
    // The empty lists matter in the cases where the first entry is good: it must not remain in the
    // table once the second one fails.
    for (const damage_case& c : cases) {
        loaded result;
        load(c.bytes, result);
        EXPECT_EQ(result.error, c.error) << c.what;
        EXPECT_EQ(result.kind, c.kind) << c.what;
        EXPECT_TRUE(result.names.empty()) << c.what;
        EXPECT_TRUE(result.unmerged.empty()) << c.what;
    }
}

TEST(index_reader, sizes_tables_by_what_the_file_can_hold) {
    loaded result;
    // Reserving room for the declared four billion entries would exhaust memory before the first
    // one is read. The load has to end with truncated instead.
    load(header(2, 0xFFFFFFFF) + entry_bytes({.name = "only"}) + checksum(), result);
    EXPECT_TRUE(result.names.empty());
    EXPECT_TRUE(result.kind == error_kind::truncated) << result.error;

    std::string many = header(2, 1000);
    for (int i = 0; i < 1000; ++i)
        many += entry_bytes({.name = "file" + std::to_string(i)});
    loaded big;
    load(many + checksum(), big);
    EXPECT_EQ(big.names.size(), 1000u);
    // A capacity of 2048 for 1000 entries is the expected size when the table is reserved up
    // front.
    EXPECT_EQ(big.table.by_name.capacity(), 2048u) << "sized once from the count";
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(big.table.find("file" + std::to_string(i))) << i;
}

TEST(index_reader, collects_conflicts_by_path) {
    loaded result;
    // Stages 1, 2 and 3 are base, ours and theirs. Entries of one path follow each other, as git
    // sorts them, and "a" in stage 0 must not be reported as a conflict.
    load(header(2, 8) + entry_bytes({.name = "a", .stage = 0}) +
             entry_bytes({.name = "both", .stage = 1, .id_byte = 1}) +
             entry_bytes({.name = "both", .stage = 2, .id_byte = 2}) +
             entry_bytes({.name = "both", .stage = 3, .id_byte = 3}) +
             entry_bytes({.name = "new", .stage = 2}) + entry_bytes({.name = "new", .stage = 3}) +
             entry_bytes({.name = "theirs-gone", .stage = 1}) +
             entry_bytes({.name = "theirs-gone", .stage = 2}) + checksum(),
         result);
    ASSERT_EQ(result.unmerged.size(), 3u);
    EXPECT_EQ(result.unmerged[0].path, "both");
    EXPECT_EQ(result.unmerged[0].base.id.bytes[0], 1);
    EXPECT_EQ(result.unmerged[0].ours.id.bytes[0], 2);
    EXPECT_EQ(result.unmerged[0].theirs.id.bytes[0], 3);
    EXPECT_EQ(result.unmerged[0].theirs.mode, 0100644u);
    EXPECT_EQ(unmerged_status(result.unmerged[0]), "U U");
    EXPECT_EQ(unmerged_status(result.unmerged[1]), "A A");
    EXPECT_EQ(unmerged_status(result.unmerged[2]), "U D");
    EXPECT_EQ(result.names.size(), 8u) << "every stage is in the table";

    struct status_case {
        bool base, ours, theirs;
        const char* code;
    };
    // Together with the three conflicts above, these cover all seven combinations in which at
    // least one side exists. A side counts as present when its id is not zero, so the bools are
    // stored straight into the first id byte.
    for (const status_case& c :
         {status_case{true, false, true, "D U"}, status_case{true, false, false, "D D"},
          status_case{false, true, false, "A U"}, status_case{false, false, true, "U A"}}) {
        unmerged_file file;
        file.base.id.bytes[0] = c.base;
        file.ours.id.bytes[0] = c.ours;
        file.theirs.id.bytes[0] = c.theirs;
        EXPECT_EQ(unmerged_status(file), c.code);
    }
}

TEST(index_reader, folded_table_finds_names_regardless_of_case) {
    loaded result;
    load(header(2, 2) + entry_bytes({.name = "A"}) + entry_bytes({.name = "a"}) + checksum(), result);
    EXPECT_EQ(result.table.find("A")->name_view().to_string(), "A");
    EXPECT_EQ(result.table.find("a")->name_view().to_string(), "a");
    EXPECT_FALSE(result.table.find("b"));
    // Both "A" and "a" are in the folded table and either may be found, so only equality without
    // case is checked.
    ASSERT_TRUE(result.table.find_folded("A"));
    EXPECT_TRUE(result.table.find_folded("A")->name_view().equals_nocase("a"));
    EXPECT_EQ(result.table.by_folded_name.count, 2u);

    // Not asked for, the folded table stays empty and the exact one is the same.
    temp_dir dir;
    write_file(dir / "index",
               header(2, 2) + entry_bytes({.name = "A"}) + entry_bytes({.name = "a"}) + checksum());
    posix_file_system fs;
    auto file = open_index(fs, dir.path(), false);
    ASSERT_TRUE(file.ok());
    index_table exact_only;
    ASSERT_TRUE(load_index_entries(file.value(), nullptr, exact_only, false).ok());
    EXPECT_FALSE(exact_only.folded_names);
    EXPECT_FALSE(exact_only.find_folded("A"));
    EXPECT_EQ(exact_only.find("a")->name_view().to_string(), "a");
    EXPECT_EQ(exact_only.by_name.count, 2u);
}

TEST(index_reader, refuses_split_and_sparse_indexes) {
    struct extension_case {
        const char* signature;
        const char* error;
    };
    for (const extension_case& c :
         {extension_case{"TREE", ""}, extension_case{"link", "Split index is not supported"},
          extension_case{"sdir", "Sparse index is not supported"}}) {
        std::string bytes = header(2, 1) + entry_bytes({.name = "a"});
        // An extension to be skipped comes first, so the reader must step over it by its size, 3
        // bytes, to reach the one under test. A reader that looked only at the first signature
        // would accept the split index.
        bytes += "REUC";
        put32(bytes, 3);
        bytes += "xyz";
        bytes += c.signature;
        put32(bytes, 4);
        bytes += "data";
        bytes += checksum();
        loaded result;
        load(bytes, result);
        EXPECT_EQ(result.error, c.error) << c.signature;
        // Names must be empty exactly when an error is expected: a refused index yields no
        // entries, while the one with TREE still yields "a".
        EXPECT_EQ(result.names.empty(), *c.error != '\0') << c.signature;
    }
}

namespace {

// Hands out the index as the real file system does (mapped, when large) and then cuts the file
// in place, as another program might while the reader works.
class cutting_file_system final : public ostrel_test::forwarding_file_system {
public:
    result<mem_region_ptr> read_file(substring path, bool follow_symlinks, read_mode mode,
                                     size_limit limit) override {
        auto read = real.read_file(path, follow_symlinks, mode, limit);
        // The cut comes after the read, so the caller holds a region of the full size whose later
        // pages no longer have a file behind them. Cutting first would only produce a short file
        // and the truncated error.
        EXPECT_EQ(truncate(path.to_string().c_str(), 100), 0);
        return read;
    }
};

} // namespace

// The index is large enough to be mapped; cut while it is read, it gives an error instead of a
// bus error that would end the program.
TEST(index_reader, survives_the_index_being_cut_while_it_is_read) {
    temp_dir dir;
    const uint32_t count = 30000; // 80 bytes each: 2.4 MB, past the mapping threshold
    std::string bytes = header(2, count);
    for (uint32_t i = 0; i < count; ++i)
        bytes += entry_bytes({.name = "file" + std::to_string(1000000 + i)});
    write_file(dir / "index", bytes + checksum());
    cutting_file_system fs;
    // The header is still there: the cut shows when the checksum is computed ...
    auto summed = open_index(fs, dir.path(), true);
    ASSERT_FALSE(summed.ok());
    EXPECT_EQ(summed.error().message, "Read Failed");
    EXPECT_EQ(summed.error().kind, error_kind::io);

    // ... or when the entries are read.
    write_file(dir / "index", bytes + checksum());
    // The file had to be written again because the first open cut it to 100 bytes. This open
    // succeeds without the checksum, as the 12-byte header lies within what is left.
    auto file = open_index(fs, dir.path(), false);
    ASSERT_TRUE(file.ok());
    index_table table;
    auto loaded = load_index_entries(file.value(), nullptr, table);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().message, "Read Failed");
    EXPECT_EQ(loaded.error().kind, error_kind::io);
    // Entries read before the fault must not stay in the table.
    EXPECT_EQ(table.by_name.count, 0u);
}
