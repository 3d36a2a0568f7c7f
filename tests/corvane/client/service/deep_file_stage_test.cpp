// A hunk of a file whose path, joined to the work tree's, passes PATH_MAX, staged through the
// service as the diff view does it: the index must hold the committed text plus that hunk, as git
// makes it, and never the empty file a failed read of the work tree would leave behind.
#include "corvane/browse/subscriptions/file_keys.h"
#include "corvane/client/service/diff_content.h"
#include "corvane/client/support/git_service_rig.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using test_support::git_repository;

// Thirty numbered lines, the given ones replaced.
std::string numbered_lines(const std::vector<std::pair<int, std::string>>& replaced) {
    std::string text;
    for (int i = 1; i <= 30; ++i) {
        std::string line = "line " + std::to_string(i);
        for (const auto& [number, replacement] : replaced)
            if (number == i)
                line = replacement;
        text += line + "\n";
    }
    return text;
}

// Sixteen folders of 240-character names and a long file name: short enough relative to the work
// tree for a shell to reach, past PATH_MAX with the work tree's own path in front.
std::string deep_path() {
    std::string path;
    for (int i = 0; i < 16; ++i)
        path += std::to_string(10 + i) + std::string(238, 'd') + "/";
    return path + std::string(225, 'f') + ".txt";
}

// Writes the file relative to the work tree, making its folders on the way.
void write_deep(const git_repository& repository, const std::string& path, const std::string& content) {
    const test_support::command_output run = test_support::run_command(
        {"bash", "-c", "mkdir -p \"${1%/*}\" && cat > \"$1\"", "bash", path}, repository.path(), content);
    ASSERT_EQ(run.exit_code, 0) << run.err;
}

std::string read_deep(const git_repository& repository, const std::string& path) {
    return test_support::run_command({"cat", path}, repository.path()).out;
}

TEST(repository_service_deep_file, staging_a_hunk_stages_the_real_content_past_path_max) {
    const std::string path = deep_path();
    const std::string committed = numbered_lines({});
    const std::string changed = numbered_lines({{3, "line 3 changed"}, {26, "line 26 changed"}});
    // Two hunks far apart; the first alone is staged.
    const std::string staged = numbered_lines({{3, "line 3 changed"}});

    // The service stages in one repository; git stages the same lines in its twin.
    git_repository repository, twin;
    for (const git_repository* r : {&repository, &twin}) {
        write_deep(*r, path, committed);
        r->commit_all("base");
        write_deep(*r, path, changed);
    }
    ASSERT_GT(repository.path().size() + 1 + path.size(), size_t(PATH_MAX));
    write_deep(twin, path, staged);
    twin.git({"add", "--", path});
    write_deep(twin, path, changed);

    git_service_rig rig(repository);
    rig.service->update(rig.subscription({}));
    ASSERT_TRUE(rig.pump([&] { return rig.snapshots.size() >= 2; }));
    const ostrel::repository_snapshot& loaded = rig.snapshots.back();
    ASSERT_EQ(loaded.working_tree.working_changes.size(), 1u);
    const file_diff_key key =
        modified_file_diff_key(file_key_sets{}, "k", loaded.working_tree.working_changes[0]);
    ASSERT_EQ(key.path(), path);
    rig.service->update(rig.subscription({key}));
    ASSERT_TRUE(rig.pump([&] { return rig.delivered.size() == 1; }));
    const lexed_diff* diff = text_diff_of(*rig.delivered[0].second);
    ASSERT_TRUE(diff);
    // The work-tree side was read: two replaced lines, not the deletion of all thirty.
    EXPECT_EQ(diff->limit_state, diff_limit_none);
    EXPECT_EQ(diff->deleted_line_count, 2u);
    EXPECT_EQ(diff->inserted_line_count, 2u);
    ASSERT_EQ(diff->hunks.size(), 2u);

    // The first range lies in the index (the old side), as the view hands it over for staging.
    const diff_display_hunk& h = diff->hunks[0];
    const diff_line_bounds bounds{h.old_start, h.old_start + h.old_count, h.new_start,
                                  h.new_start + h.new_count};
    const size_t before = rig.snapshots.size();
    rig.service->apply(
        repository_effect{repository_run{"hunk", git_command{stage_hunk_payload{key, {bounds}}}}});
    // The command, then the rescan after it: the service is done before git looks.
    ASSERT_TRUE(rig.pump([&] { return rig.finished.size() == 1 && rig.snapshots.size() >= before + 2; }));
    EXPECT_EQ(rig.finished[0], "") << "the command failed";

    EXPECT_EQ(repository.git({"ls-files", "-s"}), twin.git({"ls-files", "-s"}));
    EXPECT_EQ(repository.git({"cat-file", "-p", ":" + path}), staged);
    EXPECT_EQ(repository.git({"diff", "--cached"}), twin.git({"diff", "--cached"}));
    EXPECT_EQ(read_deep(repository, path), changed);
}

} // namespace
