/*
 * Exercises a zip-backed catalogue of package members through real archives written to a temporary
 * directory. The fixture writes the archive and builds a catalogue either by scanning it or from
 * the bytes of a previously written index; the tests then look up, list, filter and read entries.
 * A process-wide hook counts how often each path is opened, which is how the tests tell lazy
 * opening from eager opening. The randomised tests damage index or archive bytes from fixed seeds
 * and require each read to succeed or leave its buffer empty. The counter has to be cleared and
 * the hook installed before a catalogue is built.
 */
#include "ui/resources/volumes/zip_catalogue.h"

#include "core/codec/byte_stream.h"
#include "core/text/inline_buffer.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/resources/support/zip_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace resources_test {
namespace {

using test_support::temp_dir;

// Guards the counter while reader threads run the hook. The tests read and clear the map without
// it, which holds only because they do so before threads start or after they are joined.
std::mutex opens_mutex;
std::map<std::string, int> opens_by_path;

// A plain function is passed as the hook, so the count has to live at namespace scope rather than
// in the fixture.
void count_open_by_path(const char* path) {
    std::lock_guard<std::mutex> locked(opens_mutex);
    ++opens_by_path[path];
}

// Up to max_flips random bytes overwritten, and the tail cut off at a random point when asked.
std::string damaged_copy(const std::string& original, std::mt19937& random, int max_flips, bool cut) {
    std::string damaged = original;
    // The modulo gives 0 to max_flips - 1, so at least one byte is always written: with max_flips
    // 6 that is 1 to 6 writes. max_flips must not be 0. Two writes may hit the same place, or
    // store the value already there.
    const int flips = 1 + static_cast<int>(random() % max_flips);
    for (int i = 0; i < flips; ++i)
        damaged[random() % damaged.size()] = static_cast<char>(random());
    // The new length is between 0 and size - 1, so a cut loses at least one byte and may leave
    // nothing at all.
    if (cut)
        damaged.resize(random() % damaged.size());
    return damaged;
}

// A failed read leaves nothing behind.
void read_every_entry(zip_catalogue& catalogue, uint32_t seed, int round) {
    for (const zip_entry& entry : catalogue.entries()) {
        // A new buffer for each entry: with one shared buffer, the content of an earlier
        // successful read would make a later failure look as if it had left bytes behind.
        inline_buffer out;
        const bool read = catalogue.read_entry(entry.name, out, 1 << 16);
        // Success and failure are both acceptable on damaged input; only a failure with leftover
        // bytes is wrong. Seed and round are printed so that the failing input can be generated
        // again.
        EXPECT_TRUE(read || out.empty()) << "seed " << seed << " round " << round;
    }
}

class zip_catalogue_test : public ::testing::Test {
protected:
    void SetUp() override {
        // The map outlives each fixture object, so counts from the previous test would otherwise
        // carry over.
        opens_by_path.clear();
        set_zip_open_hook(count_open_by_path);
    }
    void TearDown() override { set_zip_open_hook(nullptr); }

    SP<zip_catalogue> index(const std::vector<zip_fixture_member>& members) {
        write_zip(archive, members);
        // A null index of size 0 makes the constructor scan the archive, which costs one counted
        // open.
        return SP<zip_catalogue>(new zip_catalogue(archive, package_order("").compare, nullptr, 0));
    }

    // Indexed from the archive, then again from that index's bytes with the open count reset.
    SP<zip_catalogue> index_through_cache(const std::vector<zip_fixture_member>& members) {
        binary_output_stream bytes;
        index(members)->write_index(bytes);
        // Building the first index opened the archive. Clearing here means that any later count
        // belongs to the catalogue made from the bytes.
        opens_by_path.clear();
        // The stream holding the bytes dies on return, so the result is usable only if the
        // constructor has finished with that buffer.
        return SP<zip_catalogue>(
            new zip_catalogue(archive, package_order("").compare, bytes.data(), bytes.size()));
    }

    static std::string read(zip_catalogue& catalogue, substring path, uint64_t limit = 1 << 20) {
        inline_buffer out;
        out.append(substring("kept:"));
        if (!catalogue.read_entry(path, out, limit))
            return "<none> " + out.str();
        return out.str();
    }

    static std::vector<std::string> names(const zip_catalogue& catalogue) {
        std::vector<std::string> result;
        for (const zip_entry& entry : catalogue.entries())
            result.push_back(entry.name.to_string());
        return result;
    }

