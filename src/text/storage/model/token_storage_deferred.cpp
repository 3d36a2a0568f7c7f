// Edits whose lexing waits: an edit batch that has lexed its share puts the characters of further
// edits into the chunk beside them and leaves the line to the relex points, so that typing at a
// thousand carets lexes each touched line once, when it is shown or read, instead of at every caret.
#include "text/storage/model/tab_or_space.h"
#include "text/storage/model/token_storage.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace {

// Code points one batch lexes at once before its further edits wait: a few lines. The first edit
// of a batch always lexes, so typing at one caret is lexed at once as before.
constexpr int64_t batch_lexing_budget = 512;
// A neighbour takes the new text into its own chunk while they fit in this many code points: every
// such edit makes the joined chunk anew, so a long one would cost its length at every keystroke.
constexpr int64_t joined_chunk_limit = 16;

bool all_blank(const char32_t* begin, const char32_t* end) {
    return std::all_of(begin, end, is_tab_or_space);
}

bool blank_chunk(const chunk& c) {
    return c.flags & chunk_flag::blank;
}

bool trailing_chunk(const chunk& c) {
    return c.flags & chunk_flag::trailing_blank;
}

// Whether position, the start of the chunk c, begins a line: the chunk before it is a line break.
// (No phantoms stand in the text here.)
bool starts_line(chunk_cursor c, int64_t position) {
    if (position == 0)
        return true;
    const chunk_node* node = c.node;
    uint32_t index = c.index;
    while (index == 0 && node->prev) {
        node = node->prev;
        index = node->count;
    }
    return index > 0 && node->line_break_flags[index - 1];
}

} // namespace

void TokenStorage::insert(int64_t position, u32_range text, edit_batch& batch) {
    if (batch.lexed >= batch_lexing_budget && insert_unlexed(position, text))
        return;
    lexed_by_edit_ = 0;
    insert(position, text, batch.scratch);
    batch.lexed += lexed_by_edit_;
}

void TokenStorage::replace(text_region region, u32_range text, edit_batch& batch) {
    lexed_by_edit_ = 0;
    replace(region, text, batch.scratch);
    batch.lexed += lexed_by_edit_;
}

void TokenStorage::erase(text_region region, edit_batch& batch) {
    lexed_by_edit_ = 0;
    erase(region, batch.scratch);
    batch.lexed += lexed_by_edit_;
}

chunk* TokenStorage::intern_text(const chunk& like, const char32_t* begin, const char32_t* end,
                                 const lexer_state* state, uint8_t lexed_line, bool trailing_blank) {
    token_run run;
    run.begin = begin;
    run.end = end;
    run.scope = like.scope;
    run.state = state;
    run.lexed_line = lexed_line;
    return intern_chunk(run, trailing_blank);
}

void TokenStorage::insert_at_each(const std::vector<int64_t>& positions, u32_range text, edit_batch& batch) {
    if (positions.size() < 2) {
        for (size_t i = positions.size(); i-- > 0;)
            insert(positions[i], text, batch);
        return;
    }
    waiting_insertions waiting;
    waiting.length = text.end - text.begin;
    waiting.positions.reserve(positions.size());
    for (size_t i = positions.size(); i-- > 0;) {
        if (insert_unlexed(positions[i], text, &waiting))
            continue;
        // The lexing path reads the relex points and the floor.
        settle_waiting(waiting);
        insert(positions[i], text, batch);
    }
    settle_waiting(waiting);
}

