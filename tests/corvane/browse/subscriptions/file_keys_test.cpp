// File keys and the diff keys each source fills: a wrong member leaves a diff loading for ever.
#include "corvane/browse/subscriptions/file_keys.h"

#include "corvane/browse/subscriptions/escape_query_string.h"
#include "corvane/browse/support/page_fixture.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/index/index.h"
#include "ostrel/status/working_changes.h"

#include <gtest/gtest.h>

using namespace browse_test;

namespace {

// The tests build text keys and diff keys from commit, staged, unmerged, modified and untracked
// entries and compare them with values written out by hand. The text key ties the two together: it
// is looked up in two sets, one deciding full context and the other whether a larger size limit
// applies. The remaining members of a diff key come from the entry itself.
const ostrel::object_id zero{};

// Compares member by member because == on these keys leaves out full_context, and so that a
// failure names the member that differs. A member added to file_diff_key needs a line here, or a
// wrong value in it goes unnoticed.
void expect_key(const file_diff_key& actual, const file_diff_key& expected, const char* source) {
    SCOPED_TRACE(source);
    EXPECT_EQ(actual.old_path, expected.old_path);
    EXPECT_EQ(actual.new_path, expected.new_path);
    EXPECT_EQ(actual.old_id, expected.old_id);
    EXPECT_EQ(actual.new_id, expected.new_id);
    EXPECT_EQ(actual.stamp, expected.stamp);
    EXPECT_EQ(actual.old_mode_kind, expected.old_mode_kind);
    EXPECT_EQ(actual.new_mode_kind, expected.new_mode_kind);
    EXPECT_EQ(actual.old_encoding, expected.old_encoding);
    EXPECT_EQ(actual.new_encoding, expected.new_encoding);
    EXPECT_EQ(actual.newline, expected.newline);
    EXPECT_EQ(actual.range_start, expected.range_start);
    EXPECT_EQ(actual.range_end, expected.range_end);
    EXPECT_EQ(actual.full_context, expected.full_context);
    EXPECT_EQ(actual.limit, expected.limit);
}

// Builds an expected key. The range is not a parameter, so range_start and range_end keep their
// defaults and expect_key requires every source to leave them there.
file_diff_key key(std::string old_path, std::string new_path, ostrel::object_id old_id,
                  ostrel::object_id new_id, uint64_t stamp, file_mode_kind old_kind, file_mode_kind new_kind,
                  character_encoding old_encoding, character_encoding new_encoding,
                  ostrel::newline_normalisation newline, bool full_context, ostrel::size_limit limit) {
    file_diff_key k;
    k.old_path = std::move(old_path);
    k.new_path = std::move(new_path);
    k.old_id = old_id;
    k.new_id = new_id;
    k.stamp = stamp;
    k.old_mode_kind = old_kind;
    k.new_mode_kind = new_kind;
    k.old_encoding = old_encoding;
    k.new_encoding = new_encoding;
    k.newline = newline;
    k.full_context = full_context;
    k.limit = limit;
    return k;
}

TEST(file_keys_test, key_texts) {
    ostrel::diff_summary_entry renamed = changed_file("old.txt");
    renamed.new_path = "new.txt";
    ostrel::diff_summary_entry deleted = changed_file("gone.txt");
    // An empty new path marks a deleted file. Its key must fall back to the old path, or all
    // deleted files of a commit would share the bare prefix as their key.
    deleted.new_path.clear();
    const std::string prefix = commit_file_key_prefix(id_of(0xab), zero);
    std::string hex;
    for (int i = 0; i < 20; ++i)
        hex += "ab";
    EXPECT_EQ(prefix, hex + "-" + std::string(40, '0') + "-");
    EXPECT_EQ(commit_file_key(prefix, renamed), prefix + "new.txt");
    EXPECT_EQ(commit_file_key(prefix, deleted), prefix + "gone.txt");
    // The same path can be in several lists at once, for instance staged and then modified again,
    // so each list has its own prefix to keep the keys apart.
    EXPECT_EQ(unmerged_file_key("a/b"), "working-unme-a/b");
    EXPECT_EQ(modified_file_key("a/b"), "working-mod-a/b");
    EXPECT_EQ(untracked_file_key("a/b"), "working-untr-a/b");
    EXPECT_EQ(staged_file_key(renamed), "working-stage-new.txt");
    EXPECT_EQ(staged_file_key(deleted), "working-stage-gone.txt");
}

TEST(file_keys_test, size_limits) {
    const std::set<std::string> load_anyway = {"k-image", "k-text"};
    struct row {
        const char* key;
        const char* path;
        ostrel::size_limit expected;
    };
    // An image name gives large_object whether or not its key is in the set; for other files the
    // set raises automatic_diff to diff. Just the last extension counts, in either case: "png" has
    // no dot, "dir.png/file" has it in the folder, and "archive.png.gz" ends in gz.
    const row rows[] = {
        {"k-image", "pics/cat.PNG", ostrel::size_limit::large_object},
        {"other", "pics/cat.jpeg", ostrel::size_limit::large_object},
        {"other", "x.Tga", ostrel::size_limit::large_object},
        {"k-text", "notes.txt", ostrel::size_limit::diff},
        {"other", "notes.txt", ostrel::size_limit::automatic_diff},
        {"other", "png", ostrel::size_limit::automatic_diff},
        {"other", "dir.png/file", ostrel::size_limit::automatic_diff},
        {"other", "archive.png.gz", ostrel::size_limit::automatic_diff},
    };
    for (const row& r : rows)
        EXPECT_EQ(file_size_limit(load_anyway, r.key, r.path), r.expected) << r.key << " " << r.path;
}

TEST(file_keys_test, every_member_per_source) {
    // Both sets hold "full", so that key asks for full context and the raised limit together,
    // while "k" gets neither.
    const std::set<std::string> full = {"full"};
    const std::set<std::string> anyway = {"full"};
    // Holds pointers to the two sets, so they must outlive it.
    const file_key_sets sets{&full, &anyway};
    const auto utf8 = static_cast<character_encoding>(ostrel::diff_default_encoding);
    const auto latin = static_cast<character_encoding>(5);
    using nl = ostrel::newline_normalisation;

    ostrel::diff_summary_entry commit_entry = changed_file("old.sh", 1, 2);
    commit_entry.new_path = "new.sh";
    // Git modes are octal, hence the leading zero. The two sides get different modes so that
    // swapped sides would show in the mode kinds.
    commit_entry.old_mode = 0100755;
    commit_entry.new_mode = 0120000;
    commit_entry.encoding = static_cast<uint32_t>(latin);
    expect_key(commit_file_diff_key(sets, "full", commit_entry),
               key("old.sh", "new.sh", id_of(1), id_of(2), 0, file_mode_kind::executable,
                   file_mode_kind::symlink, latin, latin, nl::none, true, ostrel::size_limit::diff),
               "commit");
    ostrel::diff_summary_entry submodule = changed_file("lib", 1, 2);
    submodule.new_mode = 0160000;
    expect_key(staged_file_diff_key(sets, "k", submodule),
               key("lib", "lib", id_of(1), id_of(2), 0, file_mode_kind::regular, file_mode_kind::submodule,
                   utf8, utf8, nl::none, false, ostrel::size_limit::automatic_diff),
               "staged");

    // The three versions have different ids, 1, 2 and 3, so the expected key shows which are used:
    // ours (2) as the old side and the working file as the new one. The stat hash becomes the
    // stamp.
    ostrel::unmerged_file conflict;
    conflict.path = "c.txt";
    conflict.base = {id_of(1), 0100644};
    conflict.theirs = {id_of(3), 0100644};
    conflict.ours = {id_of(2), 0100755};
    conflict.stat_hash = 42;
    conflict.encoding = static_cast<uint32_t>(latin);
    // The entry keeps its newline rule as a plain number. The expected keys pin three of them: 3
    // is text_auto, and below 4 is autocrlf_true and 2 is text_set.
    conflict.newline_normalisation = 3;
    expect_key(unmerged_file_diff_key(sets, "k", conflict),
               key("c.txt", "c.txt", id_of(2), working_directory_id(), 42, file_mode_kind::regular,
                   file_mode_kind::executable, latin, latin, nl::text_auto, false,
                   ostrel::size_limit::automatic_diff),
               "unmerged");
    // With an image path and a submodule mode on ours, the new side is expected to be theirs, id
    // 3, instead of the working file. The key "full" still turns on full context, but the image
    // name keeps the limit at large_object.
    conflict.path = "c.gif";
    conflict.ours.mode = 0160000;
    expect_key(unmerged_file_diff_key(sets, "full", conflict),
               key("c.gif", "c.gif", id_of(2), id_of(3), 42, file_mode_kind::regular, file_mode_kind::regular,
                   latin, latin, nl::text_auto, true, ostrel::size_limit::large_object),
               "unmerged image");

    ostrel::working_diff_entry modified = working_file("m.txt", true);
    modified.old_mode = 0100755;
    modified.new_kind = ostrel::working_kind_symlink;
    // A working entry has an encoding for each side, unlike the commit and unmerged entries, whose
    // single encoding fills both. Different values here catch a swap.
    modified.old_encoding = latin;
    modified.new_encoding = utf8;
    modified.newline_normalisation = 4;
    expect_key(modified_file_diff_key(sets, "k", modified),
               key("m.txt", "m.txt", id_of(7), working_directory_id(), 99, file_mode_kind::executable,
                   file_mode_kind::symlink, latin, utf8, nl::autocrlf_true, false,
                   ostrel::size_limit::automatic_diff),
               "modified");
    // An id already in the entry is passed on unchanged. The working directory's id stands in just
    // when the entry has a zero id and the file exists.
    modified.new_id = id_of(9); // a submodule's moved commit
    EXPECT_EQ(modified_file_diff_key(sets, "k", modified).new_id, id_of(9));
    modified.new_id = zero;
    // With the id zero again and no file on disk, the new side stays zero, which keeps a deletion
    // apart from a file whose content must be read.
    modified.exists = false; // deleted
    EXPECT_EQ(modified_file_diff_key(sets, "k", modified).new_id, zero);

    ostrel::working_diff_entry untracked = working_file("n.txt", false);
    untracked.old_encoding = utf8;
    untracked.new_encoding = latin;
    untracked.newline_normalisation = 2;
    expect_key(untracked_file_diff_key(sets, "full", untracked),
               key("n.txt", "n.txt", zero, working_directory_id(), 99, file_mode_kind::regular,
                   file_mode_kind::regular, utf8, latin, nl::text_set, true, ostrel::size_limit::diff),
               "untracked");
}

// Two keys that differ just in full_context compare equal, so code that must notice such a change
// has to compare that member separately.
TEST(file_keys_test, key_equality_leaves_out_full_context) {
    file_diff_key a;
    a.old_path = a.new_path = "f";
    file_diff_key b = a;
    b.full_context = true;
    EXPECT_TRUE(a == b);
    b.stamp = 1;
    EXPECT_FALSE(a == b);
    // Starts again from a, so that each check below has exactly one differing member.
    b = a;
    b.range_end = 3;
    EXPECT_FALSE(a == b);
    b = a;
    b.limit = ostrel::size_limit::diff;
    EXPECT_FALSE(a == b);
    EXPECT_EQ(file_mode_kind_of(0100644), file_mode_kind::regular);
    EXPECT_EQ(file_mode_kind_of(0100755), file_mode_kind::executable);
    EXPECT_EQ(file_mode_kind_of(0120000), file_mode_kind::symlink);
    EXPECT_EQ(file_mode_kind_of(0160000), file_mode_kind::submodule);
}

TEST(file_keys_test, escape_query_string_quotes_backslashes_and_double_quotes) {
    EXPECT_EQ(escape_query_string("plain/path.txt"), "plain/path.txt");
    EXPECT_EQ(escape_query_string("a\"b\\c"), "a\\\"b\\\\c");
    // Three characters, two backslashes and a quote, become six. Each is escaped once: escaping
    // quotes first and backslashes in a second pass would also double the backslash just added
    // before the quote.
    EXPECT_EQ(escape_query_string("\\\\\""), "\\\\\\\\\\\"");
    EXPECT_EQ(escape_query_string(""), "");
}

} // namespace
