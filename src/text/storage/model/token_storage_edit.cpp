// Edits and incremental lexing: the touched lines are re-lexed at once, later lines lazily from
// relex points; cross-line branches that fail rewind the lexing.
#include "text/storage/model/token_storage.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace {

constexpr size_t run_reserve = 1638;
// A rewind that keeps asking to restart is given up after this many rounds; the text stays as lexed.
constexpr int restart_limit = 64;
constexpr int reopen_line_limit = 128;

bool chain_holds(const lexer_state* state, uint32_t branch_id) {
    for (; state; state = state->parent)
        if (state->branch_id == branch_id)
            return true;
    return false;
}

// The lines of text, each followed by a 0 for the lexer.
struct line_buffer {
    std::u32string text;
    std::vector<size_t> starts; // offset of each line in text
    std::vector<size_t> lengths;

    explicit line_buffer(const std::u32string& source) {
        text.reserve(source.size() + source.size() / 16 + 2);
        size_t i = 0;
        while (i < source.size()) {
            const size_t lf = source.find(U'\n', i);
            const size_t end = lf == std::u32string::npos ? source.size() : lf + 1;
            starts.push_back(text.size());
            lengths.push_back(end - i);
            text.append(source, i, end - i);
            text.push_back(0);
            i = end;
        }
    }
};

} // namespace

// Walks back over chunks to the nearest line break, a node without one passed in one step: typing
// at many carets leaves long lines of small unlexed chunks until they are lexed, and every insertion
// asks for its line's start.
int64_t TokenStorage::line_start(int64_t position) {
    chunk_cursor first;
    return line_start(position, first);
}

int64_t TokenStorage::line_start(int64_t position, chunk_cursor& first) {
    const chunk_cursor c = locate(position);
    int64_t p = std::clamp<int64_t>(position, 0, size()) - c.offset;
    chunk_node* node = c.node;
    uint32_t index = c.index;
    for (;;) {
        if (index == node->count && node->own.line_breaks == 0) {
            p -= node->own.characters;
        } else {
            const void* hit = memrchr(node->line_break_flags, 1, index);
            const uint32_t from =
                hit ? uint32_t(static_cast<const uint8_t*>(hit) - node->line_break_flags) + 1 : 0;
            p -= chunk_tree::slot_characters(node, from, index);
            if (hit || !node->prev) {
                first = {node, from, 0};
                // The line may begin with the next node.
                while (first.index == first.node->count && first.node->next)
                    first = {first.node->next, 0, 0};
                return p;
            }
        }
        if (!node->prev) {
            first = {node, 0, 0};
            return p;
        }
        node = node->prev;
        index = node->count;
    }
}

int64_t TokenStorage::line_end(int64_t position) {
    const chunk_cursor c = locate(position);
    int64_t p = std::clamp<int64_t>(position, 0, size()) - c.offset;
    const chunk_node* node = c.node;
    uint32_t index = c.index;
    for (;;) {
        if (index == 0 && node->own.line_breaks == 0) {
            p += node->own.characters;
        } else {
            const void* hit = std::memchr(node->line_break_flags + index, 1, node->count - index);
            const uint32_t to =
                hit ? uint32_t(static_cast<const uint8_t*>(hit) - node->line_break_flags) + 1 : node->count;
            p += chunk_tree::slot_characters(node, index, to);
            if (hit)
                return p;
        }
        if (!node->next)
            return p;
        node = node->next;
        index = 0;
    }
}

void TokenStorage::add_relex_point(int64_t position) {
    auto it = std::lower_bound(relex_points_.begin(), relex_points_.end(), position);
    if (it == relex_points_.end() || *it != position)
        relex_points_.insert(it, position);
}

void TokenStorage::settle_lexing() {
    branches_.reset_scratch();
    branches_.edit_floor = branches_.restart_position = branches_.range_reset_position = -1;
}

void TokenStorage::insert(int64_t position, u32_range text, lexer_scratch& scratch) {
    if (text.begin == text.end)
        return;
    const int64_t n = size();
    if (position < 0 || position > n)
        return;
    if (n > 0 && position == n) {
        const int64_t last_line = line_start(n);
        if (n - last_line >= int64_t(unlexed_line_length)) {
            append_to_long_line(last_line, text, scratch);
            return;
        }
    }
    edit(position, position, text, scratch);
}

