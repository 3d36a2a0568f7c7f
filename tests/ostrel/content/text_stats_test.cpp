// Line-ending statistics and the CR decisions built on them, the last one also through an object store.
#include "ostrel/content/text_stats.h"

#include "core/memory/memory_arena.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/layout/repository_files.h"
#include "ostrel/objects/object_store.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ostrel;
using nn = newline_normalisation;

// Pins down CR handling from the counts up to the decisions, in tables of named rows that the
// tests loop over. gather_text_stats turns a text into counts, should_strip_cr takes the counts of
// two texts, and should_normalise_crlf takes the working text itself plus the index blob, first as
// given bytes and then as an id looked up in a store. The two decisions do not weigh control bytes
// alike: line ends count as text for should_strip_cr but not for should_normalise_crlf, so
// crlf_text and sparse_text probe different limits.
struct stats_case {
    const char* name;
    std::string text;
    text_stats expected;
};

// In each row text_count is the size of the text less nonprintable_count, even when the scan stops
// early. The lone-CR row has 6 bytes and stops at the second, so its two LFs and the \x01 go
// uncounted, yet text_count is still 6. The NUL row has counted one \x01 by the time it stops,
// which leaves 5 - 1 = 4.
TEST(text_stats, counts_line_ends_and_nonprintable_bytes) {
    const stats_case cases[] = {
        {"empty", "", {0, 0, 0, 0, 0, false}},
        {"CRLF and LF", "a\r\nb\n", {2, 1, 1, 0, 5, false}},
        {"lone CR stops the scan", "a\rb\n\n\x01", {0, 1, 0, 0, 6, false}},
        {"NUL stops the scan", std::string("\x01x\0\x01\n", 5), {0, 0, 0, 1, 4, true}},
        {"final Ctrl-Z is not counted", "x\x1a", {0, 0, 0, 0, 2, false}},
        {"Ctrl-Z elsewhere counts", "\x1ax", {0, 0, 0, 1, 1, false}},
        {"backspace, tab, form feed and escape are printable", "\b\t\f\x1b", {0, 0, 0, 0, 4, false}},
        {"DEL and other control bytes are not", "\x7f\x02\x1f", {0, 0, 0, 3, 0, false}},
        {"CR at the very end", "a\r", {0, 1, 0, 0, 2, false}},
    };
    for (const stats_case& c : cases) {
        const text_stats s = gather_text_stats(c.text);
        EXPECT_EQ(s.lf_count, c.expected.lf_count) << c.name;
        EXPECT_EQ(s.cr_count, c.expected.cr_count) << c.name;
        EXPECT_EQ(s.crlf_count, c.expected.crlf_count) << c.name;
        EXPECT_EQ(s.nonprintable_count, c.expected.nonprintable_count) << c.name;
        EXPECT_EQ(s.text_count, c.expected.text_count) << c.name;
        EXPECT_EQ(s.has_nul, c.expected.has_nul) << c.name;
    }
}

// 1280 bytes: CRLF lines with `controls` non-printable bytes among them.
std::string crlf_text(int controls) {
    // `controls` must be at most 1280, or the padding length below would wrap round. With 9
    // controls, 90 lines of 14 bytes bring the size to 1269 and 11 bytes of padding complete it.
    std::string text(size_t(controls), '\x01');
    while (text.size() + 14 <= 1280)
        text += "line of text\r\n";
    text.append(1280 - text.size(), 'x');
    return text;
}

// The CRs in question are those of the second text; a CR in the first one keeps them, under
// text_auto and text_set alike. The automatic kinds allow one control byte for each full 128 bytes
// of text: 9 controls leave a text_count of 1271, which holds 128 nine times, and pass; 10 leave
// 1270, still nine times, and fail. text_set has no such limit, so even 100 controls pass.
TEST(text_stats, strips_cr_only_for_clean_crlf_text_under_the_automatic_kinds) {
    const text_stats lf_side = gather_text_stats("a\nb\n");
    const text_stats crlf_side = gather_text_stats("a\r\nb\r\n");
    const text_stats lone_cr = gather_text_stats("a\rb\r\n");
    const text_stats with_nul = gather_text_stats(std::string("a\r\n\0", 4));
    struct row {
        const char* name;
        text_stats first, second;
        nn normalisation;
        bool expected;
    } const rows[] = {
        {"second has no CR", crlf_side, lf_side, nn::text_set, false},
        {"auto: LF against CRLF", lf_side, crlf_side, nn::text_auto, true},
        {"autocrlf true", lf_side, crlf_side, nn::autocrlf_true, true},
        {"autocrlf input", lf_side, crlf_side, nn::autocrlf_input, true},
        {"auto: first has CR", crlf_side, crlf_side, nn::text_auto, false},
        {"auto: lone CR", lf_side, lone_cr, nn::text_auto, false},
        {"auto: NUL", lf_side, with_nul, nn::text_auto, false},
        {"auto: 9 controls in 1280 bytes", lf_side, gather_text_stats(crlf_text(9)), nn::text_auto, true},
        {"auto: 10 controls in 1280 bytes", lf_side, gather_text_stats(crlf_text(10)), nn::text_auto, false},
        {"text: any second text", lf_side, gather_text_stats(crlf_text(100)), nn::text_set, true},
        {"text: first has CR", crlf_side, crlf_side, nn::text_set, false},
        {"none", lf_side, crlf_side, nn::none, false},
        {"-text", lf_side, crlf_side, nn::text_unset, false},
    };
    for (const row& r : rows)
        EXPECT_EQ(should_strip_cr(r.first, r.second, r.normalisation), r.expected) << r.name;
}

