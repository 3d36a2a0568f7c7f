// The lane layout of the history graph: small hand-made graphs, histories made with git drawn as
// one character per lane, and random graphs placed in pieces against all at once.
#include "corvane/browse/history/history_lanes.h"

#include "corvane/browse/support/git_history.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using history_support::commit_file;

using history_support::numbered_graph;

// The lane must lie in 0 to 63, because shifting a 64-bit value by a negative count is undefined.
// A row without a lane has node_lane -1, so that has to be checked before it is passed here.
bool has(uint64_t mask, int32_t lane) {
    return (mask >> lane) & 1;
}

// One row as characters, one per lane: the commit '*' ('o' for a root, '!' before the row when no
// lane was free), lines passing '|' (':' while pending), lines joining or leaving the commit as
// slashes leaning towards it, 'X' for a lane that does both.
std::string draw(const history_row_lanes& row) {
    // Starting with a blank for each lane lets the loop write a lane's character at its own index,
    // so free lanes in the middle stay visible as gaps.
    std::string line(history_lane_state::lane_count, ' ');
    for (int32_t i = 0; i < history_lane_state::lane_count; ++i) {
        bool join = has(row.joining, i), branch = has(row.branching, i);
        // With node_lane -1 no lane counts as left of the commit and the '*' branch is not taken,
        // so such a row shows lines only.
        bool left = i < row.node_lane;
        // The order of the tests decides which mark wins: the commit's own lane first, then
        // joining and branching, and passing last. A lane that both passes and branches is
        // therefore drawn as a slash, not as '|'.
        if (i == row.node_lane)
            line[i] = row.root ? 'o' : '*';
        else if (join && branch)
            line[i] = 'X';
        else if (join)
            line[i] = left ? '\\' : '/';
        else if (branch)
            line[i] = left ? '/' : '\\';
        else if (has(row.passing, i))
            line[i] = has(row.pending, i) ? ':' : '|';
    }
    // For a line of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
    // is erased instead of the call throwing.
    line.erase(line.find_last_not_of(' ') + 1);
    // The '!' is put in front, so in such a row lane n stands in column n + 1.
    return row.node_lane < 0 ? "!" + line : line;
}

// A graph given as rows in display order, each with its parents.
struct row_spec {
    uint32_t commit;
    std::vector<uint32_t> parents;
    // The default is larger than any parent list and is cut to the list's size in lay_out. A 1 on
    // a commit with two parents makes it a collapsed merge.
    uint32_t parents_to_place = ~0u; // all
};

// Both members follow the order of the row_spec list: rows[i] is the record drawn in line i of the
// picture, which ends with the commit's number.
struct laid_out {
    std::vector<history_row_lanes> rows;
    std::string picture;
};

// Builds the graph, then places the rows with one lane state. The parents go in for the whole list
// before the first row is placed. Heads and parents may name commits that have no row of their
// own; their lanes then stay open to the end.
laid_out lay_out(numbered_graph& graph, const std::vector<row_spec>& rows, int64_t first,
                 const std::vector<uint32_t>& heads) {
    for (const row_spec& row : rows)
        graph.add(row.commit, row.parents);
    std::vector<const commit_summary*> head_nodes;
    for (uint32_t h : heads)
        head_nodes.push_back(graph.node(h));
    history_lane_state state;
    // A negative first means no HEAD commit and becomes a null pointer. The parameter is 64 bits
    // wide so that -1 cannot collide with a 32-bit commit number.
    state.init(first < 0 ? nullptr : graph.node(static_cast<uint32_t>(first)), head_nodes);
    laid_out out;
    // Each record depends on the lanes left by the rows above it, so the rows must be placed in
    // display order with the same state.
    for (const row_spec& row : rows) {
        uint32_t n = std::min<uint32_t>(row.parents_to_place, static_cast<uint32_t>(row.parents.size()));
        out.rows.push_back(state.place_commit(graph.node(row.commit), n));
        out.picture += draw(out.rows.back()) + " " + std::to_string(row.commit) + "\n";
    }
    return out;
}

// The name only labels a failure. The picture must match to the character, including the newline
// after its last row.
struct lane_case {
    const char* name;
    std::vector<row_spec> rows;
    int64_t first; // -1: no HEAD commit
    std::vector<uint32_t> heads;
    const char* picture;
};

