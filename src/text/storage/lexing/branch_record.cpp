// The branch record's operations on branch points and fail ranges: entering, completing and
// reopening branch points, the fail ranges in their order, the rewind target of a pending fail,
// what a line start clears, and how far back over lines a caller restarts.
#include "text/storage/lexing/syntax_lexer.h"

#include <algorithm>

namespace {

// Comparator for lower_bound, which finds the first record at or after a position. It relies on
// both record lists staying sorted by position.
bool by_position(const BranchPointRecord& record, int64_t position) {
    return record.position < position;
}

// Needed after an open range gets its start, since its place in the order changes. Being stable,
// the sort leaves ranges with equal starts as they stood.
void sort_fail_ranges(std::vector<FailRange>& ranges) {
    std::stable_sort(ranges.begin(), ranges.end(), fail_range_before);
}

} // namespace

bool fail_range_before(const FailRange& a, const FailRange& b) {
    const bool a_known = a.start >= 0;
    const bool b_known = b.start >= 0;
    if (a_known != b_known)
        return a_known;
    return a_known ? a.start < b.start : a.end < b.end;
}

// Looks for the branch point among the active records, then the completed ones, and adds a new
// record only when neither list holds it at this position.
int branch_record::enter_branch(BranchPointRecord record) {
    const int64_t at = record.position;
    const uint32_t branch = record.branch_point;
    entered.push_back(at);
    int64_t retried = -1;
    // A retry is meant for the innermost active record of the branch point, so that one's position
    // is found first. The same branch point entered further out must not use up the retry.
    if (branch == retry_branch) {
        for (auto it = active.rbegin(); it != active.rend(); ++it) {
            if (it->branch_point == branch) {
                retried = it->position;
                break;
            }
        }
    }
    for (auto it = active.rbegin(); it != active.rend() && it->position >= at; ++it) {
        if (it->position != at || it->branch_point != branch)
            continue;
        // The alternative steps at most one past the last and stays there, which marks the record
        // as exhausted. With last_alternative 1, a record at 1 moves to 2 and the call returns -1.
        if (branch == retry_branch && retried == at) {
            if (it->alternative <= it->last_alternative)
                ++it->alternative;
            retry_branch = 0;
        }
        return it->alternative <= it->last_alternative ? it->alternative : -1;
    }
    for (auto it = std::lower_bound(completed.begin(), completed.end(), at, by_position);
         it != completed.end() && it->position == at; ++it) {
        if (it->branch_point != branch)
            continue;
        // Copied, because the erase below invalidates the iterator. The range remembered at
        // completion goes back into the fail ranges even when no alternative is left.
        const BranchPointRecord done = *it;
        if (done.range_start != -1 || done.range_end != -1)
            add_fail_range(done.range_start, done.range_end);
        if (done.alternative > done.last_alternative)
            return -1;
        completed.erase(it);
        active.insert(std::lower_bound(active.begin(), active.end(), at, by_position), done);
        return done.alternative;
    }
    // With no active or completed record here, the retry still has to skip the failed first
    // alternative, so the new record starts at 1.
    if (restart_position == -1 && branch == retry_branch) {
        record.alternative = 1;
        retry_branch = 0;
    }
    // Inserted after records at the same position, so that scans from the back meet the latest
    // entered first.
    const auto after = std::upper_bound(active.begin(), active.end(), at,
                                        [](int64_t p, const BranchPointRecord& r) { return p < r.position; });
    active.insert(after, record);
    return record.alternative;
}

bool branch_record::complete_branch(int64_t end, uint32_t branch) {
    if (branch == 0)
        return false;
    // Records starting at or after the pop cannot be what it closes. The nearest one before it
    // must belong to this branch point, otherwise nothing changes.
    auto it = active.rbegin();
    while (it != active.rend() && it->position >= end)
        ++it;
    if (it == active.rend() || it->branch_point != branch)
        return false;
    BranchPointRecord done = *it;
    done.end = end;
    // An alternative other than 0 means an earlier one was given up. The first range ending at or
    // after the pop gets this record's position if its start is open: a record at 10 popped at 40
    // turns {-1, 60} into {10, 60}, which the next loop copies into the record.
    if (done.alternative != 0 && !fail_ranges.empty()) {
        for (FailRange& range : fail_ranges) {
            if (range.end < end)
                continue;
            if (range.start < 0) {
                range.start = done.position;
                sort_fail_ranges(fail_ranges);
            }
            break;
        }
        for (const FailRange& range : fail_ranges) {
            if (range.start == done.position && range.end >= end) {
                done.range_start = range.start;
                done.range_end = range.end;
                break;
            }
        }
    }
    // next(it).base() is the forward iterator to the same element that the reverse iterator it
    // refers to.
    active.erase(std::next(it).base());
    completed.insert(std::lower_bound(completed.begin(), completed.end(), done.position, by_position), done);
    return true;
}

// Inserts in order or widens one existing range: adding {15, 30} to {10, 20} gives {10, 30}. A
// later range that the widened one now overlaps stays separate, which in_fail_range copes with
// because it goes by start.
void branch_record::add_fail_range(int64_t start, int64_t end) {
    const FailRange added{start, end};
    for (size_t i = 0; i < fail_ranges.size(); ++i) {
        FailRange& range = fail_ranges[i];
        if (!fail_range_before(range, added)) {
            if (start >= 0) {
                if (range.start < 0 || range.start > end) {
                    fail_ranges.insert(fail_ranges.begin() + std::ptrdiff_t(i), added);
                } else {
                    range.start = start;
                    range.end = std::max(range.end, end);
                }
            } else if (range.start >= 0 || range.end != end) {
                // Known ranges sort before open ones, so only open ranges get here, and one with
                // the same end is a duplicate and is dropped.
                fail_ranges.insert(fail_ranges.begin() + std::ptrdiff_t(i), added);
            }
            return;
        }
        if (start >= 0 && range.start >= 0 && range.end >= start) {
            range.end = std::max(range.end, end);
            return;
        }
    }
    fail_ranges.push_back(added);
}

