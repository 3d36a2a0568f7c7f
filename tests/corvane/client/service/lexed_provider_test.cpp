// The service's file diffs, merges and blobs from the lexed diff source over a real repository:
// what the page asks for arrives lexed, and a request the page gave up is never delivered.
#include "corvane/browse/subscriptions/file_keys.h"
#include "corvane/client/service/diff_content.h"
#include "corvane/client/support/git_service_rig.h"
#include "ostrel/objects/object_id.h"
#include <gtest/gtest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using test_support::git_repository;

// Reads just the first 40 characters, so a line end after the id in git's output does no harm. The
// text must hold at least 40 characters, since the end of the range is not checked against its
// length.
ostrel::object_id id_of(const std::string& hex) {
    return ostrel::object_id_from_hex(hex.data(), hex.data() + 40);
}

TEST(repository_service_lexed_provider, merges_and_blobs_arrive_lexed) {
    git_repository repository;
    repository.write("f.txt", "a\nb\n");
    repository.commit_all("first");
    const ostrel::object_id head = id_of(repository.git({"rev-parse", "HEAD"}));
    // The -w option writes the blob into the object store, so the merge key below names objects
    // that can be read although no commit or index entry refers to them.
    auto blob = [&](const std::string& text) {
        return id_of(repository.git({"hash-object", "-w", "--stdin"}, text));
    };
    const file_merge_key merge{"f.txt", blob("1\n2\n3\n"), blob("1\nours\n3\n"), blob("1\ntheirs\n3\n")};
    const blob_key file{"f.txt", head};

    git_service_rig rig(repository);
    rig.service->update(rig.subscription({}));
    ASSERT_TRUE(rig.pump([&] { return rig.snapshots.size() >= 2; }));
    EXPECT_NE(rig.service->symbol_settings(), nullptr) << "the page names rebuilt diffs' symbols with these";
    repository_subscription s = rig.subscription({});
    s.file_merges = {merge};
    s.blobs = {file};
    rig.service->update(std::move(s));
    ASSERT_TRUE(rig.pump([&] { return rig.merges.size() == 1 && rig.blobs.size() == 1; }));

    // The asserts before this point matter: without exactly one merge the index here would read
    // past the end.
    ASSERT_TRUE(rig.merges[0].first == merge);
    const lexed_merge& merged = *rig.merges[0].second;
    EXPECT_EQ(merged.base.lines.size(), 3u);
    EXPECT_EQ(merged.ours.lines.size(), 3u);
    EXPECT_EQ(merged.theirs.lines.size(), 3u);
    EXPECT_FALSE(merged.regions.empty());

    ASSERT_TRUE(rig.blobs[0].first == file);
    const lexed_file& lexed = *rig.blobs[0].second;
    EXPECT_EQ(lexed.lines.size(), 2u);
    // The lexed text is one element longer than the file: 5 for the 4 characters of "a\nb\n". The
    // last one is left out of the copy so that the comparison sees the file's text alone.
    std::u32string text(lexed.text->size() - 1, U'\0');
    lexed.text->copy(0, text.size(), text.data());
    EXPECT_EQ(text, U"a\nb\n");
}

TEST(repository_service_lexed_provider, a_diff_given_up_is_never_delivered) {
    git_repository repository;
    repository.write("f.txt", "1\n2\n3\n");
    repository.commit_all("first");
    repository.write("f.txt", "1\nX\n3\n");

    git_service_rig rig(repository);
    rig.service->update(rig.subscription({}));
    ASSERT_TRUE(rig.pump([&] { return rig.snapshots.size() >= 2; }));
    ASSERT_EQ(rig.snapshots.back().working_tree.working_changes.size(), 1u);
    const file_diff_key first =
        modified_file_diff_key(file_key_sets{}, "k", rig.snapshots.back().working_tree.working_changes[0]);
    // A higher stamp alone makes a different key. The file on disk stays as it is, so the diff for
    // this key still has the one changed line.
    file_diff_key second = first;
    ++second.stamp;

    // The page moves to a newer key before the first one is answered: the first is cancelled.
    rig.service->update(rig.subscription({first}));
    // No pump runs between the two updates, so the first key is dropped before the rig can take a
    // delivery for it.
    rig.service->update(rig.subscription({second}));
    ASSERT_TRUE(rig.pump([&] { return rig.delivered.size() == 1; }));
    EXPECT_TRUE(rig.delivered[0].first == second);
    // Looks through the keys the rig has recorded, as the final delivery alone would not show that
    // the first key had come and gone.
    EXPECT_TRUE(std::none_of(rig.diff_keys_seen.begin(), rig.diff_keys_seen.end(),
                             [&](const file_diff_key& k) { return k == first; }));
    const lexed_diff* diff = text_diff_of(*rig.delivered[0].second);
    ASSERT_TRUE(diff);
    ASSERT_EQ(diff->hunks.size(), 1u);
    // Hunk starts count from zero: the changed line X is the second line of the file, so it starts
    // at 1.
    EXPECT_EQ(diff->hunks[0].new_start, 1u);

    // A request still running when the service goes is dropped with it.
    rig.service->update(rig.subscription({first}));
}

} // namespace
