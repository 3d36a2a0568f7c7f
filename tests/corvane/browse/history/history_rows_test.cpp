// The history rows against git: merges collapsed give the first-parent history, expanded every
// commit; expanding, revealing and streamed batches keep the rows and their records right.
#include "corvane/browse/history/history_rows.h"

#include "corvane/browse/support/git_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using history_support::commit_file;

using history_support::git_numbers;
using history_support::numbered_graph;

// main: A B, feature f1 (C D, with its own merged branch f2: E) merged as M1, G, feature f3 (H)
// merged as M2, I. Branches are deleted after merging, so only main is left.
void make_nested_merges(const test_support::git_repository& repo) {
    // The merges come out as N with parents D and E, M1 with G and N, and M2 with M1 and H. The
    // first parent is the branch checked out when merging, so this order of checkouts decides what
    // the first-parent history holds.
    commit_file(repo, "A");
    commit_file(repo, "B");
    repo.git({"checkout", "-q", "-b", "f1"});
    commit_file(repo, "C");
    repo.git({"checkout", "-q", "-b", "f2"});
    commit_file(repo, "E");
    repo.git({"checkout", "-q", "f1"});
    // D is committed on f1 after f2 has left it, so the two branches have really diverged when N
    // joins them.
    commit_file(repo, "D");
    repo.git({"merge", "-q", "--no-ff", "-m", "N", "f2"});
    repo.git({"checkout", "-q", "main"});
    commit_file(repo, "G");
    repo.git({"merge", "-q", "--no-ff", "-m", "M1", "f1"});
    repo.git({"checkout", "-q", "-b", "f3"});
    commit_file(repo, "H");
    repo.git({"checkout", "-q", "main"});
    // main has not moved since f3 was started, so without --no-ff git would fast-forward here and
    // leave no merge commit.
    repo.git({"merge", "-q", "--no-ff", "-m", "M2", "f3"});
    commit_file(repo, "I");
    // With main as the only branch, --all lists the same commits as HEAD does. -D deletes the
    // branches without asking whether they are merged.
    repo.git({"branch", "-q", "-D", "f1", "f2", "f3"});
}

// The repository's graph loaded into rows in `git log --all --topo-order` order, from HEAD.
struct loaded_history {
    numbered_graph graph;
    git_numbers number;
    // log and commits run in parallel: commits[i] is the graph's node for log[i]. The lookups
    // below rely on that.
    std::vector<history_support::logged_commit> log;
    std::vector<commit_summary*> commits;
    history_rows rows;
    // The lane state that belongs to the rows as they are now. Tests pass it to each call that
    // changes the rows, so that the records can go on from it.
    history_lane_state lanes;
    // Collects records across calls, beginning with those of the first load. A test that wants the
    // records of one step has to clear it first.
    std::vector<list_change> changes;

    // The order matters: the graph is filled before HEAD's node is looked up, and the expansion
    // default, start commit, heads and lane state are set before append_commits lays out the rows
    // from them.
    loaded_history(const test_support::git_repository& repo, bool expand_by_default) {
        log = history_support::git_log(repo, number, {"--all", "--topo-order"});
        for (const auto& c : log)
            commits.push_back(graph.add(c.number, c.parents));
        rows.expand_merges_by_default = expand_by_default;
        rows.start_commit = graph.node(history_support::git_commit(repo, number, "HEAD"));
        rows.heads.insert(rows.start_commit);
        // No further heads are passed, since main is the only branch and its tip is the start
        // commit.
        lanes.init(rows.start_commit, {});
        // The two flags ask for a rebuild of the rows and say that the batch is not streamed.
        rows.append_commits(&lanes, true, false, commits, changes);
    }
    // Gives the first commit with this subject, or null when there is none. The subjects in the
    // test repository are unique.
    commit_summary* named(const std::string& subject) {
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].subject == subject)
                return commits[i];
        return nullptr;
    }
    // Turns rows back into subjects by comparing node pointers. A row that is not one of the
    // loaded commits would add nothing and so make the list shorter than expected.
    std::vector<std::string> subjects() const {
        std::vector<std::string> out;
        for (const commit_summary* row : rows.rows)
            for (size_t i = 0; i < commits.size(); ++i)
                if (commits[i] == row)
                    out.push_back(log[i].subject);
        return out;
    }
};

std::vector<std::string> git_subjects(const test_support::git_repository& repo,
                                      const std::vector<std::string>& arguments) {
    // A numbering of its own is enough here, because only the subjects are kept.
    git_numbers number;
    std::vector<std::string> out;
    for (const auto& c : history_support::git_log(repo, number, arguments))
        out.push_back(c.subject);
    return out;
}

