// Predicted lists and diffs while commands run, over the fake source: hunks staged in a row, a
// discarded hunk's new revision, the path commands and a dropped stash.
#include "corvane/client/service/diff_content.h"
#include "corvane/client/support/service_rig.h"
#include "ostrel/objects/object_hash.h"

namespace {

const std::string indexed_text = "1\n2\n3\n4\n5\n6\n7\n8\n";
const std::string working_text = "1\nX\n3\n4\nY\n6\n7\nZ\n";

// Hashes the text as a git blob, so a test can write out the index text it expects and compare ids
// instead of contents.
ostrel::object_id blob_of(const std::string& text) {
    return ostrel::hash_blob(text.data(), text.size());
}

// The order is relied on: tests take a.txt as working_changes[0] and the untracked new.txt as
// working_changes[1]. The stat_hash of 1 is the starting revision that a discarded hunk raises to
// 2.
ostrel::repository_snapshot one_modified_file(const ostrel::object_id& index_id) {
    ostrel::repository_snapshot s;
    ostrel::working_diff_entry entry;
    entry.path = "a.txt";
    entry.old_id = index_id;
    entry.stat_hash = 1;
    s.working_tree.working_changes.push_back(entry);
    ostrel::working_diff_entry untracked;
    untracked.path = "new.txt";
    s.working_tree.working_changes.push_back(untracked);
    return s;
}

// The key follows the entry: staging a hunk changes old_id and discarding one changes stat_hash,
// so either way the page's next key differs from the one before it.
file_diff_key working_key_of(const ostrel::working_diff_entry& entry) {
    file_diff_key k;
    k.old_path = entry.path;
    k.new_path = entry.path;
    k.old_id = entry.old_id;
    k.new_id = working_directory_id();
    k.stamp = entry.stat_hash;
    return k;
}

git_command hunk_command(git_command_kind kind, const file_diff_key& key, uint64_t line) {
    const std::vector<diff_line_bounds> bounds{{line, line + 1, line, line + 1}};
    if (kind == git_command_kind::discard_hunk)
        return {discard_hunk_payload{key, bounds}};
    return {stage_hunk_payload{key, bounds}};
}

// Subscribes to the file's diff as the page would after each snapshot.
void show_file(service_rig& rig) {
    // Reads the service's current snapshot, predictions included, so after a command this asks for
    // the predicted key. If a.txt has left the list, the subscription asks for no file diff.
    repository_subscription s = rig.subscription();
    for (const auto& entry : rig.service->snapshot().working_tree.working_changes)
        if (entry.path == "a.txt")
            s.file_diffs = {working_key_of(entry)};
    rig.service->update(std::move(s));
}

// The repository with a.txt modified in three places, its diff loaded and shown.
void open_with_loaded_diff(service_rig& rig) {
    rig.open(one_modified_file(blob_of(indexed_text)));
    show_file(rig);
    // Answers request 0, so the rig must be fresh: an earlier diff request would receive this
    // answer instead.
    rig.diffs().answer(0, fake_diff_provider::text_diff(indexed_text, working_text));
    rig.run();
}

TEST(repository_service_prediction, hunks_staged_in_a_row_build_on_each_other) {
    service_rig rig;
    open_with_loaded_diff(rig);
    ASSERT_EQ(rig.diffs().requests.size(), 1u);

    const file_diff_key first = working_key_of(rig.service->snapshot().working_tree.working_changes[0]);
    rig.service->apply(run_effect(hunk_command(git_command_kind::stage_hunk, first, 1)));
    EXPECT_EQ(rig.page.snapshot_changes.back(), 3u);
    const auto& entry = rig.page.snapshots.back().working_tree.working_changes[0];
    EXPECT_EQ(entry.old_id, blob_of("1\nX\n3\n4\n5\n6\n7\n8\n"));
    // The command got both sides of the diff it acted on.
    EXPECT_TRUE(rig.source().commands[0]->texts.new_text.text);

    // The page's next key is the predicted one: no request, the predicted diff at once.
    show_file(rig);
    EXPECT_EQ(rig.diffs().requests.size(), 1u);
    ASSERT_EQ(rig.page.file_diffs.back().size(), 1u);
    const auto* predicted = rig.service->predicted_file_diffs().find(rig.page.file_diffs.back()[0].first);
    ASSERT_TRUE(predicted);
    // The generation counts the predictions made on top of the loaded diff: 1 here, 2 after the
    // next hunk. Of the three loaded hunks, two are left.
    EXPECT_EQ(predicted->value.generation, 1u);
    EXPECT_EQ(predicted->value.diff->diff->hunks.size(), 2u);

    const file_diff_key second = working_key_of(rig.service->snapshot().working_tree.working_changes[0]);
    rig.service->apply(run_effect(hunk_command(git_command_kind::stage_hunk, second, 4)));
    show_file(rig);
    const file_diff_key third = working_key_of(rig.service->snapshot().working_tree.working_changes[0]);
    EXPECT_EQ(third.old_id, blob_of("1\nX\n3\n4\nY\n6\n7\n8\n"));
    EXPECT_EQ(rig.service->predicted_file_diffs().find(third)->value.generation, 2u);

    // Staging the last hunk leaves the file no unstaged change; the untracked file stays.
    rig.service->apply(run_effect(hunk_command(git_command_kind::stage_hunk, third, 7)));
    ASSERT_EQ(rig.page.snapshots.back().working_tree.working_changes.size(), 1u);
    EXPECT_EQ(rig.page.snapshots.back().working_tree.working_changes[0].path, "new.txt");
    // The one diff loaded at the start served all three commands.
    EXPECT_EQ(rig.diffs().requests.size(), 1u);
}

TEST(repository_service_prediction, running_hunk_command_keeps_its_base_while_another_file_shows) {
    service_rig rig;
    open_with_loaded_diff(rig);
    // A rescan starts, then the command; the page moves to the untracked file.
    rig.service->apply(repository_effect{repository_rescan{}});
    // This rescan began before the command, so its answer can still describe the index without the
    // staged hunk. The index is kept to answer exactly this one later.
    const size_t rescan = rig.source().rescans.size() - 1;
    const file_diff_key key = working_key_of(rig.service->snapshot().working_tree.working_changes[0]);
    rig.service->apply(run_effect(hunk_command(git_command_kind::stage_hunk, key, 1)));
    repository_subscription s = rig.subscription();
    // Entry 1 is new.txt. The page no longer asks for the a.txt diff, so only the running command
    // still needs it.
    s.file_diffs = {working_key_of(rig.service->snapshot().working_tree.working_changes[1])};
    rig.service->update(std::move(s));
    EXPECT_EQ(rig.source().rescans.size(), rescan + 1);
    // The answer carries the old index blob. Taken as it is, it would bring the staged hunk back
    // on screen while the command is still running.
    rig.source().answer_rescan(rescan, one_modified_file(blob_of(indexed_text)));
    rig.run();
    // The command still runs, so its prediction is made again from the diff it was based on.
    ASSERT_EQ(rig.service->command_count(), 1u);
    EXPECT_EQ(rig.page.snapshots.back().working_tree.working_changes[0].old_id,
              blob_of("1\nX\n3\n4\n5\n6\n7\n8\n"));
    EXPECT_EQ(rig.page.snapshot_changes.back(), 3u);

    // Once the command is gone, the next pruning lets the diffs go.
    rig.source().finish_command(0);
    rig.run();
    // The end of the command asks for one more rescan, which takes the count from rescan + 1 to
    // rescan + 2.
    ASSERT_EQ(rig.source().rescans.size(), rescan + 2);
    // This answer again has the old index blob. With no command running, the list must now follow
    // the answer and not the prediction.
    rig.source().answer_rescan(rescan + 1, one_modified_file(blob_of(indexed_text)));
    rig.run();
    EXPECT_EQ(rig.service->command_count(), 0u);
    EXPECT_EQ(rig.page.snapshots.back().working_tree.working_changes[0].old_id, blob_of(indexed_text));
    EXPECT_EQ(rig.service->predicted_file_diffs().size(), 0u);
}

TEST(repository_service_prediction, discarded_hunk_raises_the_revision) {
    service_rig rig;
    open_with_loaded_diff(rig);
    const file_diff_key key = working_key_of(rig.service->snapshot().working_tree.working_changes[0]);
    rig.service->apply(run_effect(hunk_command(git_command_kind::discard_hunk, key, 4)));
    EXPECT_EQ(rig.page.snapshot_changes.back(), 1u);
    // A discard changes the file and not the index, so the revision goes from 1 to 2, and that
    // makes the page's next key a new one.
    EXPECT_EQ(rig.page.snapshots.back().working_tree.working_changes[0].stat_hash, 2u);
    show_file(rig);
    EXPECT_EQ(rig.diffs().requests.size(), 1u);
    ASSERT_EQ(rig.page.file_diffs.back().size(), 1u);
    std::vector<uint8_t> bytes;
    file_diff_texts sides;
    ASSERT_TRUE(diff_text_sides(*rig.page.file_diffs.back()[0].second, sides));
    encode_text(sides.new_text, bytes, encoding_undefined);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "1\nX\n3\n4\n5\n6\n7\nZ\n");
}