TEST(history_lanes, small_graphs_draw_as_expected) {
    // In the expanded merge, commit 1 puts parent 2 in lane 0 and parent 3 in lane 1. Commits 2
    // and 3 both leave their lanes waiting for 4, so 4 takes lane 0 and lane 1 joins it, drawn
    // "o/". In the case where the parents meet below, commit 5 keeps lane 1 for parent 2 although
    // lane 0 waits for 2 as well, and opens lane 2 for 3; lane 1 joins at 2, which leaves the gap
    // in "o / 3".
    const std::vector<lane_case> cases = {
        {"linear history from HEAD", {{1, {2}}, {2, {3}}, {3, {}}}, 1, {}, "* 1\n* 2\no 3\n"},
        {"expanded merge: the second parent takes the next free lane",
         {{1, {2, 3}}, {2, {4}}, {3, {4}}, {4, {}}},
         1,
         {},
         "*\\ 1\n*| 2\n|* 3\no/ 4\n"},
        {"collapsed merge leaves no branch", {{1, {2, 3}, 1}, {2, {4}}, {4, {}}}, 1, {}, "* 1\n* 2\no 4\n"},
        {"merge whose second parent a lane already waits for",
         {{1, {2, 3}}, {3, {4}}, {2, {4}}, {4, {}}},
         1,
         {3},
         "*\\ 1\n|* 3\n*| 2\no/ 4\n"},
        {"merge whose first parent another lane waits for: the parents meet below",
         {{1, {2}}, {5, {2, 3}}, {2, {3}}, {3, {}}},
         1,
         {5},
         "*: 1\n|*\\ 5\n*/| 2\no / 3\n"},
        {"two branches forking from one commit", {{1, {3}}, {2, {3}}, {3, {}}}, 1, {2}, "*: 1\n|* 2\no/ 3\n"},
        {"no HEAD commit: lane 0 stays reserved", {{7, {8}}, {8, {}}}, -1, {7}, ":* 7\n:o 8\n"},
        {"a root frees its lane for the next new branch", {{1, {}}, {9, {}}}, 1, {}, "o 1\no 9\n"},
        {"octopus: every further parent branches",
         {{1, {2, 3, 4}}, {2, {5}}, {3, {5}}, {4, {5}}, {5, {}}},
         1,
         {},
         "*\\\\ 1\n*|| 2\n|*| 3\n||* 4\no// 5\n"},
    };
    for (const lane_case& c : cases) {
        // The cases reuse the same small numbers with other parents, so each needs a graph of its
        // own.
        numbered_graph graph;
        EXPECT_EQ(lay_out(graph, c.rows, c.first, c.heads).picture, c.picture) << c.name;
    }
}

TEST(history_lanes, record_fields_follow_the_rows) {
    numbered_graph graph;
    // A head preloaded in lane 5 reached on row 10.
    std::vector<row_spec> rows;
    // Rows 0 to 9 are the chain 100 to 109, with 109 leading to 110. Commit 5 comes between them
    // on row 10, so 110 lands on row 11.
    for (uint32_t i = 0; i < 10; ++i)
        rows.push_back({100 + i, {101 + i}});
    rows.push_back({5, {}});
    rows.push_back({110, {}});
    // The heads take lanes 1 to 5 in the order given, which puts commit 5 in lane 5. Heads 1 to 4
    // get no row and just keep their lanes occupied.
    laid_out out = lay_out(graph, rows, 100, {1, 2, 3, 4, 5});
    // A lane is pending up to and including the row of the commit it was preloaded for: lane 0 on
    // row 0, where 100 is reached, but no longer on row 1.
    EXPECT_TRUE(has(out.rows[0].pending, 0));
    EXPECT_FALSE(has(out.rows[1].pending, 0));
    for (int r = 0; r < 10; ++r) {
        EXPECT_TRUE(has(out.rows[r].passing, 5)) << r;
        EXPECT_TRUE(has(out.rows[r].pending, 5)) << r;
        EXPECT_EQ(out.rows[r].node_lane, 0) << r;
        EXPECT_EQ(out.rows[r].new_lane, 0) << r;
    }
    // Lane 5 is still pending on the row that reaches its head. Commit 5 is a root, so the lane
    // ends there and row 11 has neither a pending nor a passing bit for it.
    EXPECT_EQ(out.rows[10].node_lane, 5);
    EXPECT_TRUE(has(out.rows[10].pending, 5));
    EXPECT_EQ(out.rows[10].root, 1);
    EXPECT_FALSE(has(out.rows[11].pending, 5));
    EXPECT_FALSE(has(out.rows[11].passing, 5));

    // A collapsed merge does not show all its parents.
    numbered_graph merges;
    // With one of two parents placed, commit 3 gets no lane, so no branch leaves the merge. Commit
    // 2 has no parents, which counts as having them all shown.
    laid_out merged = lay_out(merges, {{1, {2, 3}, 1}, {2, {}}}, 1, {});
    EXPECT_EQ(merged.rows[0].all_parents_shown, 0);
    EXPECT_EQ(merged.rows[0].branching, 0u);
    EXPECT_EQ(merged.rows[1].all_parents_shown, 1);
}

