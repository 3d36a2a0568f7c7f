// Pack indexes, pack entries, delta chains and the object cache on packs built byte by byte, so
// that every damaged form can be made: bad headers, loops, bases elsewhere, truncated files.
#include "ostrel/objects/pack.h"

#include "ostrel/io/posix_file_system.h"
#include "ostrel/objects/delta.h"
#include "ostrel/objects/object_cache.h"
#include "ostrel/support/pack_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <unistd.h>
#include <zlib.h>

using namespace ostrel;
using namespace ostrel_test;
using test_support::temp_dir;
using test_support::write_file;

namespace {

std::string size_field(uint64_t size) {
    std::string out;
    do {
        uint8_t byte = size & 0x7F;
        size >>= 7;
        if (size)
            byte |= 0x80;
        out += static_cast<char>(byte);
    } while (size);
    return out;
}

object_id make_id(int n) {
    object_id id;
    id.bytes[0] = static_cast<uint8_t>(n * 37);
    id.bytes[19] = static_cast<uint8_t>(n);
    return id;
}

struct opened {
    pack_index index;
    pack_file file;
};

struct pack_fixture : ::testing::Test {
    temp_dir dir;
    posix_file_system fs;

    opened open(const pack_builder& builder) {
        write_file(dir / "p.idx", builder.index());
        write_file(dir / "p.pack", builder.pack());
        auto index = open_pack_index(fs, dir / "p.idx");
        auto file = open_pack(fs, dir / "p.pack");
        EXPECT_TRUE(index.ok() && file.ok());
        return {index.release_value(), file.release_value()};
    }
    std::string read(const opened& p, const object_id& id, object_cache* cache = nullptr,
                     size_limit limit = size_limit::object) {
        auto found = find_object_with_cache(id, p.index, p.file, 1, limit, cache);
        if (!found.ok())
            return "error: " + found.error().message;
        if (!found.value())
            return "absent";
        return found.value()->content->bytes().to_string();
    }
};

// Copy instruction: offset and size bytes named by the opcode, zero bytes left out.
std::string copy_op(uint32_t offset, uint32_t size) {
    std::string out(1, '\0');
    uint8_t opcode = 0x80;
    for (int i = 0; i < 4; ++i)
        if ((offset >> (8 * i)) & 0xFF) {
            opcode |= 1 << i;
            out += static_cast<char>((offset >> (8 * i)) & 0xFF);
        }
    for (int i = 0; i < 3; ++i)
        if ((size >> (8 * i)) & 0xFF) {
            opcode |= 0x10 << i;
            out += static_cast<char>((size >> (8 * i)) & 0xFF);
        }
    out[0] = static_cast<char>(opcode);
    return out;
}

std::string delta_of(uint64_t base_size, uint64_t result_size, const std::string& instructions) {
    return size_field(base_size) + size_field(result_size) + instructions;
}

} // namespace

TEST(apply_delta, instructions) {
    const std::string base = "0123456789";
    std::string big_base(0x10000 + 5, 'x');
    struct case_t {
        const char* name;
        std::string instructions;
        uint64_t result_size;
        bool ok;
        std::string expected;
        const std::string* base;
    } cases[] = {
        {"copy and insert",
         copy_op(2, 3) +
             "\x02"
             "ab" +
             copy_op(0, 1),
         6, true, "234ab0", &base},
        {"opcode 0 is reserved and refused", std::string("\0\x01z", 3), 1, false, "", &base},
        {"copy with no size bytes is 65536", std::string("\x80", 1), 0x10000, true, std::string(0x10000, 'x'),
         &big_base},
        {"one byte short", copy_op(0, 3), 4, false, "", &base},
        {"one byte over", copy_op(0, 5), 4, false, "", &base},
        {"copy past the base", copy_op(8, 3), 3, false, "", &base},
        {"insert past the instructions",
         "\x05"
         "ab",
         5, false, "", &base},
        {"copy parameters cut off", std::string("\x91\x01", 2), 1, false, "", &base},
    };
    for (const case_t& c : cases) {
        std::string result(c.result_size, '\0');
        const bool ok =
            apply_delta(reinterpret_cast<uint8_t*>(result.data()), c.result_size,
                        reinterpret_cast<const uint8_t*>(c.instructions.data()), c.instructions.size(),
                        reinterpret_cast<const uint8_t*>(c.base->data()), c.base->size());
        EXPECT_EQ(ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(result, c.expected) << c.name;
        }
    }
}