TEST(repository_service_prediction, hunk_without_a_loaded_diff_predicts_nothing) {
    service_rig rig;
    rig.open(one_modified_file(blob_of(indexed_text)));
    const size_t snapshots = rig.page.snapshots.size();
    const file_diff_key key = working_key_of(rig.service->snapshot().working_tree.working_changes[0]);
    // The diff was never requested here, so there are no texts to build a prediction from. The
    // command is still sent, only without texts.
    rig.service->apply(run_effect(hunk_command(git_command_kind::stage_hunk, key, 1)));
    EXPECT_EQ(rig.page.snapshots.size(), snapshots);
    EXPECT_FALSE(rig.source().commands[0]->texts.new_text.text);

    // A loaded diff whose sides were not read as text is no base either.
    show_file(rig);
    auto limited = std::make_shared<file_diff>();
    limited->diff = std::make_shared<lexed_diff>();
    limited->diff->limit_state = diff_limit_diff;
    rig.diffs().answer(0, limited);
    rig.run();
    // The key taken earlier is still valid, because the first command predicted nothing and left
    // the entry unchanged.
    rig.service->apply(run_effect(hunk_command(git_command_kind::discard_hunk, key, 1)));
    EXPECT_EQ(rig.page.snapshots.size(), snapshots);
    EXPECT_FALSE(rig.source().commands[1]->texts.new_text.text);
}