void TokenStorage::settle_waiting(waiting_insertions& waiting) {
    if (waiting.positions.empty())
        return;
    const int64_t n = waiting.length;
    // Ascending from here on; a position moves by the insertions before it.
    std::reverse(waiting.positions.begin(), waiting.positions.end());
    std::reverse(waiting.unnamed.begin(), waiting.unnamed.end());
    const std::vector<int64_t>& made = waiting.positions;
    std::vector<int64_t> points;
    points.reserve(relex_points_.size() + waiting.unnamed.size());
    size_t before = 0;
    size_t next_new = 0;
    // A new point lies just after its insertion's text: behind the insertions up to its own.
    auto push_new_up_to = [&](int64_t limit) {
        for (; next_new < waiting.unnamed.size(); ++next_new) {
            const int64_t at = waiting.unnamed[next_new];
            const size_t upto = size_t(std::upper_bound(made.begin(), made.end(), at) - made.begin());
            const int64_t moved = at + n * int64_t(upto);
            if (moved > limit)
                return;
            if (points.empty() || points.back() != moved)
                points.push_back(moved);
        }
    };
    for (const int64_t p : relex_points_) {
        // Only an insertion strictly before a point moves it.
        while (before < made.size() && made[before] < p)
            ++before;
        const int64_t moved = p + n * int64_t(before);
        push_new_up_to(moved);
        if (points.empty() || points.back() != moved)
            points.push_back(moved);
    }
    push_new_up_to(std::numeric_limits<int64_t>::max());
    relex_points_ = std::move(points);
    // Every insertion lies at or after the first one, whose line start the others' cannot undercut.
    const int64_t line = line_start(made.front());
    if (branches_.edit_floor < 0 || branches_.edit_floor > line)
        branches_.edit_floor = line;
    waiting.positions.clear();
    waiting.unnamed.clear();
    waiting.first_point_after = std::numeric_limits<size_t>::max();
}