// Records laid out afresh for the same rows, to compare with records kept across changes.
std::vector<history_row_lanes> fresh_lanes(const history_rows& rows) {
    history_lane_state lanes;
    std::vector<const commit_summary*> starts(rows.start_commits.begin(), rows.start_commits.end());
    lanes.init(rows.start_commit, starts);
    std::vector<history_row_lanes> out;
    // The number of parents to place depends on whether the merge is expanded at this moment, so
    // the result is right only for the rows as they stand when this is called.
    for (const commit_summary* c : rows.rows)
        out.push_back(lanes.place_commit(c, rows.visible_parent_count(c, rows.is_merge_expanded(c))));
    return out;
}

TEST(history_rows, collapsed_and_expanded_rows_equal_git) {
    test_support::git_repository repo({"-q", "-b", "main"});
    make_nested_merges(repo);

    loaded_history collapsed(repo, false);
    // The rows are I, M2, M1, G, B and A: a collapsed merge is followed by its first parent alone.
    EXPECT_EQ(collapsed.subjects(), git_subjects(repo, {"--first-parent", "--topo-order", "HEAD"}));
    EXPECT_EQ(collapsed.rows.row_lanes, fresh_lanes(collapsed.rows));
    // A history of first parents is one chain, so it stays in lane 0 and opens no other lane.
    for (const auto& lane : collapsed.rows.row_lanes) {
        EXPECT_EQ(lane.node_lane, 0);
        EXPECT_EQ(lane.branching, 0u);
    }
    // N, the second parent of M1, is hidden, and the record has to say so even though no line is
    // drawn for it.
    EXPECT_EQ(collapsed.rows.row_lanes[collapsed.rows.index_of(collapsed.named("M1"))].all_parents_shown, 0);

    loaded_history expanded(repo, true);
    EXPECT_EQ(expanded.subjects(), git_subjects(repo, {"--all", "--topo-order"}));
    EXPECT_EQ(expanded.rows.row_lanes, fresh_lanes(expanded.rows));
    EXPECT_EQ(expanded.rows.row_lanes[expanded.rows.index_of(expanded.named("M1"))].all_parents_shown, 1);
}

TEST(history_rows, expanding_and_collapsing_a_merge) {
    test_support::git_repository repo({"-q", "-b", "main"});
    make_nested_merges(repo);
    loaded_history history(repo, false);
    commit_summary* m1 = history.named("M1");

    // Opening M1 adds N, D and C to the six collapsed rows. N's second parent E stays hidden
    // because N has no expansion of its own.
    history.rows.set_merge_expanded(true, m1, &history.lanes, history.changes);
    // The merge opens one level: its branch shows, the merge inside it stays collapsed.
    std::vector<std::string> shown = git_subjects(repo, {"--all", "--topo-order"});
    std::erase(shown, "E"); // inside the merge in the branch
    std::erase(shown, "H"); // inside the other merge
    EXPECT_EQ(history.subjects(), shown);
    EXPECT_EQ(history.rows.row_lanes, fresh_lanes(history.rows));
    EXPECT_NE(history.rows.row_lanes[history.rows.index_of(m1)].branching, 0u);
    // at() throws when the merge has no entry, so this checks that the choice was stored as well
    // as its value.
    EXPECT_TRUE(history.rows.merge_expansion.at(m1));

    // Closing the merge must undo the opening completely: the same rows as at the start, with lane
    // records as if they had been laid out anew.
    history.rows.set_merge_expanded(false, m1, &history.lanes, history.changes);
    EXPECT_EQ(history.subjects(), git_subjects(repo, {"--first-parent", "--topo-order", "HEAD"}));
    EXPECT_EQ(history.rows.row_lanes, fresh_lanes(history.rows));

    // Expanding a commit that is no merge keeps no entry: the default describes it.
    numbered_graph graph;
    history_rows plain;
    // Parent 2 is named before it is added, so its node is looked up by number once both commits
    // are in.
    plain.start_commit = graph.add(1, {2});
    plain.heads.insert(plain.start_commit);
    graph.add(2, {});
    std::vector<list_change> changes;
    plain.append_commits(nullptr, true, false, {graph.node(1), graph.node(2)}, changes);
    // The lane state may be null, here as in append_commits.
    plain.set_merge_expanded(true, graph.node(1), nullptr, changes);
    EXPECT_EQ(plain.rows.size(), 2u);
    EXPECT_TRUE(plain.merge_expansion.empty());
}