void TokenStorage::erase(text_region region, lexer_scratch& scratch) {
    if (region.a == region.b)
        return;
    replace(region, u32_range(), scratch);
}

void TokenStorage::replace(text_region region, u32_range text, lexer_scratch& scratch) {
    int64_t s = std::clamp<int64_t>(region.a, 0, size());
    int64_t t = std::clamp<int64_t>(region.b, 0, size());
    if (s > t)
        std::swap(s, t);
    if (s == t && text.begin == text.end)
        return;
    edit(s, t, text, scratch);
}

// Appending to a last line too long to lex: the new code points up to the first line feed join
// the line unlexed, in the scope of the initial state; the rest is lexed as usual.
void TokenStorage::append_to_long_line(int64_t, u32_range text, lexer_scratch& scratch) {
    const char32_t* lf = std::find(text.begin, text.end, U'\n');
    const char32_t* head_end = lf == text.end ? text.end : lf + 1;
    const chunk_cursor last = before_phantoms(tree_.prev_text_chunk(tree_.end_cursor()));
    const chunk* last_chunk = tree_.chunk_at(tree_.prev_text_chunk(tree_.end_cursor()));
    std::u32string joined(last_chunk->characters(), last_chunk->count);
    joined.append(text.begin, head_end);
    const int64_t joined_start = size() - last_chunk->count;
    std::vector<token_run> runs;
    cut_token_pieces(joined.data(), joined.data() + joined.size(), initial_state()->scope, runs);
    const chunk_cursor at = tree_.erase_chunks(last, tree_.end_cursor());
    insert_runs(at, joined_start, runs.data(), runs.size());
    if (head_end == text.end)
        return;
    edit(size(), size(), u32_range(head_end, text.end), scratch);
}

void TokenStorage::edit(int64_t s, int64_t t, u32_range text, lexer_scratch& scratch) {
    // Destroyed when the edit is done; their chunks leave the tree with the text they stood in.
    std::vector<phantom_record> removed_phantoms;
    adjust_phantoms(s, t, text.end - text.begin, removed_phantoms);
    edit_text(s, t, text, scratch);
    if (phantoms_resorted_)
        reorder_phantom_runs();
}

void TokenStorage::edit_text(int64_t s, int64_t t, u32_range text, lexer_scratch& scratch) {
    if (size() == 0) {
        const lexer_state* start = initial_state();
        const chunk_cursor at = tree_.erase_chunks(tree_.begin_cursor(), tree_.end_cursor());
        invalidate_locate_cache();
        if (branches_.edit_floor < 0 || branches_.edit_floor > 0)
            branches_.edit_floor = 0;
        lex_and_insert(at, 0, start, std::u32string(text.begin, text.end), scratch);
        if (relex_points_.empty())
            settle_lexing();
        return;
    }
    int64_t first_line = line_start(s);
    // The empty last line after a final line feed holds no chunk for a state: start on the line before.
    if (first_line == size())
        first_line = line_start(first_line - 1);

    branches_.reset_scratch();
    if (branches_.edit_floor < 0 || branches_.edit_floor > first_line)
        branches_.edit_floor = first_line;
    reopen_branches(s, first_line);

    const lexer_state* start = line_state(locate(first_line));
    if (!start)
        start = initial_state();
    const int64_t line_after = line_end(t);
    std::u32string lines = this->text(first_line, s);
    lines.append(text.begin, text.end);
    lines += this->text(t, line_after);
    // A range reset an earlier edit left on these lines is done: they are lexed again below with
    // the record just emptied. Left standing, it would drop the retry of a fail that rewinds to it
    // later, and the branch would take the same alternative again. One after them moves with the
    // text. (The reset this edit sets lies before first_line.)
    int64_t& range_reset = branches_.range_reset_position;
    if (range_reset >= first_line && range_reset < line_after)
        range_reset = -1;
    else if (range_reset >= line_after)
        range_reset += int64_t(lines.size()) - (line_after - first_line);

    // Points after the edit move to where they stand once the lines are erased; inserting the new
    // lines shifts them on by their length.
    // A point at the first line's start names the line before it, which the edit does not lex.
    const bool line_before_pending =
        std::binary_search(relex_points_.begin(), relex_points_.end(), first_line);
    std::erase_if(relex_points_, [&](int64_t p) { return p >= first_line && p < line_after; });
    for (int64_t& p : relex_points_)
        if (p >= line_after)
            p -= line_after - first_line;

    // The phantoms at both ends go too: inserting the lines puts every phantom of the stretch back.
    const chunk_cursor from = before_phantoms(locate(first_line));
    const chunk_cursor to = locate(line_after);
    const chunk_cursor at = tree_.erase_chunks(from, to);
    invalidate_locate_cache();
    lex_and_insert(at, first_line, start, std::move(lines), scratch);
    if (line_before_pending && first_line > 0)
        add_relex_point(first_line);
    if (branches_.restart_position >= 0)
        tokenise_to(std::min(size(), branches_.edit_floor));
    else if (relex_points_.empty())
        settle_lexing();
}

