// Edits whose lexing waits: an edit batch that has lexed its share puts the characters of further
// edits into the chunk beside them and leaves the line to the relex points, so that typing at a
// thousand carets lexes each touched line once, when it is shown or read, instead of at every caret.
#include "text/storage/layout/tab_or_space.h"
#include "text/storage/model/token_storage.h"

#include <algorithm>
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

bool TokenStorage::insert_unlexed(int64_t position, u32_range text) {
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
    const int64_t line = line_start(position);
    char32_t joined_buffer[joined_chunk_limit];
    std::u32string_view joined;
    auto join = [&](const char32_t* a, const char32_t* a_end, const char32_t* b, const char32_t* b_end) {
        char32_t* out = std::copy(a, a_end, joined_buffer);
        out = std::copy(b, b_end, out);
        joined = std::u32string_view(joined_buffer, size_t(out - joined_buffer));
    };
    chunk* pieces[3];
    size_t count = 0;
    const int64_t node_start = position - c.offset - chunk_tree::slot_characters(c.node, 0, c.index);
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
        const bool at_line_start = position == line;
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
    if (branches_.edit_floor < 0 || branches_.edit_floor > line)
        branches_.edit_floor = line;
    for (auto it = std::upper_bound(relex_points_.begin(), relex_points_.end(), position);
         it != relex_points_.end(); ++it)
        *it += n;
    // The pieces take the one chunk's slot in its node: moving the node's tail on to the next node,
    // as an insertion between chunks does, would cost the sums of every chunk moved.
    if (from.node->count - 1 + count <= chunk_node_capacity) {
        // The node keeps its start: the next caret before this one walks back from it.
        const int64_t from_start = from.node == c.node ? node_start : node_start - from.node->own.characters;
        tree_.erase_slots(from.node, from.index, from.index + 1);
        tree_.insert_slots(from.node, from.index, pieces, count);
        invalidate_locate_cache();
        tree_.set_walk_hint(from.node, from_start);
    } else {
        tree_.insert_chunks(tree_.erase_chunks(from, to), pieces, count);
        invalidate_locate_cache();
    }
    // The line holding the new text is lexed again from its stored state when it is next read: a
    // point from its start to the new text's end already names it (typing on at a caret).
    const auto named = std::upper_bound(relex_points_.begin(), relex_points_.end(), line);
    if (named == relex_points_.end() || *named > position + n)
        add_relex_point(position + n);
    return true;
}