TEST(history_rows, reveal_opens_nested_merges) {
    test_support::git_repository repo({"-q", "-b", "main"});
    make_nested_merges(repo);
    loaded_history history(repo, false);
    commit_summary* e = history.named("E");
    // index_of gives -1 for a commit that is not among the rows.
    EXPECT_EQ(history.rows.index_of(e), -1);

    // E hangs on the second parent of N, and N on the second parent of M1, so both merges must
    // open. M1 is the first parent of M2 and shows without it, so M2 stays closed.
    history.rows.reveal(e, &history.lanes, history.changes);
    EXPECT_GE(history.rows.index_of(e), 0);
    EXPECT_TRUE(history.rows.is_merge_expanded(history.named("M1")));
    EXPECT_TRUE(history.rows.is_merge_expanded(history.named("N")));
    EXPECT_FALSE(history.rows.is_merge_expanded(history.named("M2")));
    EXPECT_EQ(history.rows.row_lanes, fresh_lanes(history.rows));

    // A commit already shown, or one the rows never received, changes nothing.
    size_t records = history.changes.size();
    history.rows.reveal(history.named("I"), &history.lanes, history.changes);
    // The other graph has its own nodes, so this commit is one the rows have not received.
    numbered_graph other;
    history.rows.reveal(other.add(7, {}), &history.lanes, history.changes);
    EXPECT_EQ(history.changes.size(), records);
}

// Applies the records to the old rows.
template <typename row>
std::vector<row> replay_row_records(std::vector<row> rows, const std::vector<list_change>& changes,
                                    const std::vector<row>& now) {
    // An index counts in the list as the records before it have left it, and the new rows are
    // copied from the same index of the final list. This works only if a row is already at its
    // final place when its record is applied. For {0, 4, 0} and then {0, 0, 10}, four rows go
    // first and the ten final ones come in.
    for (const list_change& c : changes) {
        rows.erase(rows.begin() + static_cast<ptrdiff_t>(c.index),
                   rows.begin() + static_cast<ptrdiff_t>(c.index + c.removed));
        rows.insert(rows.begin() + static_cast<ptrdiff_t>(c.index),
                    now.begin() + static_cast<ptrdiff_t>(c.index),
                    now.begin() + static_cast<ptrdiff_t>(c.index + c.inserted));
    }
    return rows;
}

TEST(history_rows, opening_and_closing_a_merge_records_each_row_that_comes_or_goes) {
    test_support::git_repository repo({"-q", "-b", "main"});
    make_nested_merges(repo);
    loaded_history history(repo, false);
    commit_summary* m1 = history.named("M1");

    // Copies of the subjects are taken before and after, because the replay needs both lists and
    // the rows change in place.
    const std::vector<std::string> collapsed = history.subjects();
    // Drops the records of the first load, which would otherwise be counted and replayed with
    // those of the merge.
    history.changes.clear();
    history.rows.set_merge_expanded(true, m1, &history.lanes, history.changes);
    const std::vector<std::string> expanded = history.subjects();
    // C, D and N come in below M1 and G: one record a row, each animated.
    ASSERT_EQ(expanded.size(), collapsed.size() + 3);
    EXPECT_EQ(history.changes.size(), 3u);
    // The index is taken from the record itself, so this checks only the counts and the animation.
    // Wrong positions are caught by the replay.
    for (const list_change& c : history.changes)
        EXPECT_EQ(c, (list_change{c.index, 0, 1, row_animation::slide_down}));
    EXPECT_EQ(replay_row_records(collapsed, history.changes, expanded), expanded);

    history.changes.clear();
    history.rows.set_merge_expanded(false, m1, &history.lanes, history.changes);
    EXPECT_EQ(history.subjects(), collapsed);
    // Rows that go one after another are one record.
    size_t removed = 0;
    for (const list_change& c : history.changes) {
        EXPECT_EQ(c.inserted, 0u);
        EXPECT_EQ(c.kind, row_animation::slide_down);
        removed += c.removed;
    }
    EXPECT_EQ(removed, 3u);
    // After a removal the next row moves up to the same index. Two records in a row with one index
    // would thus be neighbouring rows split in two, such as {3, 1, 0} twice in place of {3, 2, 0}.
    for (size_t k = 1; k < history.changes.size(); ++k)
        EXPECT_NE(history.changes[k].index, history.changes[k - 1].index);
    EXPECT_EQ(replay_row_records(expanded, history.changes, collapsed), collapsed);

    // Laying out the same rows again records nothing.
    history.changes.clear();
    history.rows.relayout(&history.lanes, history.changes);
    EXPECT_TRUE(history.changes.empty());
}

