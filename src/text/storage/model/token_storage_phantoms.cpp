// Phantoms: their sorted list, their chunks in the chunk tree, and how edits move them.
#include "text/storage/model/token_storage.h"

#include "text/storage/model/tab_or_space.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

// Sorts by start, then end, with block_above first among equal regions. Two records that tie on
// all three compare as equivalent, so their order depends on how they were inserted or sorted.
bool phantom_order(const phantom_record& x, const phantom_record& y) {
    if (x.start != y.start)
        return x.start < y.start;
    if (x.end != y.end)
        return x.end < y.end;
    return x.kind() == phantom_kind::block_above && y.kind() != phantom_kind::block_above;
}

namespace {} // namespace

// Moves to the front of the phantoms standing directly before the cursor's chunk. The offset is
// dropped first, so a cursor inside a chunk counts as being at its start.
chunk_cursor TokenStorage::before_phantoms(chunk_cursor at) const {
    at.offset = 0;
    while (!tree_.is_begin(at)) {
        const chunk_cursor prev = tree_.prev_chunk(at);
        if (!tree_.chunk_at(prev)->is_phantom())
            break;
        at = prev;
    }
    return at;
}

// Returns the half-open range of phantom chunks standing at a position, empty when there are none.
std::pair<chunk_cursor, chunk_cursor> TokenStorage::phantom_run(int64_t position) {
    chunk_cursor from = tree_.begin_cursor();
    if (position > 0) {
        const chunk_cursor before = locate(position - 1);
        const chunk_cursor at{before.node, before.index, 0};
        // The character before the position is not the last of its chunk, so the position falls
        // inside text and no phantom can stand there. In a five-character chunk at 0, position 3
        // ends here, while position 5 goes on to the next chunk.
        if (before.offset + 1u < tree_.chunk_at(before)->count)
            return {at, at};
        from = tree_.next_chunk(at);
    }
    chunk_cursor to = from;
    while (!tree_.is_end(to) && tree_.chunk_at(to)->is_phantom())
        to = tree_.next_chunk(to);
    return {from, to};
}

// Builds a chunk for part of another chunk's text, or for text joined from two, taking the scope,
// state and the two line flags from like. Whether it ends in trailing blanks depends on the cut,
// so the caller decides that.
chunk* TokenStorage::intern_piece(const chunk& like, const char32_t* begin, const char32_t* end,
                                  bool trailing_blank) {
    token_run run;
    run.begin = begin;
    run.end = end;
    run.scope = like.scope;
    run.state = like.state();
    run.branch_flag = (like.flags & chunk_flag::in_branch) ? 1 : 0;
    run.lexed_line = (like.flags & chunk_flag::lexed_line) ? 1 : 0;
    return intern_chunk(run, trailing_blank);
}

void TokenStorage::add_phantom(const void* key, uint64_t id, text_region region,
                               std::unique_ptr<PhantomObject> object, uint8_t kind) {
    phantom_record record;
    record.start = std::clamp<int64_t>(std::min(region.a, region.b), 0, size());
    record.end = std::clamp<int64_t>(std::max(region.a, region.b), 0, size());
    // Remembered because edits can later shrink the region: adjust_phantoms uses it to tell a
    // collapsed range from a phantom that was empty from the start.
    record.non_empty = record.start != record.end;
    record.key = key;
    record.id = id;
    record.owned = std::make_unique<phantom_chunk>();
    chunk& header = record.owned->header;
    header.scope = top_level_scope();
    header.flags = chunk_flag::phantom;
    record.owned->kind = kind;
    record.owned->object = std::move(object);
    // upper_bound puts the new record after its equals, so phantoms with the same region and rank
    // keep the order in which they were added.
    const auto at = std::upper_bound(phantoms_.begin(), phantoms_.end(), record, phantom_order);
    // Taken before the insertion, which invalidates the iterator.
    const size_t index = size_t(at - phantoms_.begin());
    phantoms_.insert(at, std::move(record));
    place_phantom_chunk(index);
    invalidate_locate_cache();
}