TEST(history_lanes, many_heads_and_full_lanes) {
    // 40 heads fill lanes 1 to 40; a commit no lane leads to starts in lane 41, not pending.
    {
        numbered_graph graph;
        std::vector<uint32_t> heads;
        for (uint32_t i = 0; i < 40; ++i)
            heads.push_back(1000 + i);
        // HEAD holds lane 0 and heads 1000 to 1039 hold lanes 1 to 40. Nothing waits for commit 2,
        // so it opens lane 41, and its parent 3 follows in that lane.
        laid_out out = lay_out(graph, {{1, {9}}, {2, {3}}, {3, {}}}, 1, heads);
        EXPECT_EQ(out.rows[1].node_lane, 41);
        EXPECT_EQ(out.rows[1].new_lane, 1);
        EXPECT_FALSE(has(out.rows[1].pending, 41));
        EXPECT_TRUE(has(out.rows[1].pending, 40));
        EXPECT_EQ(out.rows[2].node_lane, 41);
    }
    // 70 heads: 63 get lanes, lane 63 is a normal lane, and the 64th head starts no lane at
    // first; a new commit then finds every lane busy.
    {
        numbered_graph graph;
        std::vector<uint32_t> heads;
        for (uint32_t i = 0; i < 70; ++i)
            heads.push_back(1000 + i);
        // Head 1000 + k takes lane k + 1, so 1062 is the last to get one, lane 63. Its parent 7
        // has no row and keeps that lane busy after the head is reached. Lane 0 still waits for
        // commit 1, which has no row either, so commit 2 finds 64 busy lanes.
        laid_out out = lay_out(graph, {{1062, {7}}, {2, {3, 4}}, {3, {}}}, 1, heads);
        EXPECT_EQ(out.rows[0].node_lane, 63);
        EXPECT_TRUE(has(out.rows[0].pending, 63));
        EXPECT_TRUE(has(out.rows[1].passing, 63));
        EXPECT_FALSE(has(out.rows[1].pending, 63));
        EXPECT_EQ(out.rows[1].node_lane, -1);
        // new_lane tells that no lane was waiting for the commit, and it is set even when none
        // could be given to it.
        EXPECT_EQ(out.rows[1].new_lane, 1);
        EXPECT_EQ(out.rows[1].passing, ~uint64_t{0});
        EXPECT_EQ(draw(out.rows[1]).front(), '!');
        // No lane was free for its parents either, so commit 3 starts nowhere too.
        EXPECT_EQ(out.rows[2].node_lane, -1);
    }
}