TEST(history_rows, a_root_commit_has_one_visible_parent_like_any_single_parent_commit) {
    numbered_graph graph;
    history_rows rows;
    commit_summary* root = graph.add(1, {});
    commit_summary* child = graph.add(2, {1});
    // The count is not limited by the parent list: a root has none and still gets 1, expanded or
    // not. fresh_lanes passes that 1 on to place_commit uncut, so the placing has to cope with it.
    EXPECT_EQ(rows.visible_parent_count(root, false), 1u);
    EXPECT_EQ(rows.visible_parent_count(root, true), 1u);
    EXPECT_EQ(rows.visible_parent_count(child, true), 1u);
}

TEST(history_rows, batches_record_changes_that_replay) {
    // A chain 10 -> 11 -> ... -> 19, every commit a row (no merges).
    numbered_graph graph;
    std::vector<commit_summary*> chain;
    // Commit 19 ends the chain as a root; the others have the next number as their parent.
    for (uint32_t i = 10; i < 20; ++i)
        chain.push_back(graph.add(i, i + 1 < 20 ? std::vector<uint32_t>{i + 1} : std::vector<uint32_t>{}));
    // Gives positions in the chain, 0 to 9, not commit numbers. A row from elsewhere would come
    // out as 10, the position past the end, and fail the comparison.
    auto numbers = [&](const history_rows& rows) {
        std::vector<int> out;
        for (const commit_summary* c : rows.rows)
            out.push_back(static_cast<int>(std::find(chain.begin(), chain.end(), c) - chain.begin()));
        return out;
    };
    constexpr row_animation still = row_animation::none, slide = row_animation::slide_down;
    struct batch_case {
        const char* name;
        // Half-open ranges of positions in the chain: the rows before the batch, and the rows it
        // delivers.
        size_t old_first, old_end, new_first, new_end;
        bool streamed;
        std::vector<list_change> expected;
    };
    // Growth at one end is a single record. Going from positions 6 to 9 to positions 2 to 9 puts
    // four rows in front, {0, 0, 4}. A batch that is not streamed, or one that shrinks the list,
    // removes the old rows and inserts the new ones without animation. Equal rows record nothing.
    const std::vector<batch_case> cases = {
        {"grown at the bottom", 0, 4, 0, 10, true, {{4, 0, 6, slide}}},
        {"grown at the top", 6, 10, 2, 10, true, {{0, 0, 4, slide}}},
        {"not streamed: all replaced", 0, 4, 0, 10, false, {{0, 4, 0, still}, {0, 0, 10, still}}},
        {"shrunk", 0, 10, 0, 4, true, {{0, 10, 0, still}, {0, 0, 4, still}}},
        {"the same rows again", 0, 4, 0, 4, true, {}},
    };
    for (const batch_case& c : cases) {
        history_rows rows;
        // These cases set no start commit and no heads. With collapsing off, the delivered commits
        // become rows just as they come.
        rows.collapse_merges = false;
        std::vector<list_change> changes;
        rows.append_commits(nullptr, true, false, {chain.begin() + c.old_first, chain.begin() + c.old_end},
                            changes);
        // The old rows are noted before the second batch replaces them, and clearing the records
        // leaves only those of that batch.
        std::vector<int> old_rows = numbers(rows);
        changes.clear();
        rows.append_commits(nullptr, true, c.streamed,
                            {chain.begin() + c.new_first, chain.begin() + c.new_end}, changes);
        EXPECT_EQ(changes, c.expected) << c.name;
        EXPECT_EQ(replay_row_records(old_rows, changes, numbers(rows)), numbers(rows)) << c.name;
        // Even with a null lane state there is one lane record for each row.
        EXPECT_EQ(rows.row_lanes.size(), rows.rows.size()) << c.name;
    }

    // Batches appended without a rebuild add rows below and keep earlier records; the first,
    // rebuilt from nothing, grew at the bottom.
    history_rows rows;
    // fresh_lanes starts from the rows' start commit, so it has to be set for the comparison at
    // the end.
    rows.start_commit = chain[0];
    rows.heads.insert(chain[0]);
    // Both batches share this state. After the first three rows lane 0 waits for commit 13, and
    // the second batch goes on from there.
    history_lane_state lanes;
    lanes.init(chain[0], {});
    std::vector<list_change> changes;
    rows.append_commits(&lanes, true, true, {chain.begin(), chain.begin() + 3}, changes);
    rows.append_commits(&lanes, false, true, {chain.begin() + 3, chain.end()}, changes);
    // The second batch is recorded at index 3 without animation: it was appended, not rebuilt,
    // although it is marked as streamed too.
    EXPECT_EQ(changes, (std::vector<list_change>{{0, 0, 3, slide}, {3, 0, 7, still}}));
    EXPECT_EQ(rows.rows, chain);
    // Equal records show that the boundary between the batches leaves no trace in the lanes.
    EXPECT_EQ(rows.row_lanes, fresh_lanes(rows));
}

} // namespace