// The record must already be in phantoms_, because its neighbour in the list decides where its
// chunk goes among others at the same position.
void TokenStorage::place_phantom_chunk(size_t index) {
    const phantom_record& record = phantoms_[index];
    chunk* phantom = record.chunk_ptr();
    const chunk_cursor c = locate(record.start);
    if (!tree_.is_end(c) && c.offset != 0) {
        const chunk& split = *tree_.chunk_at(c);
        const char32_t* cut = split.characters() + c.offset;
        const bool trailing = split.flags & chunk_flag::trailing_blank;
        // Both pieces are made while the split chunk is still in the tree, since they read its
        // characters. The left one keeps the trailing-blank flag only if the character after the
        // cut is itself a tab or space, as otherwise text follows it.
        chunk* parts[3] = {intern_piece(split, split.characters(), cut, trailing && is_tab_or_space(*cut)),
                           phantom, intern_piece(split, cut, split.characters() + split.count, trailing)};
        const chunk_cursor whole{c.node, c.index, 0};
        const chunk_cursor at = tree_.erase_chunks(whole, tree_.next_chunk(whole));
        tree_.insert_chunks(at, parts, 3);
        return;
    }
    // Phantoms at one position stand in list order: after the one just before in the list when it
    // shares the start, else first.
    const chunk* after =
        index > 0 && phantoms_[index - 1].start == record.start ? phantoms_[index - 1].chunk_ptr() : nullptr;
    chunk_cursor at{c.node, c.index, 0};
    // Walks back over phantoms that belong later in the list, stopping at text or at the list
    // predecessor. With A and C in place and B sorted between them, it passes C, stops at A and
    // inserts between the two.
    while (!tree_.is_begin(at)) {
        const chunk_cursor prev = tree_.prev_chunk(at);
        const chunk* ch = tree_.chunk_at(prev);
        if (!ch->is_phantom() || ch == after)
            break;
        at = prev;
    }
    tree_.insert_chunks(at, &phantom, 1);
}

// Matching scope, flags and state are not enough: the joined text is cut again, and the chunks may
// merge only if that yields one piece covering all of it. This keeps a merge from producing a
// chunk the cutter would not make itself.
bool TokenStorage::chunks_mergeable(const chunk& first, const chunk& second) const {
    constexpr uint8_t kept_bits = chunk_flag::in_branch | chunk_flag::lexed_line;
    if (first.scope != second.scope || (first.flags & kept_bits) != (second.flags & kept_bits) ||
        first.state() != second.state())
        return false;
    std::u32string joined(first.characters(), first.count);
    joined.append(second.characters(), second.count);
    std::vector<token_run> pieces;
    cut_token_pieces(joined.data(), joined.data() + joined.size(), first.scope, pieces);
    return pieces.size() == 1 && pieces.front().end == joined.data() + joined.size();
}

void TokenStorage::erase_phantoms(const void* key) {
    erase_phantom_records(extract_phantoms([&](const phantom_record& r) { return r.key == key; }));
}

// Takes only phantoms that are empty at this position; a range that merely starts there stays.
void TokenStorage::erase_phantoms_at(int64_t position) {
    erase_phantom_records(
        extract_phantoms([&](const phantom_record& r) { return r.start == position && r.end == position; }));
}

// Takes the records' chunks out of the tree, joining the text chunks they split when those can
// be one piece again, then destroys the records (objects first, then chunks).
void TokenStorage::erase_phantom_records(std::vector<phantom_record> removed) {
    if (removed.empty())
        return;
    // The removed records still own these chunks while the loop runs, so the pointers in the tree
    // stay valid until they are taken out.
    std::unordered_set<const chunk*> dropped;
    std::vector<int64_t> starts;
    for (const phantom_record& r : removed) {
        dropped.insert(r.chunk_ptr());
        starts.push_back(r.start);
    }
    std::sort(starts.begin(), starts.end());
    // Several phantoms may share a start, and their whole run is rebuilt in one go, so each
    // position is needed once.
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        // The previous round changed the tree, and phantom_run locates its position afresh.
        invalidate_locate_cache();
        const auto [from, to] = phantom_run(*it);
        std::vector<chunk*> kept;
        for (chunk_cursor c = from; c != to; c = tree_.next_chunk(c))
            if (!dropped.count(tree_.chunk_at(c)))
                kept.push_back(tree_.chunk_at(c));
        // Text is joined only when no phantom is left between the two sides and both sides exist.
        if (kept.empty() && !tree_.is_begin(from) && !tree_.is_end(to)) {
            const chunk_cursor before = tree_.prev_chunk(from);
            const chunk& first = *tree_.chunk_at(before);
            const chunk& second = *tree_.chunk_at(to);
            if (chunks_mergeable(first, second)) {
                std::u32string joined(first.characters(), first.count);
                joined.append(second.characters(), second.count);
                // The end of the joined piece is the end of the second chunk, so the
                // trailing-blank flag is taken from there. The piece is interned before the erase
                // below takes out the chunks it was built from.
                chunk* whole = intern_piece(first, joined.data(), joined.data() + joined.size(),
                                            second.flags & chunk_flag::trailing_blank);
                const chunk_cursor at = tree_.erase_chunks(before, tree_.next_chunk(to));
                tree_.insert_chunks(at, &whole, 1);
                continue;
            }
        }
        const chunk_cursor at = tree_.erase_chunks(from, to);
        tree_.insert_chunks(at, kept.data(), kept.size());
    }
    invalidate_locate_cache();
}