    // Must stay declared before the archive path, whose initialiser uses it.
    temp_dir dir;
    std::string archive = dir / "Extra.velvane-package";
};

TEST_F(zip_catalogue_test, lookups_ignore_case_and_directories_are_no_files) {
    // The third field set to true stores a member without deflating it, so both kinds are read
    // here. "icons/" is a directory member, and "Icons/b.png" spells the same directory
    // differently.
    SP<zip_catalogue> catalogue = index({{"Default.velvane-keymap", "[keys]"},
                                         {"icons/", ""},
                                         {"icons/x.png", "png bytes", true},
                                         {"Icons/b.png", "other spelling"},
                                         {"User/z.json", "{}"}});
    // The order ignores case: "Icons/b.png" sorts between "icons/" and "icons/x.png", where a
    // plain byte comparison would put it ahead of both.
    EXPECT_EQ(names(*catalogue), (std::vector<std::string>{"Default.velvane-keymap", "icons/", "Icons/b.png",
                                                           "icons/x.png", "User/z.json"}));
    EXPECT_EQ(read(*catalogue, "default.velvane-keymap"), "kept:[keys]");
    EXPECT_EQ(read(*catalogue, "ICONS/X.PNG"), "kept:png bytes");
    // One directory spelled two ways is still one directory.
    EXPECT_EQ(read(*catalogue, "icons/B.png"), "kept:other spelling");
    // The directory member is listed among the entries, yet a lookup of its name without the slash
    // finds no file. A bare file name such as "x.png" is not found either, since lookups need the
    // whole path.
    EXPECT_EQ(catalogue->find_entry("icons"), nullptr);
    EXPECT_EQ(catalogue->find_entry("icons/y.png"), nullptr);
    EXPECT_EQ(catalogue->find_entry("x.png"), nullptr);
    EXPECT_EQ(catalogue->find_entry("user/Z.JSON")->size, 2u);

    // Over the limit is like missing, and the buffer keeps what it had.
    EXPECT_EQ(read(*catalogue, "icons/x.png", 8), "<none> kept:");
    // The content is 9 bytes long and the limit is inclusive: 8 refuses it, 9 accepts it.
    EXPECT_EQ(read(*catalogue, "icons/x.png", 9), "kept:png bytes");

    std::vector<const zip_entry*> listed;
    catalogue->list_files(make_file_pattern("*.PNG"), listed);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]->name.to_string(), "Icons/b.png");
    EXPECT_EQ(listed[1]->name.to_string(), "icons/x.png");
    listed.clear();
    // The pattern is matched against the last part of the path, so "x*" finds "icons/x.png"
    // although the full path starts with "i".
    catalogue->list_files(make_file_pattern("x*"), listed);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->name.to_string(), "icons/x.png");
    // The scan and all the reads above, including the refused ones, share a single open.
    EXPECT_EQ(opens_by_path[archive], 1);
}