// Takes the innermost record of the failed branch point that still has an alternative. The pending
// fail itself stays set until reset_transient. With no such record, all active ones are dropped.
int64_t branch_record::rewind_target() {
    if (fail_branch == 0)
        return -1;
    for (size_t i = active.size(); i-- > 0;) {
        const BranchPointRecord& record = active[i];
        if (record.branch_point == fail_branch && record.position <= fail_position &&
            record.alternative <= record.last_alternative) {
            active.resize(i + 1);
            return record.position;
        }
    }
    active.clear();
    return -1;
}

// Merges both lists in position order, so each stays sorted without another sort. Spans are
// half-open: a record popped exactly at position stays completed.
void branch_record::reopen_at(int64_t position) {
    const auto spans = [&](const BranchPointRecord& r) { return r.position <= position && position < r.end; };
    if (std::none_of(completed.begin(), completed.end(), spans))
        return;
    std::vector<BranchPointRecord> still_active;
    std::vector<BranchPointRecord> still_completed;
    still_active.reserve(active.size() + completed.size());
    size_t a = 0;
    size_t c = 0;
    while (a < active.size() || c < completed.size()) {
        if (c < completed.size() && (a == active.size() || completed[c].position <= active[a].position)) {
            BranchPointRecord record = completed[c++];
            if (spans(record)) {
                record.end = record.range_start = record.range_end = -1;
                still_active.push_back(record);
            } else {
                still_completed.push_back(record);
            }
        } else {
            still_active.push_back(active[a++]);
        }
    }
    active = std::move(still_active);
    completed = std::move(still_completed);
}

bool branch_record::in_fail_range(int64_t position) {
    if (fail_ranges.empty())
        return false;
    // Open ranges sort last, so the back one tells whether there are any. The query then fixes
    // their start from the branch being retried or, without a retry, from the innermost active
    // record past its first alternative.
    if (restart_position == -1 && fail_ranges.back().start < 0) {
        const BranchPointRecord* found = nullptr;
        if (retry_branch != 0) {
            for (auto it = active.rbegin(); it != active.rend() && !found; ++it)
                if (it->branch_point == retry_branch)
                    found = &*it;
            for (auto it = completed.begin(); it != completed.end() && !found; ++it)
                if (it->branch_point == retry_branch)
                    found = &*it;
        } else {
            for (auto it = active.rbegin(); it != active.rend() && !found; ++it)
                if (it->alternative != 0)
                    found = &*it;
        }
        if (found) {
            for (FailRange& range : fail_ranges)
                if (range.start < 0)
                    range.start = found->position;
            sort_fail_ranges(fail_ranges);
        }
    }
    for (const FailRange& range : fail_ranges) {
        // Sorted starts allow the early exit. A range still open has start -1 and so covers
        // everything before its end: {-1, 50} holds 30.
        if (range.start > position)
            return false;
        if (position < range.end)
            return true;
    }
    return false;
}

void branch_record::on_line_start(int64_t position) {
    // Records at or past the edit floor describe text that has changed. Those between the restart
    // line and the floor are kept.
    if (restart_position == position && edit_floor > position) {
        while (!active.empty() && active.back().position >= edit_floor)
            active.pop_back();
        while (!completed.empty() && completed.back().position >= edit_floor)
            completed.pop_back();
    }
    // Ranges are forgotten only once lexing reaches the reset position with no fail pending. A
    // line before it with a retry outstanding cancels the reset, and the ranges stay.
    if (range_reset_position == position && fail_branch == 0) {
        fail_ranges.clear();
        retry_branch = 0;
        range_reset_position = -1;
    } else if (range_reset_position != -1 && position < range_reset_position && retry_branch != 0) {
        range_reset_position = -1;
    }
}

void branch_record::forget_unentered(int64_t start, int64_t end) {
    const auto stale = [&](const BranchPointRecord& r) {
        return r.position >= start && r.position < end &&
               std::find(entered.begin(), entered.end(), r.position) == entered.end();
    };
    std::erase_if(active, stale);
    std::erase_if(completed, stale);
    // Emptied so that the next line's check sees only its own entries.
    entered.clear();
}

std::pair<size_t, int64_t> token_lines_back(const std::vector<token_run>& tokens, int64_t end_position,
                                            int64_t target) {
    if (tokens.empty())
        return {0, 0};
    size_t count = 1;
    int64_t code_points = tokens.back().end - tokens.back().begin;
    for (size_t i = tokens.size() - 1; i-- > 0;) {
        const token_run& token = tokens[i];
        const bool line_feed = token.end > token.begin && token.end[-1] == U'\n';
        // The tail dropped so far starts at end_position - code_points, and must start strictly
        // before target. With lines starting at 0, 10 and 20 and the end at 30, target 25 drops 10
        // code points, but target 20 drops 20.
        if (line_feed && end_position - code_points < target)
            break;
        ++count;
        code_points += token.end - token.begin;
    }
    return {count, code_points};
}
