// The branch record's operations, each against small tables of records and ranges: entering a
// branch point again after fails, completing, the order and merging of fail ranges, rewind
// targets, reopening, membership with open starts, what a line start clears, and how far back
// over lines a restart goes.
#include "text/storage/lexing/syntax_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Named, since the test batches share one translation unit.
namespace branch_record_test {

BranchPointRecord branch(int64_t position, uint32_t point, uint8_t last = 1) {
    BranchPointRecord record;
    record.position = position;
    record.branch_point = point;
    record.last_alternative = last;
    return record;
}

std::string ranges(const branch_record& record) {
    std::string out;
    for (const FailRange& range : record.fail_ranges)
        out += "(" + std::to_string(range.start) + "," + std::to_string(range.end) + ")";
    return out;
}

std::string positions(const std::vector<BranchPointRecord>& records) {
    std::string out;
    for (const BranchPointRecord& record : records)
        out += std::to_string(record.position) + ":" + std::to_string(record.branch_point) + "/" +
               std::to_string(record.alternative) + " ";
    return out;
}

// What the lexer does on a fail of point at position: the fail, the retry and the rewind.
int64_t fail(branch_record& record, uint32_t point, int64_t position) {
    record.fail_position = position;
    record.fail_branch = point;
    record.retry_branch = point;
    return record.rewind_target();
}

TEST(branch_record, three_alternatives_are_tried_in_turn_then_none) {
    branch_record record;
    EXPECT_EQ(record.enter_branch(branch(10, 7, 2)), 0);
    std::vector<int> taken;
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(fail(record, 7, 15), 10);
        record.reopen_at(10);
        record.reset_transient();
        taken.push_back(record.enter_branch(branch(10, 7, 2)));
    }
    EXPECT_EQ(taken, (std::vector<int>{1, 2, -1}));
    EXPECT_EQ(record.retry_branch, 0u) << "entering consumes the retry";
    // Exhausted: a fail finds no record left to rewind to.
    EXPECT_EQ(fail(record, 7, 15), -1);
    EXPECT_TRUE(record.active.empty());
}

TEST(branch_record, entering_again_takes_the_record_back_from_completed) {
    branch_record record;
    EXPECT_EQ(record.enter_branch(branch(10, 1)), 0);
    EXPECT_EQ(record.enter_branch(branch(30, 2)), 0);
    EXPECT_TRUE(record.complete_branch(40, 2));
    EXPECT_EQ(positions(record.active), "10:1/0 ");
    EXPECT_EQ(positions(record.completed), "30:2/0 ");
    // Lexing the same text again re-enters the completed record unchanged.
    EXPECT_EQ(record.enter_branch(branch(30, 2)), 0);
    EXPECT_EQ(positions(record.active), "10:1/0 30:2/0 ");
    EXPECT_TRUE(record.completed.empty());

    // A completed record that used every alternative stays completed and gives none.
    branch_record spent;
    BranchPointRecord done = branch(5, 3);
    done.alternative = 2;
    done.end = 9;
    spent.completed.push_back(done);
    EXPECT_EQ(spent.enter_branch(branch(5, 3)), -1);
    EXPECT_EQ(spent.completed.size(), 1u);

    // A completed record brings its remembered fail range back.
    branch_record remembered;
    done.alternative = 1;
    done.range_start = 5;
    done.range_end = 8;
    remembered.completed.push_back(done);
    EXPECT_EQ(remembered.enter_branch(branch(5, 3)), 1);
    EXPECT_EQ(ranges(remembered), "(5,8)");
}

TEST(branch_record, a_retry_pending_before_any_record_starts_at_the_second_alternative) {
    branch_record record;
    record.retry_branch = 4;
    EXPECT_EQ(record.enter_branch(branch(3, 4)), 1);
    EXPECT_EQ(record.retry_branch, 0u);
    // Not while the storage is restarting lines below its edit floor.
    branch_record restarting;
    restarting.retry_branch = 4;
    restarting.restart_position = 0;
    EXPECT_EQ(restarting.enter_branch(branch(3, 4)), 0);
    EXPECT_EQ(restarting.retry_branch, 4u);
}

TEST(branch_record, completing_checks_only_the_newest_record_before_the_end) {
    struct complete_case {
        const char* name;
        int64_t end;
        uint32_t point;
        bool completed;
    };
    const complete_case cases[] = {
        {"the newest record before the end", 50, 2, true},
        {"another branch point is newer", 50, 1, false},
        {"records at or after the end are passed over", 20, 1, true},
        {"no branch point", 50, 0, false},
        {"nothing before the end", 10, 1, false},
    };
    for (const complete_case& c : cases) {
        branch_record record;
        record.enter_branch(branch(10, 1));
        record.enter_branch(branch(20, 2));
        EXPECT_EQ(record.complete_branch(c.end, c.point), c.completed) << c.name;
        if (c.completed) {
            ASSERT_EQ(record.completed.size(), 1u) << c.name;
            EXPECT_EQ(record.completed[0].end, c.end) << c.name;
            EXPECT_EQ(record.active.size(), 1u) << c.name;
        }
    }
}