TEST_F(zip_catalogue_test, member_times_are_local_dates_in_file_time_units) {
    const char* old_zone = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv. After this, old_zone is only
    // tested for null.
    const std::string saved = old_zone ? old_zone : "";
    setenv("TZ", "UTC", 1);
    // Zip dates carry no zone, so the zone has to be in force before the member is written and
    // indexed.
    tzset();
    SP<zip_catalogue> catalogue = index({{"a.txt", "a"}});
    // 2024-03-05 10:20:30 UTC is 1709634030 seconds after 1970.
    EXPECT_EQ(catalogue->entries()[0].modification_time, 1709634030ull * 10000000 + 116444736000000000ull);
    if (old_zone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(zip_catalogue_test, names_that_do_not_fit_the_name_buffer_are_skipped) {
    // 1023 characters is the longest name kept; the two built from the shared prefix have 1024.
    // Had they been shortened instead of skipped, both would end up as the prefix itself, which is
    // why that prefix is looked up below.
    const std::string longest(1023, 'n');
    const std::string shared(1023, 's');
    SP<zip_catalogue> catalogue =
        index({{longest, "fits"}, {shared + "1", "one"}, {shared + "2", "two"}, {"short.txt", "short"}});
    EXPECT_EQ(names(*catalogue), (std::vector<std::string>{longest, "short.txt"}));
    EXPECT_EQ(read(*catalogue, longest), "kept:fits");
    EXPECT_EQ(catalogue->find_entry(shared), nullptr);
}

TEST_F(zip_catalogue_test, the_first_file_filter_drops_entries_before_any_lookup) {
    SP<zip_catalogue> catalogue =
        index({{"tools/run.py", "print()"}, {"tools/run.txt", "text"}, {"a.PY", "x"}});
    file_pattern_filter no_python;
    no_python.exclude.push_back(make_file_pattern("*.py"));
    // Matching ignores case, so "a.PY" goes as well, and the dropped entries can no longer be
    // found by name.
    catalogue->apply_file_filter(no_python);
    EXPECT_EQ(names(*catalogue), (std::vector<std::string>{"tools/run.txt"}));
    EXPECT_EQ(catalogue->find_entry("tools/run.py"), nullptr);
    EXPECT_NE(catalogue->find_entry("TOOLS/run.txt"), nullptr);

    file_pattern_filter only_python;
    only_python.include.push_back(make_file_pattern("*.py"));
    catalogue->apply_file_filter(only_python);
    // The second filter would have removed "tools/run.txt", the only entry left. It is still
    // there, so only the first filter counts.
    EXPECT_EQ(names(*catalogue), (std::vector<std::string>{"tools/run.txt"}));
}

TEST_F(zip_catalogue_test, a_cached_index_opens_the_archive_only_at_the_first_read) {
    SP<zip_catalogue> cached =
        index_through_cache({{"b/two.txt", "two"}, {"a/one.txt", "one"}, {"top.txt", "top"}});
    // The members were written in another order. The cached index keeps the sorted one, with
    // top-level files ahead of those in directories.
    EXPECT_EQ(names(*cached), (std::vector<std::string>{"top.txt", "a/one.txt", "b/two.txt"}));
    EXPECT_EQ(cached->find_entry("A/ONE.TXT")->size, 3u);
    // Names and sizes come from the index alone. This has to precede the use of operator[] below,
    // which would insert the path with a count of 0.
    EXPECT_TRUE(opens_by_path.empty());
    EXPECT_EQ(read(*cached, "b/two.txt"), "kept:two");
    EXPECT_EQ(read(*cached, "top.txt"), "kept:top");
    EXPECT_EQ(opens_by_path[archive], 1);
}

TEST_F(zip_catalogue_test, readers_on_several_threads_share_one_lazily_opened_archive) {
    std::vector<zip_fixture_member> members;
    // Each member has its own letter and length, 3000 'a' up to 3007 'h', so content mixed up
    // between threads cannot pass as correct.
    for (int i = 0; i < 8; ++i)
        members.push_back(
            {"d/" + std::to_string(i) + ".txt", std::string(3000 + i, static_cast<char>('a' + i))});
    SP<zip_catalogue> cached = index_through_cache(members);
    // One slot per thread, so the threads write without a lock and the vector is never resized
    // while they run.
    std::vector<std::string> failures(members.size());
    std::vector<std::thread> readers;
    for (size_t t = 0; t < members.size(); ++t) {
        // The index is captured by value because the loop changes it. The rest is captured by
        // reference and outlives the threads, which are joined below.
        readers.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // Threads start at different members and move on each round: thread 7 reads member
                // 7, then member 0. Twenty rounds over 8 members let every thread read each one at
                // least twice.
                const zip_fixture_member& member = members[(t + round) % members.size()];
                std::unique_ptr<char[]> data;
                uint64_t size = 0;
                if (!cached->read_entry(member.name, 1 << 16, data, size) ||
                    std::string(data.get(), size) != member.content)
                    failures[t] = member.name;
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(failures, std::vector<std::string>(members.size()));
    // All the threads may arrive at the first read together, and still only one of them opens the
    // archive.
    EXPECT_EQ(opens_by_path[archive], 1);
}

TEST_F(zip_catalogue_test, a_damaged_cached_index_gives_zero_fields_where_its_data_ends) {
    SP<zip_catalogue> built = index({{"one.txt", "one"}, {"two.txt", "two"}});
    binary_output_stream bytes;
    built->write_index(bytes);
    const std::string whole(bytes.data(), bytes.size());

    // Cut inside the second entry's fields: its name survives, its size reads as 0.
    const std::string cut = whole.substr(0, whole.size() - 20);
    SP<zip_catalogue> partial(new zip_catalogue(archive, package_order("").compare, cut.data(), cut.size()));
    ASSERT_EQ(names(*partial), (std::vector<std::string>{"one.txt", "two.txt"}));
    EXPECT_EQ(partial->entries()[0].size, 3u);
    EXPECT_EQ(partial->entries()[1].size, 0u);

    // A count far beyond the data makes no entries out of nothing.
    std::string inflated = whole;
    // Sets the leading four-byte count to 4294967295 while the data still holds two entries.
    // Loading has to stop where the data ends and not reserve or create entries by the count.
    inflated.replace(0, 4, "\xff\xff\xff\xff", 4);
    SP<zip_catalogue> counted(
        new zip_catalogue(archive, package_order("").compare, inflated.data(), inflated.size()));
    EXPECT_EQ(names(*counted), (std::vector<std::string>{"one.txt", "two.txt"}));

    // Two bytes are too few for the four-byte count, so the catalogue is empty. The length is
    // passed explicitly because the literal contains a zero byte.
    SP<zip_catalogue> tiny(new zip_catalogue(archive, package_order("").compare, "\x05\x00", 2));
    EXPECT_TRUE(tiny->entries().empty());
}

TEST_F(zip_catalogue_test, random_cached_index_bytes_never_crash) {
    SP<zip_catalogue> built =
        index({{"a/one.txt", "one"}, {"a/two.txt", "two"}, {"b/three.txt", "three"}, {"top.txt", "top"}});
    binary_output_stream bytes;
    built->write_index(bytes);
    const std::string original(bytes.data(), bytes.size());

    // Fixed, so each run produces the same damage and a reported round can be repeated.
    const uint32_t seed = 20261215;
    std::mt19937 random(seed);
    for (int round = 0; round < 200; ++round) {
        const std::string damaged = damaged_copy(original, random, 6, round % 4 == 0);
        SP<zip_catalogue> catalogue(
            new zip_catalogue(archive, package_order("").compare, damaged.data(), damaged.size()));
        // Every entry costs at least its fixed fields, so damage cannot multiply them.
        EXPECT_LE(catalogue->entries().size(), damaged.size() / 4) << "seed " << seed << " round " << round;
        // The archive itself is intact here: entries with damaged fields are read against real
        // data.
        read_every_entry(*catalogue, seed, round);
        std::vector<const zip_entry*> listed;
        // The result is not checked; the call is there to run the listing code over damaged names.
        catalogue->list_files(make_file_pattern("t*"), listed);
    }
}

// A member whose bytes changed after it was packed no longer matches its CRC-32: the read fails
// and the log names the member, rather than handing on damaged text. Intact members, deflated or
// stored, pass the check.
TEST_F(zip_catalogue_test, a_member_that_does_not_match_its_crc_is_not_read) {
    const std::string stored_text = "{\"colour\": \"stored member text\"}";
    const std::string deflated_text(4000, 'x');
    write_zip(archive, {{"themes/stored.json", stored_text, true},
                        {"themes/deflated.json", deflated_text, false},
                        {"themes/intact.json", "intact", true}});
    std::string bytes;
    {
        std::ifstream in(archive, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t stored_at = bytes.find(stored_text);
    ASSERT_NE(stored_at, std::string::npos);
    // Index 12 is the 's' of "stored" in the text. Changing its case keeps the length, so every
    // offset in the archive still holds and only the checksum disagrees. The text can be found in
    // the file at all because this member is not deflated.
    bytes[stored_at + 12] = 'S';
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // catalogue opens the file.
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;

    test_support::log_capture log;
    // Built directly, since the fixture's helper would write the archive afresh and undo the
    // damage.
    SP<zip_catalogue> catalogue(new zip_catalogue(archive, package_order("").compare, nullptr, 0));
    EXPECT_EQ(read(*catalogue, "themes/stored.json"), "<none> kept:");
    EXPECT_EQ(read(*catalogue, "themes/intact.json"), "kept:intact");
    EXPECT_EQ(read(*catalogue, "themes/deflated.json"), "kept:" + deflated_text);
    EXPECT_TRUE(log.contains("Unable to read themes/stored.json from " + archive +
                             ": the member's CRC-32 does not match its content: the package is damaged"))
        << ::testing::PrintToString(log.lines());
}

TEST_F(zip_catalogue_test, corrupted_archives_never_crash) {
    std::vector<zip_fixture_member> members;
    // Bodies grow from 200 to 450 bytes over two directories. Members 0 and 3 are stored and the
    // others deflated, so damage can land in either kind.
    for (int i = 0; i < 6; ++i) {
        const std::string body(200 + i * 50, static_cast<char>('a' + i));
        members.push_back(
            {"dir" + std::to_string(i % 2) + "/file" + std::to_string(i) + ".txt", body, i % 3 == 0});
    }
    write_zip(archive, members);
    std::ifstream in(archive, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const uint32_t seed = 20261214;
    std::mt19937 random(seed);
    for (int round = 0; round < 100; ++round) {
        // Each round damages the original bytes again, so damage does not pile up over the rounds.
        // Rounds 0, 5, 10 and so on also lose their tail.
        const std::string damaged = damaged_copy(original, random, 8, round % 5 == 0);
        std::ofstream(archive, std::ios::binary | std::ios::trunc) << damaged;

        SP<zip_catalogue> catalogue(new zip_catalogue(archive, package_order("").compare, nullptr, 0));
        read_every_entry(*catalogue, seed, round);
    }
}

} // namespace
} // namespace resources_test