void TokenStorage::lex_and_insert(chunk_cursor at, int64_t position, const lexer_state* state,
                                  std::u32string text, lexer_scratch& scratch) {
    const int64_t length = int64_t(text.size());
    lexed_by_edit_ += length;
    for (int64_t& p : relex_points_)
        if (p >= position)
            p += length;
    runs_.clear();
    runs_.reserve(run_reserve);
    const line_buffer lines(text);
    bool mark_after = false;
    int64_t fail_line = -1;
    // Starts of the lines after a fail that carry its line's state without being lexed.
    std::vector<int64_t> carried_lines;
    {
        std::lock_guard lock(syntax_->lock());
        Lexer& lexer = lexer_locked();
        struct line_start_record {
            size_t run_index;
            int64_t position;
            const lexer_state* state;
        };
        std::vector<line_start_record> produced;
        int64_t pos = position;
        int rewinds = 0;
        size_t line = 0;
        for (; line < lines.starts.size(); ++line) {
            const char32_t* begin = lines.text.data() + lines.starts[line];
            const size_t n = lines.lengths[line];
            produced.push_back({runs_.size(), pos, state});
            branches_.reset_transient();
            state = lex_line(lexer, scratch, state, begin, n, runs_, pos, branches_, capture_);
            lines_end_in_branches_ = lines_end_in_branches_ || inside_branch(state);
            branches_.forget_unentered(pos, pos + int64_t(n));
            pos += int64_t(n);
            if (!branches_.rewind_requested())
                continue;
            if (++rewinds > restart_limit) {
                branches_.reset_transient();
                continue;
            }

            const int64_t target = branches_.rewind_target();
            if (target >= position) {
                // The branch began inside this text: lex again from the start of a line before it.
                const auto [count, code_points] = token_lines_back(runs_, pos, target);
                const int64_t back_to = pos - code_points;
                size_t back = produced.size() - 1;
                while (back > 0 && produced[back].position > back_to)
                    --back;
                runs_.resize(produced[back].run_index);
                state = produced[back].state;
                pos = produced[back].position;
                produced.resize(back);
                branches_.reopen_at(pos);
                branches_.reset_transient();
                // The loop's increment lands on line back.
                line = back - 1;
                continue;
            }
            if (position == 0 || tree_.is_begin(at)) {
                branches_.reset_transient();
                continue;
            }
            const chunk_cursor before = tree_.prev_text_chunk(at);
            const int64_t restart =
                target >= 0 ? line_start(target) : find_branch_line(branches_, false, before, position - 1);
            if (target < 0)
                branches_.retry_branch = 0;
            branches_.reset_transient();
            if (restart < 0 || restart >= position)
                continue;
            branches_.reopen_at(restart);
            mark_relex(restart);
            // Lexing from the restart may meet the stored states before it reaches the fail again:
            // the failing line stays marked so that the fail is seen and rewound with a record.
            fail_line = produced.back().position;
            // The rest is lexed again from the restart: until then it carries the state of the
            // line just lexed.
            const lexer_state* carried = produced.back().state;
            int64_t carried_at = pos;
            for (size_t rest = line + 1; rest < lines.starts.size(); ++rest) {
                carried_lines.push_back(carried_at);
                carried_at += int64_t(lines.lengths[rest]);
                const char32_t* rest_begin = lines.text.data() + lines.starts[rest];
                const size_t first_run = runs_.size();
                cut_token_pieces(rest_begin, rest_begin + lines.lengths[rest], carried->scope, runs_);
                if (runs_.size() > first_run) {
                    runs_[first_run].state = carried;
                    runs_[first_run].lexed_line = 1;
                }
            }
            state = carried;
            break;
        }

        chunk_cursor next = at;
        while (!tree_.is_end(next) && tree_.chunk_at(next)->is_phantom())
            next = tree_.next_chunk(next);
        if (!tree_.is_end(next)) {
            const chunk* following = tree_.chunk_at(next);
            if ((following->flags & chunk_flag::lexed_line) || following->state() != state)
                add_relex_point(position + length);
            else if (!runs_.empty() &&
                     bool(following->flags & chunk_flag::in_branch) != bool(runs_.back().branch_flag))
                mark_after = true;
        }
    }
    insert_runs(at, position, runs_.data(), runs_.size());
    if (mark_after)
        mark_relex(position + length);
    if (fail_line >= 0)
        mark_relex(fail_line);
    // Each carried line is marked on its own: its stored state may agree with the one lexing
    // reaches it in, and stopping there would keep tokens no lexer made, fails unseen among them.
    for (const int64_t carried_line : carried_lines)
        mark_relex(carried_line);
}