TEST(repository_service_prediction, path_commands_change_the_lists) {
    struct path_case {
        const char* name;
        git_command command;
        std::vector<std::string> working; // paths left unstaged
        // Number of staged entries after the command; each case starts with one, s.txt.
        size_t staged;
        // Change bits expected with the delivered snapshot; 0 means that no snapshot is delivered.
        uint32_t bits;
    };
    git_command stage = command_of(git_command_kind::stage_files);
    stage.payload = stage_files_payload{{"a.txt"}};
    git_command stage_tracked = command_of(git_command_kind::stage_all);
    // With true, the cases below expect new.txt to stay unstaged; with false it is taken as well.
    stage_tracked.payload = stage_all_payload{true};
    git_command stage_everything = command_of(git_command_kind::stage_all);
    stage_everything.payload = stage_all_payload{false};
    git_command unstage = command_of(git_command_kind::unstage_files);
    unstage.payload = unstage_files_payload{{"s.txt"}};
    // Each case starts from a.txt and new.txt unstaged and s.txt staged. A staged path leaves the
    // unstaged list, yet the staged count stays 1, and unstaging s.txt empties the staged list
    // without adding it to the unstaged one: a prediction only takes entries away.
    const path_case cases[] = {
        {"stage files", stage, {"new.txt"}, 1, 3},
        {"stage tracked", stage_tracked, {"new.txt"}, 1, 3},
        {"stage all", stage_everything, {}, 1, 3},
        {"unstage files", unstage, {"a.txt", "new.txt"}, 0, 5},
        {"discard all keeps untracked", command_of(git_command_kind::discard_all), {"new.txt"}, 1, 1},
        {"commit", command_of(git_command_kind::commit), {"a.txt", "new.txt"}, 0, 1},
        {"push predicts nothing", command_of(git_command_kind::push), {"a.txt", "new.txt"}, 1, 0},
    };
    for (const path_case& c : cases) {
        SCOPED_TRACE(c.name);
        service_rig rig;
        // The blob id can be arbitrary, as path commands are predicted from the lists and need no
        // file text.
        ostrel::repository_snapshot s = one_modified_file(numbered_id(3));
        ostrel::diff_summary_entry staged;
        staged.old_path = staged.new_path = "s.txt";
        s.working_tree.staged_changes.push_back(staged);
        rig.open(s);
        const size_t snapshots = rig.page.snapshots.size();
        rig.service->apply(run_effect(c.command));
        std::vector<std::string> working;
        for (const auto& e : rig.service->snapshot().working_tree.working_changes)
            working.push_back(e.path);
        EXPECT_EQ(working, c.working);
        EXPECT_EQ(rig.service->snapshot().working_tree.staged_changes.size(), c.staged);
        EXPECT_EQ(rig.page.snapshots.size(), snapshots + (c.bits ? 1 : 0));
        if (c.bits)
            EXPECT_EQ(rig.page.snapshot_changes.back(), c.bits);
    }
}

