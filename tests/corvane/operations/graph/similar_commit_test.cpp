// Similar commit search: the distances the terms add up to, the threshold, rows past 999, stashes
// and unloaded nodes, and the subject signature's word buckets.
#include "corvane/operations/graph/similar_commit.h"

#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/support/graph_builder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

using test_support::numbered_id;

namespace {

int popcount(const subject_signature_bits& bits) {
    return std::popcount(bits[0]) + std::popcount(bits[1]);
}

// Commits numbered as graph_builder numbers them, with a subject (null: not stored), an author
// and the stash flag as a test needs them.
class history {
public:
    commit_summary* add(uint32_t n, const std::vector<uint32_t>& parents, const char* subject,
                        const char* author = "A U Thor", bool stash = false) {
        mutex_lock held(graph.lock);
        commit_summary* node = graph.get_or_add_commit(numbered_id(n));
        node->is_stash = stash;
        std::vector<ostrel::object_id> ids;
        for (uint32_t p : parents)
            ids.push_back(numbered_id(p));
        commit_fields fields;
        fields.author = graph.intern_author(author, "a@example.com");
        fields.commit_time = ostrel::pack_time(1000 + n, 0);
        const substring text = subject ? substring(subject) : substring();
        graph.fill_commit(node, fields, ids.data(), static_cast<uint32_t>(ids.size()),
                          subject ? &text : nullptr);
        return node;
    }
    commit_summary* unloaded(uint32_t n) {
        mutex_lock held(graph.lock);
        return graph.get_or_add_commit(numbered_id(n));
    }
    // The list with `entry` at `row` and filler rows (no parents, another author) elsewhere.
    std::vector<commit_summary*> rows_with(commit_summary* entry, size_t row, size_t count = 0) {
        std::vector<commit_summary*> list;
        for (size_t i = 0; i < std::max(count, row + 1); ++i)
            list.push_back(i == row ? entry : filler());
        return list;
    }

    commit_graph graph;

private:
    commit_summary* filler() {
        if (!filler_)
            filler_ = add(90000, {}, "unrelated filler", "Somebody Else");
        return filler_;
    }
    commit_summary* filler_ = nullptr;
};

} // namespace

TEST(similar_commit, distances_add_the_row_parent_subject_and_author_terms) {
    history h;
    h.add(1, {}, "base");
    h.add(2, {}, "other base");
    commit_summary* old = h.add(10, {1}, "fix the crash on start");
    commit_summary* amended = h.add(11, {1}, "fix the crash on start");
    commit_summary* moved = h.add(12, {2}, "fix the crash on start");
    commit_summary* moved_by_other = h.add(13, {2}, "fix the crash on start", "Other Person");
    commit_summary* no_subject = h.add(14, {1}, nullptr);
    commit_summary* root_a = h.add(15, {}, "");
    commit_summary* root_b = h.add(16, {}, " \t\r\n");
    commit_summary* merge = h.add(17, {1, 2}, "fix the crash on start");
    commit_summary* stash = h.add(18, {1}, "fix the crash on start", "A U Thor", true);
    commit_summary* unloaded = h.unloaded(19);
    const double infinity = std::numeric_limits<double>::infinity();
    struct distance_case {
        const commit_summary* a;
        const commit_summary* b;
        uint64_t rows;
        double distance;
    };
    const distance_case cases[] = {
        {old, old, 7, 0},
        {old, amended, 1, 2},         // the amended commit one row away
        {old, moved, 0, 41},          // another single parent
        {old, moved_by_other, 0, 81}, // and another author
        {old, no_subject, 0, 61},     // a subject that was not stored
        {root_a, root_b, 3, 4},       // no parents, no words on either side
        {old, merge, 0, 41},          // first parents equal, the second one missing
        {old, stash, 0, infinity},    // a stash never matches an ordinary commit
        {old, unloaded, 0, infinity}, // nor does an unloaded node
        {stash, h.add(20, {1}, "fix the crash on start", "A U Thor", true), 0, 1},
    };
    for (const distance_case& c : cases)
        EXPECT_EQ(commit_distance(c.a, c.b, c.rows), c.distance) << "case with distance " << c.distance;
}