TEST_F(pack_fixture, opening_checks_each_rule_in_order) {
    pack_builder empty;
    const std::string good_index = empty.index();
    ASSERT_EQ(good_index.size(), 1072u);
    std::string wrong_version = good_index;
    wrong_version[7] = 1;
    std::string old_format(1072, '\0'); // version 1 has no magic
    std::string decreasing = good_index;
    decreasing[8 + 4 * 10 + 3] = 5; // fanout[10] = 5, fanout[11] = 0
    std::string too_many = good_index;
    too_many[8 + 4 * 255 + 3] = 1; // one id, but no room for it
    struct case_t {
        const char* name;
        std::string bytes;
        const char* message;
    } index_cases[] = {
        {"empty index", good_index, nullptr},
        {"1071 bytes", good_index.substr(0, 1071), "Pack index file too small"},
        {"version 1", old_format, "Magic number mismatch"},
        {"version 3", wrong_version, "Unknown pack index version"},
        {"fanout decreases", decreasing, "Invalid fanout table"},
        {"count larger than the file", too_many, "Invalid fanout value"},
        {"empty file", "", "Unable to map file"},
    };
    for (const case_t& c : index_cases) {
        write_file(dir / "i.idx", c.bytes);
        auto opened_index = open_pack_index(fs, dir / "i.idx");
        EXPECT_EQ(opened_index.ok() ? "" : opened_index.error().message, c.message ? c.message : "")
            << c.name;
        if (opened_index.ok()) {
            EXPECT_EQ(find_pack_offset(make_id(1), opened_index.value()), 0u);
        }
    }
    const std::string good_pack = empty.pack() + std::string(12, '\0');
    std::string pack_v3 = good_pack;
    pack_v3[7] = 3;
    std::string not_pack = good_pack;
    not_pack[0] = 'Q';
    const case_t pack_cases[] = {
        {"good", good_pack, nullptr},
        {"31 bytes", good_pack.substr(0, 31), "Pack file too small"},
        {"magic", not_pack, "Magic number mismatch"},
        {"version 3", pack_v3, "Unknown pack version"},
    };
    for (const case_t& c : pack_cases) {
        write_file(dir / "p.pack", c.bytes);
        auto opened_pack = open_pack(fs, dir / "p.pack");
        EXPECT_EQ(opened_pack.ok() ? "" : opened_pack.error().message, c.message ? c.message : "") << c.name;
    }
    EXPECT_EQ(open_pack(fs, dir / "missing.pack").error().message, "Unable to map file");
}

TEST_F(pack_fixture, offset_and_reference_delta_chains) {
    pack_builder builder;
    const std::string base = "the base text, long enough to copy from";
    const uint64_t base_offset = builder.add_object(make_id(1), 3, base);
    const std::string one = "the base text, then more";
    const uint64_t one_offset = builder.add_offset_delta(
        make_id(2), base_offset, delta_of(base.size(), one.size(), copy_op(0, 15) + "\x09then more"));
    const std::string two = "then more and more";
    builder.add_reference_delta(make_id(3), make_id(2),
                                delta_of(one.size(), two.size(), copy_op(15, 9) + "\x09 and more"));
    builder.add_object(make_id(4), 1, "");
    builder.large_offset_from = static_cast<uint32_t>(one_offset); // ids 2 and 3 through the 64-bit table
    const opened p = open(builder);
    EXPECT_EQ(read(p, make_id(1)), base);
    EXPECT_EQ(read(p, make_id(2)), one);
    EXPECT_EQ(read(p, make_id(3)), two);
    EXPECT_EQ(read(p, make_id(4)), "");
    EXPECT_EQ(read(p, make_id(9)), "absent");
    auto found = find_object_with_cache(make_id(3), p.index, p.file, 1, size_limit::object, nullptr);
    EXPECT_EQ(found.value()->type, object_type::blob); // the chain's type
    EXPECT_EQ(find_pack_offset(make_id(2), p.index), one_offset);
}