void TokenStorage::mark_relex(int64_t position) {
    if (position == -1)
        return;
    const chunk_cursor c = locate(position);
    if (tree_.is_end(c))
        return;
    const int64_t start = line_start(position);
    if (branches_.edit_floor < 0 || branches_.edit_floor > start) {
        if (branches_.restart_position < 0 || branches_.restart_position > start)
            branches_.restart_position = start;
    }
    if (position == start) {
        chunk_cursor first = locate(start);
        while (!tree_.is_end(first) && tree_.chunk_at(first)->is_phantom())
            first = tree_.next_chunk(first);
        position = start + (tree_.is_end(first) ? 0 : tree_.chunk_at(first)->count);
    }
    add_relex_point(position);
}

void TokenStorage::reopen_branches(int64_t s, int64_t line_start_position) {
    chunk_cursor c = locate(s);
    int64_t pos = std::clamp<int64_t>(s, 0, size()) - c.offset;
    int line_feeds = 0;
    int64_t affected = -1;
    bool ended = false;
    while (!ended) {
        if (tree_.is_begin(c)) {
            affected = 0;
            ended = true;
            break;
        }
        c = tree_.prev_text_chunk(c);
        const chunk* ch = tree_.chunk_at(c);
        if (ch->is_phantom()) {
            affected = 0;
            ended = true;
            break;
        }
        pos -= ch->count;
        if (ch->is_line_break() && ++line_feeds > reopen_line_limit)
            return;
        if (!(ch->flags & chunk_flag::in_branch) && !branches_.in_fail_range(pos)) {
            affected = pos + ch->count;
            ended = true;
        }
    }
    // The regions of branch chunks on the line where the affected text begins, and on every line
    // the edit lexes again before it: an edit on the empty line after a final line feed lexes the
    // line before it too.
    const int64_t from = std::min(line_start(affected), line_start_position);
    if (from < affected) {
        chunk_cursor walk = locate(from);
        int64_t p = from;
        while (p < affected && !tree_.is_end(walk)) {
            const chunk* ch = tree_.chunk_at(walk);
            if (ch->flags & chunk_flag::in_branch)
                branches_.add_fail_range(p, p + ch->count);
            p += ch->count;
            walk = tree_.next_chunk(walk);
        }
    }
    if (affected < line_start_position && affected < s) {
        branches_.range_reset_position = affected;
        mark_relex(affected);
    }
}

int64_t TokenStorage::find_branch_line(branch_record& branches, bool inside, chunk_cursor at,
                                       int64_t position) {
    const uint32_t id = branches.fail_branch;
    if (tree_.is_end(at)) {
        if (position == 0)
            return 0;
        position = size() - 1;
    }
    int64_t start = line_start(std::max<int64_t>(position, 0));
    for (;;) {
        const chunk_cursor c = locate(start);
        const lexer_state* state = start == 0        ? syntax_->lexer()->initial_state()
                                   : tree_.is_end(c) ? nullptr
                                                     : tree_.chunk_at(c)->state();
        const bool holds = chain_holds(state, id);
        if (holds == inside)
            return start;
        if (start == 0)
            return -1;
        start = line_start(start - 1);
    }
}