TEST(branch_record, completing_a_retried_branch_closes_and_remembers_its_fail_range) {
    branch_record record;
    BranchPointRecord retried = branch(10, 1);
    retried.alternative = 1;
    record.active.push_back(retried);
    record.add_fail_range(-1, 25);
    EXPECT_TRUE(record.complete_branch(30, 1));
    EXPECT_EQ(ranges(record), "(-1,25)") << "a range that ends before the pop stays open";
    EXPECT_EQ(record.completed[0].range_start, -1);
    // The first range that reaches the end gets the record's start when its own is open.
    branch_record closing;
    closing.active.push_back(retried);
    closing.add_fail_range(-1, 40);
    EXPECT_TRUE(closing.complete_branch(30, 1));
    EXPECT_EQ(ranges(closing), "(10,40)");
    EXPECT_EQ(closing.completed[0].range_start, 10);
    EXPECT_EQ(closing.completed[0].range_end, 40);
}

TEST(branch_record, fail_ranges_merge_in_order) {
    struct add_case {
        const char* name;
        std::vector<FailRange> before;
        FailRange added;
        const char* after;
    };
    const add_case cases[] = {
        {"extends the range it overlaps, not the next", {{5, 12}, {15, 30}}, {10, 20}, "(5,20)(15,30)"},
        {"an open range is kept once", {{5, 12}, {-1, 40}}, {-1, 40}, "(5,12)(-1,40)"},
        {"open ranges by end", {{-1, 40}}, {-1, 20}, "(-1,20)(-1,40)"},
        {"before a later range", {{30, 40}}, {5, 10}, "(5,10)(30,40)"},
        {"takes over a range it reaches", {{8, 12}}, {5, 10}, "(5,12)"},
        {"known before open", {{-1, 12}}, {5, 10}, "(5,10)(-1,12)"},
        {"appended at the end", {{1, 2}}, {5, 10}, "(1,2)(5,10)"},
        {"into nothing", {}, {-1, 7}, "(-1,7)"},
    };
    for (const add_case& c : cases) {
        branch_record record;
        record.fail_ranges = c.before;
        record.add_fail_range(c.added.start, c.added.end);
        EXPECT_EQ(ranges(record), c.after) << c.name;
    }
}

TEST(branch_record, rewind_targets) {
    branch_record idle;
    idle.enter_branch(branch(10, 1));
    EXPECT_EQ(idle.rewind_target(), -1) << "no fail pending";
    EXPECT_EQ(idle.active.size(), 1u);

    branch_record record;
    record.enter_branch(branch(10, 1));
    record.enter_branch(branch(20, 2));
    record.enter_branch(branch(30, 1));
    record.fail_branch = 1;
    record.fail_position = 25;
    EXPECT_EQ(record.rewind_target(), 10) << "the newest record of the point at or before the fail";
    EXPECT_EQ(positions(record.active), "10:1/0 ");

    record.fail_branch = 3;
    EXPECT_EQ(record.rewind_target(), -1);
    EXPECT_TRUE(record.active.empty()) << "no usable record empties the list";
}

TEST(branch_record, reopening_inside_a_completed_span_makes_it_active_again) {
    branch_record record;
    record.enter_branch(branch(10, 1));
    record.complete_branch(20, 1);
    record.enter_branch(branch(30, 2));
    record.complete_branch(40, 2);
    record.enter_branch(branch(35, 3));
    record.reopen_at(25);
    EXPECT_EQ(positions(record.active), "35:3/0 ") << "nothing spans 25";
    record.reopen_at(30);
    EXPECT_EQ(positions(record.active), "30:2/0 35:3/0 ");
    EXPECT_EQ(record.active[0].end, -1);
    EXPECT_EQ(positions(record.completed), "10:1/0 ");
    record.reopen_at(20);
    EXPECT_EQ(record.completed.size(), 1u) << "a span ends before its end position";
}

