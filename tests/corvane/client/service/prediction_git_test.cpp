// Hunk predictions checked against git doing the same: the predicted index blob against
// `git ls-files -s` after git applied the hunk to the index, the predicted working file against
// the file after git took the hunk back out of it; LF, CRLF under core.autocrlf, mixed endings.
// The service's own command leaves the same index and file.
#include "corvane/browse/subscriptions/file_keys.h"
#include "corvane/client/service/diff_content.h"
#include "corvane/client/support/git_service_rig.h"
#include "support/git_fixture.h"
#include <gtest/gtest.h>

#include <gtest/gtest.h>

#include <gtest/gtest.h>
#include <sstream>

namespace {

using test_support::git_repository;

enum class hunk_action { stage, unstage, discard };

struct hunk_case {
    const char* name;
    const char* autocrlf; // null: not set
    std::string committed;
    std::string changed; // the work tree's text (also the index's for unstaging)
    hunk_action action;
    size_t hunk;
};

const std::string base_lines = "1\n2\n3\n4\n5\n6\n7\n8\n9\n";
const std::string crlf_lines = "1\r\n2\r\n3\r\nX\r\n5\r\n6\r\n7\r\nY\r\n9\r\n";

const hunk_case hunk_cases[] = {
    {"stage a hunk", nullptr, base_lines, "1\nA\n3\n4\n5\n6\n7\nB\n9\n", hunk_action::stage, 1},
    {"stage an added line", nullptr, base_lines, "1\n2\n3\n4\nnew\n5\n6\n7\n8\nB\n", hunk_action::stage, 0},
    {"stage the only hunk", nullptr, base_lines, "1\n2\n3\n4\n5\n6\n7\n8\n", hunk_action::stage, 0},
    {"unstage the only hunk", nullptr, base_lines, "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n", hunk_action::unstage, 0},
    {"unstage lines", nullptr, base_lines, "1\nA\n3\n4\n5\n6\n7\nB\n9\n", hunk_action::unstage, 0},
    {"discard a hunk", nullptr, base_lines, "1\nA\n3\n4\n5\n6\n7\nB\n9\n", hunk_action::discard, 0},
    {"stage a hunk of a CRLF file", "true", base_lines, crlf_lines, hunk_action::stage, 0},
    {"discard a hunk of a CRLF file", "true", base_lines, crlf_lines, hunk_action::discard, 1},
    {"stage in a mixed file", nullptr, base_lines, "1\r\nA\n3\n4\n5\r\n6\n7\nB\r\n9\n", hunk_action::stage,
     1},
    {"discard in a mixed file", nullptr, base_lines, "1\r\nA\n3\n4\n5\r\n6\n7\nB\r\n9\n",
     hunk_action::discard, 0},
};

// The patch git shows for the file with no context, cut down to its header and one hunk.
std::string one_hunk_patch(const git_repository& repository, bool cached, size_t hunk) {
    std::vector<std::string> arguments = {"diff", "-U0", "--no-color"};
    if (cached)
        arguments.push_back("--cached");
    arguments.push_back("--");
    arguments.push_back("f.txt");
    std::stringstream in(repository.git(arguments));
    std::string line;
    std::string header;
    std::string chosen;
    size_t index = 0;
    bool in_hunk = false;
    while (std::getline(in, line)) {
        if (line.rfind("@@", 0) == 0) {
            in_hunk = true;
            ++index;
        }
        if (!in_hunk)
            header += line + "\n";
        else if (index == hunk + 1)
            chosen += line + "\n";
    }
    return header + chosen;
}

std::string ls_files_blob(const git_repository& repository) {
    const std::string line = repository.git({"ls-files", "-s", "--", "f.txt"});
    return line.substr(7, 40);
}

TEST(repository_service_prediction_git, hunk_predictions_equal_what_git_makes) {
    for (const hunk_case& c : hunk_cases) {
        SCOPED_TRACE(c.name);
        // The service's command runs in one repository; git applies its own hunk in its twin.
        git_repository repository;
        git_repository twin;
        for (git_repository* r : {&repository, &twin}) {
            if (c.autocrlf)
                r->git({"config", "core.autocrlf", c.autocrlf});
            r->write("f.txt", c.committed);
            r->commit_all("first");
            r->write("f.txt", c.changed);
            if (c.action == hunk_action::unstage)
                r->git({"add", "f.txt"});
        }

        git_service_rig rig(repository);
        rig.service->update(rig.subscription({}));
        ASSERT_TRUE(rig.pump([&] { return rig.snapshots.size() >= 2; }));
        const ostrel::repository_snapshot& loaded = rig.snapshots.back();
        const file_key_sets sets;
        file_diff_key key;
        if (c.action == hunk_action::unstage) {
            ASSERT_EQ(loaded.working_tree.staged_changes.size(), 1u);
            key = staged_file_diff_key(sets, "k", loaded.working_tree.staged_changes[0]);
        } else {
            ASSERT_EQ(loaded.working_tree.working_changes.size(), 1u);
            key = modified_file_diff_key(sets, "k", loaded.working_tree.working_changes[0]);
        }
        rig.service->update(rig.subscription({key}));
        ASSERT_TRUE(rig.pump([&] { return rig.delivered.size() == 1; }));
        const lexed_diff* diff = text_diff_of(*rig.delivered[0].second);
        ASSERT_TRUE(diff);
        ASSERT_GT(diff->hunks.size(), c.hunk);
        const diff_display_hunk& h = diff->hunks[c.hunk];
        // Stage: the first range lies in the index (the old side); unstage and discard: in the new
        // side, which is the text the command rebuilds.
        const diff_line_bounds bounds = c.action == hunk_action::stage
                                            ? diff_line_bounds{h.old_start, h.old_start + h.old_count,
                                                               h.new_start, h.new_start + h.new_count}
                                            : diff_line_bounds{h.new_start, h.new_start + h.new_count,
                                                               h.old_start, h.old_start + h.old_count};
        const git_command command = c.action == hunk_action::discard
                                        ? git_command{discard_hunk_payload{key, {bounds}}}
                                        : git_command{stage_hunk_payload{key, {bounds}}};
        const size_t before = rig.snapshots.size();
        rig.service->apply(repository_effect{repository_run{"hunk", command}});
        ASSERT_EQ(rig.snapshots.size(), before + 1);
        const ostrel::repository_snapshot predicted = rig.snapshots.back();
        // The working file the discard predicts, read before the rescan after the command lets the
        // prediction go.
        std::string predicted_file;
        if (c.action == hunk_action::discard) {
            file_diff_key next = key;
            ++next.stamp;
            const auto* entry = rig.service->predicted_file_diffs().find(next);
            ASSERT_TRUE(entry);
            file_diff_texts sides;
            ASSERT_TRUE(diff_text_sides(*entry->value.diff, sides));
            std::vector<uint8_t> bytes;
            encode_text(sides.new_text, bytes, sides.old_text.encoding);
            predicted_file.assign(bytes.begin(), bytes.end());
        }

        // The real command runs, then the rescan after it.
        ASSERT_TRUE(rig.pump([&] { return rig.finished.size() == 1 && rig.snapshots.size() >= before + 2; }));
        EXPECT_EQ(rig.finished[0], "") << "the command failed";
        switch (c.action) {
        case hunk_action::stage:
            twin.git({"apply", "--cached", "--unidiff-zero", "-"}, one_hunk_patch(twin, false, c.hunk));
            // A file left with no unstaged change leaves the list, as it leaves git's diff.
            if (predicted.working_tree.working_changes.empty())
                EXPECT_EQ(twin.git({"diff", "--", "f.txt"}), "");
            else
                EXPECT_EQ(ostrel::to_hex(predicted.working_tree.working_changes[0].old_id),
                          ls_files_blob(twin));
            break;
        case hunk_action::unstage:
            twin.git({"apply", "--cached", "-R", "--unidiff-zero", "-"}, one_hunk_patch(twin, true, c.hunk));
            if (predicted.working_tree.staged_changes.empty())
                EXPECT_EQ(twin.git({"diff", "--cached", "--", "f.txt"}), "");
            else
                EXPECT_EQ(ostrel::to_hex(predicted.working_tree.staged_changes[0].new_id),
                          ls_files_blob(twin));
            break;
        case hunk_action::discard:
            twin.git({"apply", "-R", "--unidiff-zero", "-"}, one_hunk_patch(twin, false, c.hunk));
            EXPECT_EQ(predicted_file, test_support::read_file(twin / "f.txt"));
            break;
        }
        // The command and the rescan after it agree with the prediction.
        EXPECT_EQ(ls_files_blob(repository), ls_files_blob(twin));
        EXPECT_EQ(test_support::read_file(repository / "f.txt"), test_support::read_file(twin / "f.txt"));
    }
}

} // namespace