int64_t TokenStorage::branch_restart(branch_record& branches, chunk_cursor at, int64_t position,
                                     const lexer_state* state, bool from_line_start) {
    // The move to the line start comes first: a branch that fails on the first line restarts at 0.
    if (from_line_start) {
        position = line_start(position);
        if (position == 0)
            return 0;
        at = locate(position);
        state = tree_.is_end(at) ? nullptr : tree_.chunk_at(at)->state();
    }
    if (position <= 0 || tree_.is_begin(at))
        return -1;
    const uint32_t id = branches.fail_branch;
    const int64_t target = branches.rewind_target();
    if (target >= 0)
        return line_start(target);
    // Without a record the line found below may hold other branches of the same point before the
    // failing one; a pending retry would hand the next alternative to the first of them. Lexing
    // from there records the failing branch, and its fail comes back with a record to rewind to.
    branches.retry_branch = 0;
    if (chain_holds(state, id)) {
        const int64_t outside = find_branch_line(branches, false, at, position);
        return outside < 0 ? 0 : outside;
    }
    if (branches.edit_floor <= 0)
        return -1;
    const int64_t inside = find_branch_line(branches, true, at, position);
    if (inside < 0)
        return -1;
    return find_branch_line(branches, false, locate(inside), inside);
}

bool TokenStorage::branch_runs_on(int64_t target, int64_t point) {
    if (!lines_end_in_branches_ || target < 0 || target >= size())
        return false;
    const int64_t next_line = line_end(target);
    if (next_line >= size())
        return false;
    // A point where the next line starts says that line's stored state may be out of date: the
    // line holding target may end inside a branch now.
    const bool in_doubt = std::binary_search(relex_points_.begin(), relex_points_.end(), next_line);
    if (!in_doubt && !inside_branch(line_state(locate(next_line))))
        return false;
    // Lines between are lexed as they stand: the branch must still be open where the named one starts.
    const int64_t named = line_start(std::max<int64_t>(point - 1, 0));
    return named <= next_line || inside_branch(line_state(locate(named)));
}

int64_t TokenStorage::branch_restart_at(branch_record& branches, int64_t position, const lexer_state* state) {
    std::lock_guard lock(syntax_->lock());
    lexer_locked();
    return branch_restart(branches, locate(position), position, state, false);
}

void TokenStorage::tokenise_to(int64_t target) {
    // A point inside a line (an insertion left unlexed puts one just after its text) leaves the
    // whole line unlexed, the part before the point too: a target on that line waits on it.
    if (!relex_points_.empty() && target >= 0 && target < size()) {
        const auto next = std::upper_bound(relex_points_.begin(), relex_points_.end(), target);
        if (next != relex_points_.end() && *next < line_end(target))
            target = *next;
    }
    relex(-1, target, -1);
}

void TokenStorage::tokenise_lines(int64_t from, int64_t to) {
    if (relex_points_.empty() || from <= 0) {
        relex(-1, to, -1);
        return;
    }
    relex(line_start(std::min(from, size())), to, -1);
}

text_region TokenStorage::lex_slice(int64_t budget) {
    if (relex_points_.empty())
        return {-1, -1, -1.0};
    return relex(-1, size(), std::max<int64_t>(budget, 1));
}

text_region TokenStorage::relex(int64_t floor, int64_t target, int64_t budget) {
    if (relex_points_.empty()) {
        settle_lexing();
        return {-1, -1, -1.0};
    }
    // Lines before the floor still waiting make the lines from the floor on lexed ahead, from the
    // states stored there. The branch record describes lexing done in text order since the last
    // edit; choices made ahead (a retried branch, records of branch points) would be taken for
    // it when the lexing from above reaches those lines, so the lines ahead get a record of
    // their own, dropped afterwards. A pending restart or fail marks belong to the lexing from
    // above, which then goes first.
    const bool ahead = floor > 0 && relex_points_.front() <= floor && branches_.restart_position < 0 &&
                       branches_.fail_ranges.empty();
    if (!ahead)
        return relex_rounds(-1, target, budget);
    branch_record in_order = std::move(branches_);
    branches_ = branch_record();
    // Restarts at or after the floor stay with the lines ahead.
    branches_.edit_floor = floor;
    const text_region relexed = relex_rounds(floor, target, budget);
    branches_ = std::move(in_order);
    return relexed;
}