bool TokenStorage::insert_unlexed(int64_t position, u32_range text, waiting_insertions* waiting) {
    const int64_t n = text.end - text.begin;
    // Only what keeps every other chunk as it is: no line feed, no phantom, no branch under way,
    // and no chunk before it whose trailing white space the new text would end.
    if (n <= 0 || n > int64_t(token_piece_limit) || position < 0 || position >= size() ||
        !phantoms_.empty() || !branches_.active.empty() || !branches_.completed.empty() ||
        !branches_.fail_ranges.empty() || branches_.restart_position >= 0 || branches_.rewind_requested() ||
        std::find(text.begin, text.end, U'\n') != text.end)
        return false;
    const bool blank = all_blank(text.begin, text.end);
    const chunk_cursor c = locate(position);
    if (tree_.is_end(c))
        return false;
    const chunk& x = *tree_.chunk_at(c);
    if (x.is_phantom() || (x.flags & chunk_flag::in_branch))
        return false;
    const bool at_line_start = c.offset == 0 && starts_line(c, position);
    // A line that starts inside a branch may fail it: lexing the line would then go back to
    // where the branch began and change the lines before it, which a reader before this line would
    // not wait for. Such a line is lexed at once, as typing at one caret does. The line's start
    // costs a walk back over its chunks, fewer than a node's on most lines.
    chunk_cursor first = c;
    const int64_t line = at_line_start ? position : line_start(position, first);
    if (!tree_.is_end(first) && inside_branch(tree_.chunk_at(first)->state()))
        return false;
    char32_t joined_buffer[joined_chunk_limit];
    std::u32string_view joined;
    auto join = [&](const char32_t* a, const char32_t* a_end, const char32_t* b, const char32_t* b_end) {
        char32_t* out = std::copy(a, a_end, joined_buffer);
        out = std::copy(b, b_end, out);
        joined = std::u32string_view(joined_buffer, size_t(out - joined_buffer));
    };
    chunk* pieces[3];
    size_t count = 0;
    const int64_t hinted_start = tree_.hinted_start(c.node);
    const int64_t node_start = hinted_start >= 0
                                   ? hinted_start
                                   : position - c.offset - chunk_tree::slot_characters(c.node, 0, c.index);
    chunk_cursor from{c.node, c.index, 0};
    chunk_cursor to = tree_.next_chunk(from);
    if (c.offset > 0) {
        // Inside a chunk: its head takes the text when they fit together.
        if (blank_chunk(x) && trailing_chunk(x) && !blank)
            return false;
        const char32_t* cut = x.characters() + c.offset;
        const char32_t* end = x.characters() + x.count;
        const bool rest_trailing = trailing_chunk(x);
        const bool text_trailing = rest_trailing && all_blank(cut, end);
        const bool head_trailing = text_trailing && blank;
        const uint8_t lexed = (x.flags & chunk_flag::lexed_line) ? 1 : 0;
        if (int64_t(c.offset) + n <= joined_chunk_limit) {
            join(x.characters(), cut, text.begin, text.end);
            pieces[count++] =
                intern_text(x, joined.data(), joined.data() + joined.size(), x.state(), lexed, text_trailing);
        } else {
            pieces[count++] = intern_text(x, x.characters(), cut, x.state(), lexed, head_trailing);
            pieces[count++] = intern_text(x, text.begin, text.end, nullptr, 0, text_trailing);
        }
        pieces[count++] = intern_text(x, cut, end, nullptr, 0, rest_trailing);
    } else {
        const bool text_trailing = x.is_line_break() || (blank_chunk(x) && trailing_chunk(x));
        if (!at_line_start) {
            // After a chunk of the same line: that chunk takes the text when they fit together.
            from = tree_.prev_chunk(c);
            const chunk& p = *tree_.chunk_at(from);
            // A blank chunk that ended its line's trailing blanks would pass that on to the chunks
            // before it; a chunk with text is the only one whose mark the new text changes.
            if (p.is_phantom() || (p.flags & chunk_flag::in_branch) ||
                (trailing_chunk(p) && blank_chunk(p) && !blank))
                return false;
            to = tree_.next_chunk(from);
            const uint8_t lexed = (p.flags & chunk_flag::lexed_line) ? 1 : 0;
            if (p.count + n <= joined_chunk_limit) {
                join(p.characters(), p.characters() + p.count, text.begin, text.end);
                pieces[count++] = intern_text(p, joined.data(), joined.data() + joined.size(), p.state(),
                                              lexed, text_trailing);
            } else {
                pieces[count++] = intern_text(p, p.characters(), p.characters() + p.count, p.state(), lexed,
                                              blank && text_trailing);
                pieces[count++] = intern_text(p, text.begin, text.end, nullptr, 0, text_trailing);
            }
        } else {
            // At a line start the text goes first and takes over the line's state.
            const uint8_t lexed = (x.flags & chunk_flag::lexed_line) ? 1 : 0;
            if (!x.is_line_break() && x.count + n <= joined_chunk_limit) {
                join(text.begin, text.end, x.characters(), x.characters() + x.count);
                pieces[count++] = intern_text(x, joined.data(), joined.data() + joined.size(), x.state(),
                                              lexed, trailing_chunk(x));
            } else {
                pieces[count++] = intern_text(x, text.begin, text.end, x.state(), lexed, text_trailing);
                pieces[count++] =
                    intern_text(x, x.characters(), x.characters() + x.count, nullptr, 0, trailing_chunk(x));
            }
        }
    }
    // The line holding the new text is lexed again from its stored state when it is next read: a
    // point from its start to the new text's end already names it (typing on at a caret). Points
    // after position move past the new text, so the one naming it stands at or before position.
    auto after = relex_points_.end();
    if (waiting) {
        // The points stay put while insertions wait and those come last first: the first point
        // after this one's position lies at or before the last one's.
        size_t& hint = waiting->first_point_after;
        hint = std::min(hint, relex_points_.size());
        while (hint > 0 && relex_points_[hint - 1] > position)
            --hint;
        after = relex_points_.begin() + std::ptrdiff_t(hint);
    } else {
        after = std::upper_bound(relex_points_.begin(), relex_points_.end(), position);
    }
    bool named = false;
    if (after != relex_points_.begin()) {
        const int64_t last = *(after - 1);
        named = last == position ? !at_line_start : last > line;
    }
    if (waiting) {
        waiting->positions.push_back(position);
        if (!named)
            waiting->unnamed.push_back(position);
    } else {
        if (branches_.edit_floor < 0 || branches_.edit_floor > line)
            branches_.edit_floor = line;
        for (auto it = after; it != relex_points_.end(); ++it)
            *it += n;
    }
    // The pieces take the one chunk's slot in its node: moving the node's tail on to the next node,
    // as an insertion between chunks does, would cost the sums of every chunk moved.
    if (from.node->count - 1 + count <= chunk_node_capacity) {
        // The node keeps its start: the next caret before this one walks back from it.
        const int64_t from_start = from.node == c.node ? node_start : node_start - from.node->own.characters;
        tree_.replace_slot(from.node, from.index, pieces, count);
        invalidate_locate_cache();
        tree_.set_walk_hint(from.node, from_start);
    } else {
        tree_.insert_chunks(tree_.erase_chunks(from, to), pieces, count);
        invalidate_locate_cache();
    }
    if (!waiting && !named)
        add_relex_point(position + n);
    return true;
}