TEST(branch_record, membership_of_fail_ranges) {
    branch_record record;
    record.fail_ranges = {{5, 12}};
    EXPECT_TRUE(record.in_fail_range(5)) << "at the start";
    EXPECT_FALSE(record.in_fail_range(12)) << "at the end";
    EXPECT_FALSE(record.in_fail_range(4));

    // Open starts take the last active record of the retry branch.
    branch_record retrying;
    retrying.enter_branch(branch(3, 1));
    retrying.enter_branch(branch(8, 2));
    retrying.retry_branch = 1;
    retrying.fail_ranges = {{-1, 20}};
    EXPECT_FALSE(retrying.in_fail_range(2));
    EXPECT_EQ(ranges(retrying), "(3,20)");
    EXPECT_TRUE(retrying.in_fail_range(3));

    // Without a retry, the last active record on a later alternative.
    branch_record later;
    later.enter_branch(branch(3, 1));
    later.active[0].alternative = 1;
    later.enter_branch(branch(8, 2));
    later.fail_ranges = {{-1, 20}};
    EXPECT_TRUE(later.in_fail_range(4));
    EXPECT_EQ(ranges(later), "(3,20)");

    // While restarting, open ranges stay open and hold every position below their end once no
    // known range starts after the position.
    branch_record restarting;
    restarting.restart_position = 0;
    restarting.retry_branch = 1;
    restarting.enter_branch(branch(3, 1));
    restarting.fail_ranges = {{30, 40}, {-1, 20}};
    EXPECT_FALSE(restarting.in_fail_range(2)) << "the range at 30 starts after it";
    EXPECT_TRUE(restarting.in_fail_range(35));
    restarting.fail_ranges = {{-1, 20}};
    EXPECT_TRUE(restarting.in_fail_range(0));
    EXPECT_EQ(ranges(restarting), "(-1,20)");
}

TEST(branch_record, a_line_start_clears_what_the_edit_made_stale) {
    branch_record record;
    record.enter_branch(branch(10, 1));
    record.enter_branch(branch(50, 1));
    record.complete_branch(60, 1);
    record.enter_branch(branch(70, 2));
    record.edit_floor = 40;
    record.restart_position = 0;
    record.on_line_start(5);
    EXPECT_EQ(record.active.size(), 2u) << "only at the restart position";
    record.on_line_start(0);
    EXPECT_EQ(positions(record.active), "10:1/0 ");
    EXPECT_TRUE(record.completed.empty());

    branch_record ranges_reset;
    ranges_reset.fail_ranges = {{5, 9}};
    ranges_reset.retry_branch = 3;
    ranges_reset.range_reset_position = 20;
    ranges_reset.fail_branch = 3;
    ranges_reset.on_line_start(20);
    EXPECT_EQ(ranges_reset.fail_ranges.size(), 1u) << "kept while a fail is pending";
    ranges_reset.fail_branch = 0;
    ranges_reset.on_line_start(20);
    EXPECT_TRUE(ranges_reset.fail_ranges.empty());
    EXPECT_EQ(ranges_reset.retry_branch, 0u);
    EXPECT_EQ(ranges_reset.range_reset_position, -1);

    branch_record earlier;
    earlier.retry_branch = 3;
    earlier.range_reset_position = 20;
    earlier.on_line_start(10);
    EXPECT_EQ(earlier.range_reset_position, -1) << "a retry below the reset position drops it";
}

TEST(branch_record, a_line_lexed_again_drops_the_records_of_marks_it_no_longer_holds) {
    branch_record record;
    record.enter_branch(branch(5, 1));
    record.complete_branch(8, 1);
    record.enter_branch(branch(12, 1));
    record.enter_branch(branch(15, 2));
    record.enter_branch(branch(30, 1));
    record.forget_unentered(0, 100);
    // Lexing the line [10, 20) again meets only the mark at 15; those at 5 and 30 lie outside it.
    record.enter_branch(branch(15, 2));
    record.forget_unentered(10, 20);
    EXPECT_EQ(positions(record.active), "15:2/0 30:1/0 ");
    EXPECT_EQ(positions(record.completed), "5:1/0 ");
    EXPECT_TRUE(record.entered.empty());
}

TEST(branch_record, token_lines_back_goes_to_a_line_start_before_the_target) {
    // "ab\n" "cd\n" "ef" as tokens ab, \n, cd, \n, ef: positions 0..8.
    const std::u32string text = U"ab\ncd\nef";
    const char32_t* t = text.data();
    const std::vector<token_run> tokens = {
        {t, t + 2}, {t + 2, t + 3}, {t + 3, t + 5}, {t + 5, t + 6}, {t + 6, t + 8}};
    struct back_case {
        int64_t target;
        size_t tokens;
        int64_t code_points;
    };
    const back_case cases[] = {
        {7, 1, 2},                        // inside the last line: that line only
        {6, 3, 5},                        // exactly at its start: one line more
        {4, 3, 5}, {3, 5, 8}, {-1, 5, 8}, // before the first token: everything
    };
    for (const back_case& c : cases) {
        const auto [count, code_points] = token_lines_back(tokens, 8, c.target);
        EXPECT_EQ(count, c.tokens) << c.target;
        EXPECT_EQ(code_points, c.code_points) << c.target;
    }
    EXPECT_EQ(token_lines_back({}, 0, 0), (std::pair<size_t, int64_t>{0, 0}));
}

} // namespace branch_record_test