// The rows of `git log --all --topo-order` of a repository, HEAD's commit first in lane 0 and
// the other branch tips as heads.
std::string draw_git_history(const test_support::git_repository& repo) {
    numbered_graph graph;
    // One numbering serves the log, HEAD and the branch tips, so that a hash gets the same number
    // in all three and the numbers can be compared.
    history_support::git_numbers number;
    std::vector<row_spec> rows;
    std::vector<std::string> subjects;
    for (const auto& commit : history_support::git_log(repo, number, {"--all", "--topo-order"})) {
        rows.push_back({commit.number, commit.parents});
        subjects.push_back(commit.subject);
    }
    uint32_t head = history_support::git_commit(repo, number, "HEAD");
    std::vector<uint32_t> heads;
    // git lists the refs sorted by name, one hash a line. That order decides which lane a branch
    // tip is preloaded into: b1, b2 and b3 get lanes 1, 2 and 3.
    std::istringstream tips(repo.git({"for-each-ref", "--format=%(objectname)", "refs/heads"}));
    // HEAD's commit is left out because it already has lane 0 through the first argument of
    // lay_out.
    for (std::string tip; std::getline(tips, tip);)
        if (number(tip) != head)
            heads.push_back(number(tip));
    laid_out out = lay_out(graph, rows, head, heads);
    std::string picture;
    // The picture is drawn again with subjects, since the one from lay_out is labelled with
    // numbers that mean nothing to a reader of the cases. rows and subjects have the same order.
    for (size_t i = 0; i < rows.size(); ++i)
        picture += draw(out.rows[i]) + " " + subjects[i] + "\n";
    return picture;
}

TEST(history_lanes, git_histories_draw_as_expected) {
    struct git_case {
        const char* name;
        std::vector<std::vector<std::string>> steps; // "c X" commits X; anything else runs git
        const char* picture;
    };
    // In the octopus, lanes 1 and 2 are still ':' on the row of B3 although O has already drawn
    // lines to them: only reaching the head ends pending. In the criss-cross, x~0 is C and main~1
    // is B, so M1 has parents B and C while M2 has C and B. In the orphan case A is a root and
    // ends lane 0, which is why Q and P stand behind a blank.
    const std::vector<git_case> cases = {
        {"merged and unmerged branches",
         {{"c", "A"},
          {"c", "B"},
          {"checkout", "-q", "-b", "feat", "HEAD~1"},
          {"c", "C"},
          {"c", "D"},
          {"checkout", "-q", "main"},
          {"c", "E"},
          {"merge", "-q", "--no-ff", "-m", "M", "feat"},
          {"checkout", "-q", "-b", "side", "HEAD~1"},
          {"c", "G"},
          {"checkout", "-q", "main"},
          {"c", "F"}},
         "*:: F\n*\\: M\n|*: D\n|*: C\n||* G\n*|/ E\n*| B\no/ A\n"},
        {"octopus",
         {{"c", "A"},
          {"checkout", "-q", "-b", "b1"},
          {"c", "B1"},
          {"checkout", "-q", "-b", "b2", "main"},
          {"c", "B2"},
          {"checkout", "-q", "-b", "b3", "main"},
          {"c", "B3"},
          {"checkout", "-q", "main"},
          {"c", "M"},
          {"merge", "-q", "-m", "O", "b1", "b2", "b3"}},
         "*\\\\\\ O\n|::* B3\n|:*| B2\n|*|| B1\n*||| M\no/// A\n"},
        {"criss-cross",
         {{"c", "A"},
          {"c", "B"},
          {"checkout", "-q", "-b", "x", "HEAD~1"},
          {"c", "C"},
          {"checkout", "-q", "main"},
          {"merge", "-q", "--no-ff", "-m", "M1", "x~0"},
          {"checkout", "-q", "x"},
          {"merge", "-q", "--no-ff", "-m", "M2", "main~1"},
          {"c", "E"},
          {"checkout", "-q", "main"},
          {"c", "D"},
          {"merge", "-q", "--no-ff", "-m", "F", "x"}},
         "*\\ F\n|* E\n|*\\ M2\n*|| D\n*\\| M1\n|*| C\n*|/ B\no/ A\n"},
        {"orphan branch",
         {{"c", "A"},
          {"c", "B"},
          {"checkout", "-q", "--orphan", "other"},
          {"rm", "-q", "-rf", "--cached", "."},
          {"c", "P"},
          {"c", "Q"},
          {"checkout", "-q", "-f", "main"}},
         "*: B\no: A\n * Q\n o P\n"},
    };
    for (const git_case& c : cases) {
        // Naming the first branch main makes the checkout steps independent of the branch name git
        // is configured to start with.
        test_support::git_repository repo({"-q", "-b", "main"});
        for (const auto& step : c.steps) {
            // A "c" step must have a second word, the subject, which is also what the expected
            // pictures show. The other steps are passed to git whole.
            if (step[0] == "c")
                commit_file(repo, step[1]);
            else
                repo.git(step);
        }
        EXPECT_EQ(draw_git_history(repo), c.picture) << c.name;
    }
}