TEST(similar_commit, subject_term_is_the_share_of_differing_buckets) {
    history h;
    h.add(1, {}, "base");
    const char* shorter = "one two three four";
    const char* longer = "one two three four five six seven eight";
    ASSERT_EQ(popcount(subject_signature(longer)), 8) << "the words must fall in distinct buckets";
    commit_summary* a = h.add(10, {1}, shorter);
    commit_summary* b = h.add(11, {1}, longer);
    commit_summary* c = h.add(12, {1}, "nine ten eleven twelve thirteen");
    EXPECT_DOUBLE_EQ(commit_distance(a, b, 0), 1 + 30.0);
    // No shared bucket: the differing count is capped at the larger signature's size.
    ASSERT_EQ(subject_signature(shorter)[0] & subject_signature(c->subject)[0], 0u);
    ASSERT_EQ(subject_signature(shorter)[1] & subject_signature(c->subject)[1], 0u);
    EXPECT_DOUBLE_EQ(commit_distance(a, c, 0), 1 + 60.0);
}

TEST(similar_commit, search_prefers_the_target_then_the_closest_within_the_threshold) {
    history h;
    h.add(1, {}, "base");
    h.add(2, {}, "other base");
    commit_summary* old = h.add(10, {1}, "add the search box");

    // The old selection anywhere in the list, even past row 999, is itself the answer.
    EXPECT_EQ(find_similar_commit(old, 3, h.rows_with(old, 1500)), old);
    EXPECT_EQ(find_similar_commit(old, 3, {}), nullptr);

    commit_summary* amended = h.add(11, {1}, "add the search box");
    EXPECT_EQ(find_similar_commit(old, 4, h.rows_with(amended, 5, 20)), amended);
    // A perfect match past row 999 is not scored.
    EXPECT_EQ(find_similar_commit(old, 1000, h.rows_with(amended, 1000)), nullptr);
    EXPECT_EQ(find_similar_commit(old, 998, h.rows_with(amended, 999)), amended);

    commit_summary* moved = h.add(12, {2}, "add the search box");
    EXPECT_EQ(find_similar_commit(old, 5, h.rows_with(moved, 5, 10)), moved); // 41
    commit_summary* moved_by_other = h.add(13, {2}, "add the search box", "Other Person");
    EXPECT_EQ(find_similar_commit(old, 5, h.rows_with(moved_by_other, 5, 10)), nullptr); // 81

    // With no old row, row i is i + 1 away: 41 at row 38 still passes, at row 39 (81) not.
    EXPECT_EQ(find_similar_commit(old, -1, h.rows_with(moved, 38)), moved);
    EXPECT_EQ(find_similar_commit(old, -1, h.rows_with(moved, 39)), nullptr);

    // Of equal distances the first wins; a closer one later still replaces it.
    commit_summary* twin = h.add(14, {1}, "add the search box");
    commit_summary* gap = h.unloaded(50);
    EXPECT_EQ(find_similar_commit(old, 5, {gap, gap, gap, gap, amended, gap, twin}), amended);
    EXPECT_EQ(find_similar_commit(old, 5, {gap, gap, gap, amended, gap, twin}), twin);
}

TEST(similar_commit, stashes_match_only_stashes) {
    history h;
    h.add(1, {}, "base");
    commit_summary* old_stash = h.add(10, {1}, "WIP on main: base", "A U Thor", true);
    commit_summary* new_stash = h.add(11, {1}, "WIP on main: base", "A U Thor", true);
    commit_summary* ordinary = h.add(12, {1}, "WIP on main: base");
    EXPECT_EQ(find_similar_commit(old_stash, 0, {ordinary, new_stash}), new_stash);
    EXPECT_EQ(find_similar_commit(old_stash, 0, {ordinary}), nullptr);
    EXPECT_EQ(find_similar_commit(ordinary, 0, {old_stash, new_stash}), nullptr);
}

TEST(similar_commit, signature_counts_words_between_blanks_tabs_and_line_breaks) {
    EXPECT_EQ(popcount(subject_signature("")), 0);
    EXPECT_EQ(popcount(subject_signature(" \t\r\n ")), 0);
    EXPECT_EQ(subject_signature("fix crash"), subject_signature("\tcrash  fix\r\n"));
    EXPECT_EQ(subject_signature("fix fix fix"), subject_signature("fix"));
    EXPECT_NE(subject_signature("fix"), subject_signature("fix,"));

    // Of more than 64 used buckets the 64 most frequent stay: a repeated word always does.
    std::string many;
    for (int i = 0; i < 400; ++i)
        many += "w" + std::to_string(i) + " ";
    const subject_signature_bits repeated = subject_signature("again again again");
    const subject_signature_bits all = subject_signature(many + "again again again again again again");
    EXPECT_EQ(popcount(all), 64);
    EXPECT_EQ(all[0] & repeated[0], repeated[0]);
    EXPECT_EQ(all[1] & repeated[1], repeated[1]);
}