// Gives the region of the first record in list order with this key, or -1 for both ends when there
// is none.
text_region TokenStorage::phantom_region(const void* key) const {
    for (const phantom_record& r : phantoms_)
        if (r.key == key)
            return {r.start, r.end, -1.0};
    return {-1, -1, -1.0};
}

// Asks each object whether it changed and marks only the nodes holding those that did. The layout
// is brought up to date before returning, so callers need not do it.
bool TokenStorage::refresh_phantoms() {
    bool changed = false;
    for (const phantom_record& r : phantoms_) {
        if (!r.owned->object || !r.owned->object->refresh())
            continue;
        changed = true;
        const auto [from, to] = phantom_run(r.start);
        for (chunk_cursor c = from; c != to; c = tree_.next_chunk(c)) {
            if (tree_.chunk_at(c) == r.chunk_ptr()) {
                tree_.mark_layout_dirty(c.node);
                break;
            }
        }
    }
    if (changed)
        lay_out_dirty();
    return changed;
}

// Shifts the records for an edit that puts n characters in place of those from s to c. Only the
// list is handled here: ranges the edit empties are moved to removed for the caller.
void TokenStorage::adjust_phantoms(int64_t s, int64_t c, int64_t n, std::vector<phantom_record>& removed) {
    if (phantoms_.empty())
        return;
    const int64_t d = n - (c - s);
    if (d > 0) {
        for (phantom_record& r : phantoms_) {
            if (r.start != r.end) {
                // Text inserted at either edge stays outside a range: with 3 characters inserted
                // at 10, a range 5 to 10 is unchanged, 10 to 14 becomes 13 to 17, and 8 to 12
                // grows to 8 to 15.
                r.start += r.start >= c ? d : 0;
                r.end += r.end > c ? d : 0;
                continue;
            }
            // An empty phantom exactly at c stays put if stays_before is set, and otherwise moves
            // behind the new text.
            const bool moves = r.stays_before ? c < r.start : r.start >= c;
            if (moves) {
                r.start += d;
                r.end += d;
            }
        }
        return;
    }
    const int64_t m = std::min(s + n, c);
    const int64_t big = std::max(s + n, c);
    // Positions in the lost stretch collapse onto m and later ones move back by its length. With s
    // 4, c 10 and n 2, m is 6 and big is 10, so 5 stays, 8 becomes 6 and 12 becomes 8. At equal
    // length nothing moves.
    auto move = [&](int64_t x) { return x >= m && x <= big ? m : x > big ? x + (m - big) : x; };
    for (phantom_record& r : phantoms_) {
        r.start = move(r.start);
        r.end = move(r.end);
    }
    std::vector<phantom_record> emptied =
        extract_phantoms([](const phantom_record& r) { return r.non_empty && r.start == r.end; });
    std::move(emptied.begin(), emptied.end(), std::back_inserter(removed));
    // Collapsing ends can upset the order. Take a range 3 to 8 before a block_above 3 to 9:
    // deleting 7 to 9 ends both at 7, and block_above must now come first.
    if (d < 0 && !std::is_sorted(phantoms_.begin(), phantoms_.end(), phantom_order)) {
        std::stable_sort(phantoms_.begin(), phantoms_.end(), phantom_order);
        phantoms_resorted_ = true;
    }
}

// A re-sort can reorder phantoms whose chunks the edit did not touch (their ends moved, their
// start did not): their chunks are put back in list order, which the layout draws them in.
void TokenStorage::reorder_phantom_runs() {
    phantoms_resorted_ = false;
    // The list is sorted by start, so phantoms sharing one are adjacent, and first to last covers
    // the whole group.
    for (size_t first = 0; first < phantoms_.size();) {
        size_t last = first + 1;
        while (last < phantoms_.size() && phantoms_[last].start == phantoms_[first].start)
            ++last;
        if (last - first > 1) {
            invalidate_locate_cache();
            const auto [from, to] = phantom_run(phantoms_[first].start);
            std::vector<chunk*> in_tree;
            for (chunk_cursor c = from; c != to; c = tree_.next_chunk(c))
                in_tree.push_back(tree_.chunk_at(c));
            std::vector<chunk*> wanted;
            for (size_t i = first; i < last; ++i)
                wanted.push_back(phantoms_[i].chunk_ptr());
            // The run is replaced only if it holds as many chunks as the list has records for it;
            // a run of another size is left untouched.
            if (in_tree != wanted && in_tree.size() == wanted.size()) {
                const chunk_cursor at = tree_.erase_chunks(from, to);
                tree_.insert_chunks(at, wanted.data(), wanted.size());
            }
        }
        first = last;
    }
    invalidate_locate_cache();
}