// Random graphs placed row by row in pieces, with the state kept between pieces, give the same
// records as placing every row at once; and a prefix laid out afresh matches the full layout.
TEST(history_lanes, placing_in_pieces_equals_placing_at_once) {
    // The fixed seed repeats the same graphs on each run. The standard fixes the sequence of
    // mt19937, and taking remainders instead of using a distribution keeps the graphs equal across
    // standard libraries.
    std::mt19937 random(64);
    for (int round = 0; round < 200; ++round) {
        numbered_graph graph;
        uint32_t count = 1 + random() % 120;
        std::vector<const commit_summary*> nodes;
        std::vector<uint32_t> to_place;
        for (uint32_t i = 0; i < count; ++i) {
            std::vector<uint32_t> parents;
            // One commit in eight is a root. The others have one parent, and one in five of those
            // gets 1 to 3 more, so merges have 2 to 4.
            uint32_t wanted = random() % 8 == 0 ? 0 : 1 + (random() % 5 == 0 ? random() % 3 + 1 : 0);
            // Parents come from the next 12 commits at most, so they are placed below their child:
            // with count 10, commit 7 picks from 8 and 9. The last commit has nothing below it and
            // stays a root, which also avoids a remainder by zero. The same parent may be drawn
            // twice.
            for (uint32_t p = 0; p < wanted && i + 1 < count; ++p)
                parents.push_back(i + 1 + random() % std::min<uint32_t>(count - i - 1, 12));
            nodes.push_back(graph.add(i, parents));
            // A third of the commits place only their first parent, as collapsed merges do; a root
            // places 0 either way.
            to_place.push_back(random() % 3 == 0 ? std::min<uint32_t>(1, parents.size()) : parents.size());
        }
        std::vector<const commit_summary*> heads;
        // From 0 to 69 heads, repeats allowed, and the first commit may be among them. The upper
        // end is more than the 63 lanes beside lane 0.
        for (uint32_t h = random() % 70; h > 0; --h)
            heads.push_back(nodes[random() % count]);
        const commit_summary* first = random() % 4 == 0 ? nullptr : nodes[0];

        history_lane_state batch;
        batch.init(first, heads);
        std::vector<history_row_lanes> all;
        for (uint32_t i = 0; i < count; ++i)
            all.push_back(batch.place_commit(nodes[i], to_place[i]));

        history_lane_state kept;
        kept.init(first, heads);
        // A piece has 1 to 17 rows, cut at count. It has at least one row, so the loop ends, and
        // the inner loop is what advances i.
        for (uint32_t i = 0; i < count;) {
            uint32_t end = std::min(count, i + 1 + static_cast<uint32_t>(random() % 17));
            history_lane_state piece = kept; // the model keeps its state between deliveries
            for (; i < end; ++i)
                ASSERT_EQ(piece.place_commit(nodes[i], to_place[i]), all[i])
                    << "round " << round << " row " << i;
            kept = piece;
        }

        // The prefix may be empty and leaves out at least the last row. Equal records show that a
        // row does not depend on the rows placed below it.
        uint32_t prefix = random() % count;
        history_lane_state scratch;
        scratch.init(first, heads);
        for (uint32_t i = 0; i < prefix; ++i)
            ASSERT_EQ(scratch.place_commit(nodes[i], to_place[i]), all[i]);

        // Rules for each record: no lane both joins the commit and passes it, and the commit's own
        // lane is in none of the three masks. A row without a lane skips the second check, as it
        // has no bit to test.
        for (uint32_t i = 0; i < count; ++i) {
            const history_row_lanes& row = all[i];
            ASSERT_EQ(row.joining & row.passing, 0u);
            if (row.node_lane >= 0) {
                ASSERT_FALSE(has(row.joining | row.passing | row.branching, row.node_lane));
            }
        }
    }
}

} // namespace