// `lines` CRLF lines of one printable byte each after one control byte: git counts neither CR
// nor LF as printable, so it takes the text for binary below 128 lines.
std::string sparse_text(int lines) {
    std::string text = "\x01";
    for (int i = 0; i < lines; ++i)
        text += "x\r\n";
    return text;
}

// Under the automatic kinds the working text must pass as text and the index blob must not be text
// that already holds CRLF. The final Ctrl-Z row depends on its exemption: "a\r\n\x1a" has one
// printable byte, so counting the Ctrl-Z would make it binary.
TEST(text_stats, normalises_working_crlf_as_git_adds_the_file) {
    const std::string crlf = "a\r\nb\r\n";
    const substring lf_blob = "a\nb\n";
    struct row {
        const char* name;
        std::string working;
        nn normalisation;
        std::optional<substring> index_blob;
        bool expected;
    } const rows[] = {
        {"auto: LF in the index", crlf, nn::text_auto, lf_blob, true},
        {"auto: CRLF text in the index", crlf, nn::text_auto, substring("a\r\nb\n"), false},
        {"auto: no index blob (a new file)", crlf, nn::text_auto, std::nullopt, true},
        {"auto: the index blob's CR is a lone one, so binary", crlf, nn::autocrlf_true, substring("a\rb\n"),
         true},
        {"auto: the index blob has CRLF and a NUL, so binary", crlf, nn::autocrlf_input,
         substring("a\r\n\0", 4), true},
        {"auto: lone CR", "a\rb\n", nn::text_auto, lf_blob, false},
        {"auto: NUL", std::string("a\r\n\0", 4), nn::autocrlf_true, lf_blob, false},
        {"auto: line ends are not printable", sparse_text(127), nn::text_auto, lf_blob, false},
        {"auto: 128 printable bytes allow one control", sparse_text(128), nn::text_auto, lf_blob, true},
        {"auto: a final Ctrl-Z is not counted", "a\r\n\x1a", nn::autocrlf_input, lf_blob, true},
        {"text: always", "anything\r", nn::text_set, std::nullopt, true},
        {"text: even with CRLF in the index", crlf, nn::text_set, substring("a\r\nb\n"), true},
        {"none", crlf, nn::none, lf_blob, false},
        {"-text", crlf, nn::text_unset, lf_blob, false},
    };
    for (const row& r : rows)
        EXPECT_EQ(should_normalise_crlf(r.working, r.normalisation, r.index_blob), r.expected) << r.name;
    // Matches the rows above: text_set gives the same answer with and without an index blob, so a
    // caller need not load one for it.
    EXPECT_TRUE(crlf_decision_reads_index(nn::autocrlf_input));
    EXPECT_FALSE(crlf_decision_reads_index(nn::text_set));
}

} // namespace

namespace {

using namespace ostrel;

TEST(text_stats, reads_the_index_blob_only_for_the_automatic_kinds) {
    test_support::git_repository repo;
    // git prints a line feed after the id, so only the 40 hex digits are kept for
    // object_id_from_hex.
    const std::string lf_id = repo.git({"hash-object", "-w", "--stdin"}, "a\nb\n").substr(0, 40);
    const std::string crlf_id = repo.git({"hash-object", "-w", "--stdin"}, "a\r\nb\r\n").substr(0, 40);
    posix_file_system fs;
    memory_arena arena{4096, 65536};
    const std::string root = repo / ".git";
    object_directory listing{root, {}};
    std::vector<substring> folders;
    // Both blobs are written before this listing is taken, so that the files handed to scan_packs
    // can include them.
    list_repository_tree(fs, root, listing.files, folders, arena);
    SP<object_store> store = make_sp<object_store>(&fs);
    store->scan_packs({listing});

    const object_id lf = object_id_from_hex(lf_id.data(), lf_id.data() + 40);
    const object_id crlf = object_id_from_hex(crlf_id.data(), crlf_id.data() + 40);
    const std::string missing_hex(40, 'e');
    const object_id missing = object_id_from_hex(missing_hex.data(), missing_hex.data() + 40);
    const std::string working = "a\r\nb\r\n";
    EXPECT_TRUE(should_normalise_crlf(working, nn::text_auto, lf, *store, nullptr));
    EXPECT_FALSE(should_normalise_crlf(working, nn::autocrlf_true, crlf, *store, nullptr));
    // A blob the store cannot find, like a path the index does not have, is no reason to keep CRs.
    EXPECT_TRUE(should_normalise_crlf(working, nn::autocrlf_input, missing, *store, nullptr));
    EXPECT_TRUE(should_normalise_crlf(working, nn::autocrlf_input, object_id{}, *store, nullptr));
    // text_set and none give their answers whatever the id leads to: true for a blob that cannot
    // be found, false for one with plain LF.
    EXPECT_TRUE(should_normalise_crlf(working, nn::text_set, missing, *store, nullptr));
    EXPECT_FALSE(should_normalise_crlf(working, nn::none, lf, *store, nullptr));
}

} // namespace