TEST(repository_service_prediction, dropping_a_stash_reloads_the_graph_even_with_equal_heads) {
    service_rig rig;
    repository_subscription s = rig.subscription();
    // A made-up address that only has to be non-null; nothing in this test may read through it.
    s.graph = reinterpret_cast<commit_graph*>(uintptr_t(64));
    rig.service->update(std::move(s));
    ostrel::repository_snapshot stashed;
    for (int i = 0; i < 2; ++i) {
        ostrel::reflog_entry e;
        e.new_id = numbered_id(20 + i); // oldest first: stash@{0} is the last
        stashed.refs.stash_reflog.push_back(e);
    }
    rig.source().answer_rescan(0, stashed);
    rig.run();
    rig.source().answer_rescan(1, stashed);
    rig.run();
    // Taken after both opening rescans are answered, so that only reloads caused by the drop are
    // counted.
    const size_t graph_requests = rig.source().graph_loader->requests.size();

    git_command drop = command_of(git_command_kind::drop_stash);
    // Stash numbers count from the newest and the reflog is stored oldest first, so 0 names the
    // last entry, id 21, and id 20 remains.
    drop.payload = drop_stash_payload{0};
    rig.service->apply(run_effect(drop));
    ASSERT_EQ(rig.page.snapshots.back().refs.stash_reflog.size(), 1u);
    EXPECT_EQ(rig.page.snapshots.back().refs.stash_reflog[0].new_id, numbered_id(20));
    EXPECT_TRUE(rig.service->graph_stale());

    // The rescan finds the stash already gone from the predicted lists: the graph still reloads.
    rig.source().finish_command(0);
    rig.run();
    ostrel::repository_snapshot after;
    // Equal to the predicted list, so comparing the two would show no change. The stale mark set
    // by the drop is what makes the graph reload.
    after.refs.stash_reflog.push_back(stashed.refs.stash_reflog[0]);
    rig.source().answer_rescan(rig.source().rescans.size() - 1, after);
    rig.run();
    EXPECT_EQ(rig.source().graph_loader->requests.size(), graph_requests + 1);
    EXPECT_FALSE(rig.service->graph_stale());

    // Dropping a stash past the end predicts nothing.
    drop.payload = drop_stash_payload{5};
    const size_t snapshots = rig.page.snapshots.size();
    rig.service->apply(run_effect(drop));
    EXPECT_EQ(rig.page.snapshots.size(), snapshots);
    EXPECT_FALSE(rig.service->graph_stale());
}

} // namespace