text_region TokenStorage::relex_rounds(int64_t floor, int64_t target, int64_t budget) {
    text_region relexed{-1, -1, -1.0};
    const auto first_after_floor = [&] {
        return floor <= 0 ? size_t(0)
                          : size_t(std::upper_bound(relex_points_.begin(), relex_points_.end(), floor) -
                                   relex_points_.begin());
    };
    size_t start = first_after_floor();
    if (start == relex_points_.size())
        return relexed;
    const int64_t first = relex_points_[start];
    if (!(target >= first || branches_.in_fail_range(first))) {
        const chunk_cursor c = locate(first);
        if (branch_runs_on(target, first))
            target = first;
        else if (tree_.is_end(c) || !(tree_.chunk_at(c)->flags & chunk_flag::in_branch))
            return relexed;
    }
    enum class outcome { done, converged, not_converged, restart };
    int64_t keep = -1;
    int64_t bound = -1;
    size_t index = start;
    int restarts = 0;
    bool out_of_budget = false;
    bool stopped_short = false;
    int64_t spent = 0;
    // After a rewind, the line of the fail: lexing from the restart does not stop at agreeing
    // states before it has seen that line again.
    int64_t fail_line = -1;
    std::deque<std::u32string> line_texts;
    std::vector<FailRange> ranges_before_line;
    while (index < relex_points_.size()) {
        const int64_t e = relex_points_[index];
        if (bound >= 0 && e <= bound) {
            ++index;
            continue;
        }
        if (e > target) {
            // A round that stopped short left the next line's stored state behind: lexing on from
            // there would start in the wrong state. It stopped outside any branch, so the lines up
            // to the target are decided.
            if (stopped_short || !branch_runs_on(target, e))
                break;
            target = e;
        }

        outcome result = outcome::done;
        int64_t restart_target = -1;
        int64_t old_first_dirty = -1;
        int64_t rewind_line = -1;
        // The branch point the fail rewinds to, when this round did not lex the text from it.
        int64_t unseen_branch = -1;
        int64_t relexed_end;
        int64_t u;
        runs_.clear();
        line_texts.clear();
        {
            std::lock_guard lock(syntax_->lock());
            Lexer& lexer = lexer_locked();
            invalidate_locate_cache();
            u = e <= 0 ? 0 : line_start(e - 1);
            chunk_cursor line = locate(u);
            const lexer_state* state = u == 0 ? lexer.initial_state() : tree_.chunk_at(line)->state();
            if (!state)
                state = lexer.initial_state();
            int64_t pos = u;
            for (;;) {
                std::u32string& buffer = line_texts.emplace_back();
                const int64_t line_position = pos;
                while (!tree_.is_end(line)) {
                    const chunk* ch = tree_.chunk_at(line);
                    line = tree_.next_chunk(line);
                    if (ch->is_phantom())
                        continue;
                    buffer.append(ch->characters(), ch->count);
                    if (ch->is_line_break())
                        break;
                }
                const size_t n = buffer.size();
                buffer.push_back(0);
                branches_.on_line_start(pos);
                branches_.reset_transient();
                ranges_before_line = branches_.fail_ranges;
                state =
                    lex_line(lexer, own_scratch_, state, buffer.data(), n, runs_, pos, branches_, capture_);
                lines_end_in_branches_ = lines_end_in_branches_ || inside_branch(state);
                branches_.forget_unentered(pos, pos + int64_t(n));
                pos += int64_t(n);
                if (branches_.rewind_requested()) {
                    rewind_line = line_position;
                    result = outcome::restart;
                    // A record of a branch point before this round's first line may belong to a
                    // branch whose context lines not lexed since have closed: the fail may be of a
                    // later branch point. Its range is not trusted; lexing goes back to the
                    // recorded point without a retry and through the fail, which then finds the
                    // record of the branch that really failed.
                    const int64_t recorded = branches_.rewind_target();
                    if (recorded >= 0 && recorded < u) {
                        unseen_branch = recorded;
                        branches_.fail_ranges = ranges_before_line;
                    }
                    break;
                }
                if (branches_.restart_position >= 0) {
                    if (pos >= branches_.edit_floor) {
                        old_first_dirty = branches_.edit_floor;
                        branches_.edit_floor = branches_.restart_position;
                        restart_target = branches_.restart_position;
                        branches_.restart_position = -1;
                        result = outcome::restart;
                        break;
                    }
                    if (tree_.is_end(line)) {
                        result = outcome::done;
                        break;
                    }
                    continue;
                }
                chunk_cursor next = line;
                while (!tree_.is_end(next) && tree_.chunk_at(next)->is_phantom())
                    next = tree_.next_chunk(next);
                if (tree_.is_end(next)) {
                    result = outcome::done;
                    break;
                }
                // Lines after one whose end state is unchanged keep their tokens, so lexing stops
                // there even short of the target: the later stretches still to do have relex points
                // of their own. Without this a reader asking up to the end of the text (every band
                // walk does) would lex the whole rest of it after each typed character.
                const chunk* following = tree_.chunk_at(next);
                const bool same = following->state() == state && !branches_.in_fail_range(pos) &&
                                  !(following->flags & chunk_flag::in_branch);
                if (same && pos > fail_line) {
                    result = outcome::converged;
                    break;
                }
                // Past the target inside a branch, lexing goes on until the branch is decided: a
                // fail further down would take back what the lines up to the target were given.
                if (pos > target && !inside_branch(state)) {
                    result = outcome::not_converged;
                    break;
                }
                // A slice ends after the line that uses up its budget; the rest keeps its point.
                if (budget >= 0 && spent + (pos - u) >= budget) {
                    result = outcome::not_converged;
                    out_of_budget = true;
                    break;
                }
            }
            relexed_end = pos;
        }
        // Lines lexed again on their own keep the fail marks they had: the branch that failed over
        // them may have been decided on lines before these, which this round did not lex.
        std::vector<FailRange> own_ranges = branches_.fail_ranges;
        chunk_cursor old = locate(u);
        for (int64_t p = u; p < relexed_end && !tree_.is_end(old); old = tree_.next_chunk(old)) {
            const chunk* ch = tree_.chunk_at(old);
            if (ch->flags & chunk_flag::in_branch)
                branches_.add_fail_range(p, p + ch->count);
            p += ch->count;
        }
        const chunk_cursor at = tree_.erase_chunks(before_phantoms(locate(u)), locate(relexed_end));
        insert_runs(at, u, runs_.data(), runs_.size());
        relexed.a = relexed.a < 0 ? u : std::min(relexed.a, u);
        relexed.b = std::max(relexed.b, relexed_end);
        spent += relexed_end - u;
        branches_.fail_ranges = std::move(own_ranges);
        if (rewind_line >= 0) {
            // Searched once the lines lexed so far are in place, so that their states are the new ones.
            std::lock_guard lock(syntax_->lock());
            if (unseen_branch >= 0) {
                restart_target = line_start(unseen_branch);
                branches_.retry_branch = 0;
            } else {
                restart_target = branch_restart(branches_, locate(rewind_line), rewind_line, nullptr, true);
            }
            fail_line = rewind_line;
            if (restart_target >= 0)
                branches_.reopen_at(restart_target);
            branches_.reset_transient();
        }

        if (result == outcome::restart) {
            relex_points_.erase(relex_points_.begin() + std::ptrdiff_t(start),
                                relex_points_.begin() + std::ptrdiff_t(index + 1));
            if (floor > 0 && restart_target < floor) {
                // Lexing ahead, a branch that began above the floor failed: the lexing from above
                // rewinds it, once it meets the failing line, which stays marked for it.
                mark_relex(rewind_line);
                index = start;
                break;
            }
            start = 0;
            if (++restarts > restart_limit) {
                index = 0;
                break;
            }
            mark_relex(restart_target);
            // Lexing from the restart may meet the stored states before it reaches the fail again,
            // as when the rewind found no record of the branch and no retry is pending: the failing
            // line stays marked so that the fail is seen once more and rewound with a record.
            if (rewind_line > restart_target && restart_target >= 0)
                mark_relex(rewind_line);
            if (old_first_dirty >= 0)
                add_relex_point(old_first_dirty);
            start = first_after_floor();
            index = start;
            bound = -1;
            continue;
        }
        bound = relexed_end;
        if (result == outcome::not_converged) {
            keep = relexed_end;
            stopped_short = true;
        }
        if (result == outcome::done)
            bound = size();
        ++index;
        if (out_of_budget)
            break;
    }
    relex_points_.erase(relex_points_.begin() + std::ptrdiff_t(start),
                        relex_points_.begin() + std::ptrdiff_t(index));
    if (keep >= 0 && keep != size())
        add_relex_point(keep);
    if (relex_points_.empty())
        settle_lexing();
    lay_out_dirty();
    return relexed;
}