TEST_F(pack_fixture, damaged_entries_are_errors) {
    pack_builder builder;
    const uint64_t base_offset = builder.add_object(make_id(1), 3, "base");
    // Type 5 does not exist.
    builder.add_raw(make_id(2), entry_header(5, 4) + deflated("abcd"));
    // A header whose size never ends.
    builder.add_raw(make_id(3), std::string(12, '\xff'));
    // Zero distance: the entry would be its own base.
    builder.add_raw(make_id(4), entry_header(6, 3) + offset_encoding(0) + deflated("abc"));
    // Two reference deltas that are each other's base.
    builder.add_reference_delta(make_id(5), make_id(6), delta_of(1, 1, "\x01x"));
    builder.add_reference_delta(make_id(6), make_id(5), delta_of(1, 1, "\x01x"));
    // A base that lives in some other pack.
    builder.add_reference_delta(make_id(7), make_id(40), delta_of(1, 1, "\x01x"));
    // Stored size that the stream does not fill.
    builder.add_raw(make_id(8), entry_header(3, 10) + deflated("short"));
    // Delta data that inflates to another size, and instructions one byte short.
    builder.add_raw(make_id(9), entry_header(6, 10) + offset_encoding(builder.bytes.size() - base_offset) +
                                    deflated(delta_of(4, 2, "\x01x")));
    builder.add_offset_delta(make_id(10), base_offset, delta_of(4, 3, copy_op(0, 2)));
    // A distance reaching before the start of the pack.
    builder.add_raw(make_id(11), entry_header(6, 3) + offset_encoding(1 << 20) + deflated("abc"));
    builder.add_object(make_id(12), 3, std::string(5000, 'b'));
    const opened p = open(builder);
    const struct {
        int id;
        const char* message;
    } cases[] = {
        {2, "Invalid pack data"},   {3, "Invalid pack data"},   {4, "Invalid pack data"},
        {5, "Invalid pack data"},   {7, "Invalid pack data"},   {8, "Deflate failed"},
        {9, "Deflate failed data"}, {10, "Invalid delta data"}, {11, "Invalid pack data"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(p, make_id(c.id)), std::string("error: ") + c.message) << c.id;
    // Limits apply to the stored entry; the pack stays usable afterwards.
    EXPECT_EQ(read(p, make_id(12), nullptr, size_limit::automatic_diff), std::string(5000, 'b'));
    EXPECT_EQ(read(p, make_id(1)), "base");
}

TEST_F(pack_fixture, cache_stops_chains_at_the_nearest_made_object) {
    pack_builder builder;
    const uint64_t base_offset = builder.add_object(make_id(1), 2, "abcdefgh");
    const uint64_t mid = builder.add_offset_delta(make_id(2), base_offset, delta_of(8, 4, copy_op(0, 4)));
    builder.add_offset_delta(make_id(3), mid, delta_of(4, 2, copy_op(2, 2)));
    const opened p = open(builder);
    object_cache cache;
    EXPECT_EQ(read(p, make_id(3), &cache), "cd");
    object_type type;
    SP<const buffer> cached;
    ASSERT_TRUE(cache.find({1, base_offset}, type, cached));
    EXPECT_EQ(type, object_type::tree);
    ASSERT_TRUE(cache.find({1, mid}, type, cached));
    EXPECT_EQ(cached->bytes().to_string(), "abcd");
    EXPECT_FALSE(cache.find({2, mid}, type, cached)); // another pack's serial number

    // A second read finds the result itself in the cache and makes nothing new.
    auto again = find_object_with_cache(make_id(3), p.index, p.file, 1, size_limit::object, &cache);
    ASSERT_TRUE(again.ok() && again.value());
    auto second = find_object_with_cache(make_id(3), p.index, p.file, 1, size_limit::object, &cache);
    EXPECT_EQ(again.value()->content.get(), second.value()->content.get()); // no new inflation
}

TEST(object_cache, two_generations_of_32_mib_or_the_size_given) {
    const uint64_t block = 1 << 20;
    struct size_case {
        uint64_t generation_blocks; // a generation retires once it holds more than this
        bool given;
    };
    for (const size_case c : {size_case{32, false}, size_case{4, true}}) {
        SCOPED_TRACE(c.generation_blocks);
        object_cache default_cache;
        object_cache given_cache(c.generation_blocks * block);
        object_cache& cache = c.given ? given_cache : default_cache;
        const uint64_t n = c.generation_blocks + 1;
        SP<buffer> payload = buffer::create(block);
        for (uint64_t i = 1; i <= n; ++i)
            cache.insert({7, i * 16}, object_type::blob, payload);
        object_type type;
        SP<const buffer> found;
        EXPECT_TRUE(cache.find({7, 16}, type, found)); // in the previous generation now
        EXPECT_EQ(cache.previous_bytes(), n * block);
        for (uint64_t i = n + 1; i <= 2 * n; ++i)
            cache.insert({7, i * 16}, object_type::blob, payload);
        EXPECT_FALSE(cache.find({7, 16}, type, found)); // two generations later: gone
        for (uint64_t i = n + 1; i <= 2 * n; ++i)
            EXPECT_TRUE(cache.find({7, i * 16}, type, found)) << i;
        // Replacing an entry keeps one slot and takes the new buffer.
        SP<buffer> other = buffer::create(3);
        cache.insert({7, 2 * n * 16}, object_type::tag, other);
        ASSERT_TRUE(cache.find({7, 2 * n * 16}, type, found));
        EXPECT_EQ(type, object_type::tag);
        EXPECT_EQ(found.get(), other.get());
    }
    // A raised limit keeps more in one generation; a lower one leaves it as it was.
    object_cache raised(2 * block);
    raised.raise_generation_limit(4 * block);
    raised.raise_generation_limit(block);
    SP<buffer> payload = buffer::create(block);
    for (uint64_t i = 1; i <= 4; ++i)
        raised.insert({7, i * 16}, object_type::blob, payload);
    EXPECT_EQ(raised.current_bytes(), 4 * block);
    raised.insert({7, 5 * 16}, object_type::blob, payload);
    EXPECT_EQ(raised.previous_bytes(), 5 * block);
}

// A pack that shrinks while mapped (another process rewrote it in place) fails the read with
// "Read Failed" instead of a bus error.
TEST_F(pack_fixture, truncated_mapping_is_a_read_error) {
    std::mt19937 random(1234);
    std::string noise(3 << 20, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    pack_builder builder;
    builder.add_object(make_id(1), 3, "small");
    builder.add_object(make_id(2), 3, noise); // makes the pack large enough to be mapped
    builder.add_object(make_id(3), 3, "after the noise");
    const opened p = open(builder);
    EXPECT_EQ(read(p, make_id(3)), "after the noise");
    ASSERT_EQ(truncate((dir / "p.pack").c_str(), 4096), 0);
    EXPECT_EQ(read(p, make_id(3)), "error: Read Failed");
    EXPECT_EQ(read(p, make_id(2)), "error: Read Failed");
    EXPECT_EQ(read(p, make_id(1)), "small"); // the first page is still there
}

// "error: <message> [<kind>]", or the content.
std::string read_with_kind(const opened& p, const object_id& id, size_limit limit = size_limit::object,
                           object_cache* cache = nullptr) {
    auto found = find_object_with_cache(id, p.index, p.file, 1, limit, cache);
    if (!found.ok()) {
        static const char* const kinds[] = {"unspecified", "not_found", "size_limit", "malformed",
                                            "truncated",   "io",        "unsupported"};
        return "error: " + found.error().message + " [" + kinds[static_cast<int>(found.error().kind)] + "]";
    }
    return found.value() ? found.value()->content->bytes().to_string() : "absent";
}

// Offsets come from the index file and may be anything: none of them reaches outside the pack,
// however close to 2^64 (an addition that wraps would read before the mapping).
TEST_F(pack_fixture, index_offsets_beyond_the_pack_are_cut_packs) {
    pack_builder builder;
    builder.add_object(make_id(1), 3, "kept");
    const uint64_t size = builder.pack().size();
    const struct {
        uint64_t offset;
        const char* expected;
    } cases[] = {
        {UINT64_MAX - 19, "error: Invalid pack data [truncated]"}, // + 20 wraps to 0
        {UINT64_MAX, "error: Invalid pack data [truncated]"},
        {size, "error: Invalid pack data [truncated]"},
        {size - 20, "error: Invalid pack data [truncated]"}, // inside the trailing checksum
        {5, "error: Invalid pack data [malformed]"},         // inside the header
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        builder.offsets[make_id(10 + int(i))] = cases[i].offset;
    builder.large_offset_from = 1u << 31; // only the crafted offsets go to the 64-bit table
    builder.offsets[make_id(9)] = 0x80000000ull;
    const opened p = open(builder);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(read_with_kind(p, make_id(10 + int(i))), cases[i].expected) << cases[i].offset;
    EXPECT_EQ(read_with_kind(p, make_id(1)), "kept");
}

// What a delta declares is checked before it is believed: its base size against the base, its
// result size against the limit (before any room is taken), and its opcodes.
TEST_F(pack_fixture, deltas_that_cannot_be_right_are_refused) {
    pack_builder builder;
    const std::string base = "0123456789";
    const uint64_t base_offset = builder.add_object(make_id(1), 3, base);
    const struct {
        const char* name;
        std::string delta;
        size_limit limit;
        const char* expected;
    } cases[] = {
        {"sound", delta_of(10, 4, copy_op(2, 3) + "\x01z"), size_limit::object, "234z"},
        {"base size larger than the base", delta_of(11, 4, copy_op(2, 3) + "\x01z"), size_limit::object,
         "error: Invalid delta data [malformed]"},
        {"base size smaller than the base", delta_of(9, 4, copy_op(2, 3) + "\x01z"), size_limit::object,
         "error: Invalid delta data [malformed]"},
        {"opcode 0", delta_of(10, 4, copy_op(2, 3) + std::string("\0\x01z", 3)), size_limit::object,
         "error: Invalid delta data [malformed]"},
        // Declared results that would need gigabytes: refused by the limit, never allocated.
        {"2 GiB through the 1 GiB limit", delta_of(10, 2ull << 30, copy_op(0, 10)), size_limit::object,
         "error: Object size limit exceeded [size_limit]"},
        {"1 TiB through the 32 GiB limit", delta_of(10, 1ull << 40, copy_op(0, 10)), size_limit::large_object,
         "error: Object size limit exceeded [size_limit]"},
        {"20 MiB as an automatic diff", delta_of(10, 20ull << 20, copy_op(0, 10)), size_limit::automatic_diff,
         "error: Automatic diff size limit exceeded [size_limit]"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        builder.add_offset_delta(make_id(10 + int(i)), base_offset, cases[i].delta);
    const opened p = open(builder);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(read_with_kind(p, make_id(10 + int(i)), cases[i].limit), cases[i].expected)
            << cases[i].name;

    // An object made under a large limit and kept by the cache is refused under a smaller one.
    pack_builder large;
    const std::string big(17 << 20, 'b');
    large.add_object(make_id(1), 3, big);
    const opened q = open(large);
    object_cache cache;
    EXPECT_EQ(read_with_kind(q, make_id(1), size_limit::diff, &cache).size(), big.size());
    EXPECT_EQ(read_with_kind(q, make_id(1), size_limit::automatic_diff, &cache),
              "error: Automatic diff size limit exceeded [size_limit]");
}

// A zlib stream of one stored block: no deflate state to set up, so that thousands of entries
// cost next to nothing to write.
std::string stored_zlib(const std::string& raw) {
    std::string out("\x78\x01\x01", 3);
    const uint16_t length = static_cast<uint16_t>(raw.size());
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(~length & 0xFF);
    out += static_cast<char>((~length >> 8) & 0xFF);
    out += raw;
    put_be32(out,
             static_cast<uint32_t>(adler32(1, reinterpret_cast<const Bytef*>(raw.data()), uInt(raw.size()))));
    return out;
}

uint64_t add_stored_offset_delta(pack_builder& builder, const object_id& id, uint64_t base_offset,
                                 const std::string& delta) {
    const uint64_t offset = builder.bytes.size();
    return builder.add_raw(id, entry_header(6, delta.size()) + offset_encoding(offset - base_offset) +
                                   stored_zlib(delta));
}

// Git reads chains of any depth its repack was told to write (loops stay refused, see
// damaged_entries_are_errors).
TEST_F(pack_fixture, a_chain_of_ten_thousand_and_one_deltas_reads) {
    pack_builder builder;
    std::string text = "start";
    object_id base_id = make_id(1);
    base_id.bytes[17] = 0xEE; // apart from every id of the chain
    uint64_t previous = builder.add_object(base_id, 3, text);
    constexpr int chain = 10001;
    for (int i = 1; i <= chain; ++i) {
        object_id id = make_id(i);
        id.bytes[18] = static_cast<uint8_t>(i >> 8); // ids stay distinct past 255
        const std::string next =
            text.substr(text.size() > 40 ? text.size() - 40 : 0) + std::to_string(i % 10);
        // Copy the tail of the previous text, then insert one digit.
        const uint64_t from = text.size() - (next.size() - 1);
        previous = add_stored_offset_delta(
            builder, id, previous,
            delta_of(text.size(), next.size(),
                     copy_op(uint32_t(from), uint32_t(next.size() - 1)) + "\x01" + next.back()));
        text = next;
    }
    object_id last = make_id(chain);
    last.bytes[18] = static_cast<uint8_t>(chain >> 8);
    const opened p = open(builder);
    EXPECT_EQ(read_with_kind(p, last), text);
}
