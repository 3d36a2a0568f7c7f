// The storage itself: interning runs into chunks, locating positions, syntax switches and the
// registry of layouts.
#include "text/storage/model/token_storage.h"

#include "text/storage/model/tab_or_space.h"

#include <algorithm>
#include <cstring>

namespace {

// The arenas start small and double up to their block size: a diff shows thousands of storages of a
// few lines each, where 8 KiB blocks from the start made most of a big diff's memory and page faults.
constexpr size_t arena_first_block_size = 1024;
constexpr size_t arena_block_size = 8192;
constexpr const char* default_spelling_selector =
    "markup.raw, source string.quoted - punctuation - meta.preprocessor.c.include, source comment - source "
    "comment.block.preprocessor, -(source, constant, keyword, storage, support, variable, "
    "markup.underline.link, "
    "meta.tag)";

} // namespace

TokenStorage::TokenStorage(SP<Syntax> syntax)
    : syntax_(std::move(syntax)), arena_(arena_first_block_size, arena_block_size), tree_(this, &layouts_),
      scope_atoms_(arena_first_block_size, arena_block_size),
      selector_nodes_(arena_first_block_size, 4 * arena_block_size),
      spelling_selector_text_(default_spelling_selector) {}

TokenStorage::~TokenStorage() = default;

// Takes runs that are already lexed and puts them straight into the empty tree. The array is not
// const because insert_runs writes the branch flags into it.
std::unique_ptr<TokenStorage> TokenStorage::create_from_runs(SP<Syntax> syntax, token_run* runs,
                                                             size_t count) {
    auto storage = std::make_unique<TokenStorage>(std::move(syntax));
    storage->insert_runs(storage->tree_.end_cursor(), 0, runs, count);
    return storage;
}

char32_t TokenStorage::char_at(int64_t position) {
    // The end position is refused here because locate accepts it and returns a cursor with no
    // character under it.
    if (position < 0 || position >= size())
        return 0;
    const chunk_cursor c = locate(position);
    return tree_.chunk_at(c)->characters()[c.offset];
}

std::u32string TokenStorage::text(int64_t from, int64_t to) {
    from = std::clamp<int64_t>(from, 0, size());
    // The upper end is clamped to at least from, so a reversed range gives an empty string.
    to = std::clamp<int64_t>(to, from, size());
    std::u32string out;
    out.reserve(size_t(to - from));
    chunk_cursor c = tree_.descend(from);
    int64_t left = to - from;
    while (left > 0 && !tree_.is_end(c)) {
        const chunk* ch = tree_.chunk_at(c);
        const int64_t n = std::min<int64_t>(left, ch->count - c.offset);
        out.append(ch->characters() + c.offset, size_t(n));
        left -= n;
        c = tree_.next_chunk(c);
    }
    return out;
}

// Takes no lock itself: the caller must already hold the syntax's lock, as initial_state does.
Lexer& TokenStorage::lexer_locked() {
    return realised_lexer(*syntax_);
}

const lexer_state* TokenStorage::initial_state() {
    std::lock_guard lock(syntax_->lock());
    return lexer_locked().initial_state();
}

void TokenStorage::set_syntax(SP<Syntax> syntax) {
    if (syntax == syntax_)
        return;
    syntax_ = std::move(syntax);
    // Scopes belong to a syntax.
    spelling_scopes_.clear();
    if (size() > 0) {
        relex_all();
        return;
    }
    // With no text there is nothing to lex again, but the old syntax's chunks and scopes must
    // still go. The phantoms are moved out first because clear empties their list.
    std::vector<phantom_record> kept = std::move(phantoms_);
    clear();
    restore_phantoms(std::move(kept));
}

// The phantoms stay where they are: the text is the same.
void TokenStorage::relex_all() {
    // The text is copied because clear releases the arena that holds the characters.
    const std::u32string all = text(0, size());
    // With the list moved out, insert_runs finds no phantoms to weave in while the text is lexed
    // again; they are placed once it is complete.
    std::vector<phantom_record> kept = std::move(phantoms_);
    clear();
    insert(0, u32_range(all), own_scratch_);
    restore_phantoms(std::move(kept));
}

void TokenStorage::restore_phantoms(std::vector<phantom_record> records) {
    if (records.empty())
        return;
    const ::scope_name* top = top_level_scope();
    for (phantom_record& r : records) {
        // The old scope may belong to the replaced syntax, so phantoms take the top scope of the
        // current one.
        r.owned->header.scope = top;
        // A phantom beyond the text moves to its end: a start of 50 in 40 characters becomes 40.
        // Clamping keeps the records in order of start, which the search in insert_runs relies on.
        r.start = std::min(r.start, size());
        r.end = std::min(r.end, size());
        phantoms_.push_back(std::move(r));
        place_phantom_chunk(phantoms_.size() - 1);
        // The placement changed the tree, so a cursor cached before it may no longer hold.
        invalidate_locate_cache();
    }
}

void TokenStorage::clear() {
    // Tree, table and arena are emptied together. A table entry that outlived the arena would let
    // intern_chunk return a chunk whose memory is gone.
    tree_.reset();
    table_.clear();
    arena_.clear();
    arena_bytes_ = 0;
    invalidate_locate_cache();
    relex_points_.clear();
    branches_.reset_scratch();
    branches_.edit_floor = branches_.restart_position = branches_.range_reset_position = -1;
    phantoms_.clear();
    lines_end_in_branches_ = false;
}

const lexer_state* TokenStorage::line_state(chunk_cursor at) {
    if (tree_.is_begin(at))
        return initial_state();
    // The state is read from a text chunk, so phantoms at the line's start are passed over. If
    // nothing but phantoms follows, the result is null.
    while (!tree_.is_end(at) && tree_.chunk_at(at)->is_phantom())
        at = tree_.next_chunk(at);
    return tree_.is_end(at) ? nullptr : tree_.chunk_at(at)->state();
}

const lexer_state* TokenStorage::state_at(int64_t position) {
    // While stretches still wait to be lexed again, stored states may be out of date, so the whole
    // text is brought up to date first.
    if (!relex_points_.empty())
        tokenise_to(size());
    if (size() == 0)
        return initial_state();
    return line_state(locate(position));
}

// Keeps one cursor and steps it when the next request is the same position or a neighbour, so a
// scan by character skips the search. Whatever changes the tree must call invalidate_locate_cache
// first or this steps a stale cursor.
chunk_cursor TokenStorage::locate(int64_t position) {
    position = std::clamp<int64_t>(position, 0, size());
    if (locate_valid_) {
        iterator& it = locate_cache_;
        if (position == it.position)
            return it.cursor;
        if (position == it.position + 1 && !tree_.is_end(it.cursor)) {
            const chunk* ch = tree_.chunk_at(it.cursor);
            // In a chunk of 3, offset 1 steps to 2; from 2 the cursor moves to the next text
            // chunk, passing phantoms.
            if (it.cursor.offset + 1 < ch->count)
                ++it.cursor.offset;
            else
                it.cursor = tree_.next_text_chunk(it.cursor);
            it.position = position;
            return it.cursor;
        }
        if (position == it.position - 1) {
            if (it.cursor.offset > 0) {
                --it.cursor.offset;
            } else {
                it.cursor = tree_.prev_text_chunk(it.cursor);
                // Stepping back from offset 0 lands on the last character of the previous text
                // chunk, offset 4 in a chunk of 5.
                it.cursor.offset = tree_.chunk_at(it.cursor)->count - 1;
            }
            it.position = position;
            return it.cursor;
        }
    }
    chunk_cursor walked;
    locate_cache_ = {tree_.walk_to(position, walked) ? walked : tree_.descend(position), position, &tree_};
    locate_valid_ = true;
    return locate_cache_.cursor;
}

chunk* TokenStorage::make_chunk(const token_run& run, bool trailing_blank) {
    const size_t count = size_t(run.end - run.begin);
    // A lexer state is stored as a pointer just in front of the chunk, and runs without one pay
    // nothing for it. The has_state flag records which form was made.
    const size_t state_bytes = run.state ? sizeof(void*) : 0;
    // Rounds the size up to a multiple of 8, so 45 becomes 48.
    const size_t bytes = (state_bytes + sizeof(chunk) + count * sizeof(char32_t) + 7) & ~size_t(7);
    char* memory = static_cast<char*>(arena_.allocate_aligned(8, bytes));
    arena_bytes_ += bytes;
    if (run.state)
        *reinterpret_cast<const lexer_state**>(memory) = run.state;
    auto* c = reinterpret_cast<chunk*>(memory + state_bytes);
    c->scope = run.scope;
    // The count is kept in 8 bits, so a run must not be longer than 255 characters.
    c->count = uint8_t(count);
    c->misspellings = 0;
    uint8_t flags = 0;
    if (trailing_blank)
        flags |= chunk_flag::trailing_blank;
    if (run.branch_flag)
        flags |= chunk_flag::in_branch;
    if (run.state)
        flags |= chunk_flag::has_state;
    if (std::all_of(run.begin, run.end, is_tab_or_space))
        flags |= chunk_flag::blank;
    if (run.lexed_line)
        flags |= chunk_flag::lexed_line;
    c->flags = flags;
    std::memcpy(c->characters(), run.begin, count * sizeof(char32_t));
    // Measured when a layout first places the chunk: a long line laid out by estimate measures
    // only what is shown.
    c->width = unmeasured_chunk_width;
    // The mask is worked out from the chunk itself, so this has to follow the scope, flags and
    // characters.
    c->misspellings = dictionaries_.empty() ? 0 : spelling_mask(*c);
    return c;
}

chunk* TokenStorage::intern_chunk(const token_run& run, bool trailing_blank) {
    // Growing comes before the search, because the slot found below must stay valid until it is
    // filled.
    table_.grow_if_needed();
    const size_t count = size_t(run.end - run.begin);
    const bool in_branch = run.branch_flag != 0;
    // Equal runs share one chunk, and with it one kept width. The two flags are not hashed but are
    // compared, so chunks that differ in a flag alone stay apart.
    chunk** slot = table_.find_slot(chunk_hash(run.begin, count, run.scope, run.state), [&](const chunk& c) {
        return c.scope == run.scope && c.state() == run.state &&
               bool(c.flags & chunk_flag::in_branch) == in_branch &&
               bool(c.flags & chunk_flag::trailing_blank) == trailing_blank && c.count == count &&
               std::memcmp(c.characters(), run.begin, count * sizeof(char32_t)) == 0;
    });
    if (*slot)
        return *slot;
    chunk* c = make_chunk(run, trailing_blank);
    table_.fill(slot, c);
    return c;
}

// Phantoms whose position lies in the inserted stretch (its ends included) are put back in among
// the new chunks by position; one strictly inside a run splits it.
void TokenStorage::insert_runs(chunk_cursor at, int64_t position, token_run* runs, size_t count) {
    invalidate_locate_cache();
    std::vector<int64_t> starts(count);
    int64_t p = position;
    for (size_t i = 0; i < count; ++i) {
        starts[i] = p;
        p += runs[i].end - runs[i].begin;
    }
    const int64_t last = p;
    // Needs phantoms_ sorted by start.
    auto phantom = std::lower_bound(phantoms_.begin(), phantoms_.end(), position,
                                    [](const phantom_record& r, int64_t at) { return r.start < at; });
    const bool has_phantoms = phantom != phantoms_.end() && phantom->start <= last;
    // Even with no runs, phantoms at this position still have to go back into the tree.
    if (count == 0 && !has_phantoms)
        return;
    // Flags belong to whole runs; every piece of a run shares them.
    std::vector<uint8_t> trailing(count, 0);
    bool trailing_blank = true;
    // Walks backwards so that a run knows what follows it on its line; the end of the insertion
    // counts as a line end. For "a", " ", "b", "  " and a line feed, "b" and the two spaces get
    // the flag.
    for (size_t i = count; i-- > 0;) {
        token_run& run = runs[i];
        if (run.begin == run.end)
            continue;
        // Overwrites whatever flag the caller's run carried.
        run.branch_flag = branches_.in_fail_range(starts[i]) ? 1 : 0;
        if (run.end - run.begin == 1 && *run.begin == U'\n') {
            trailing_blank = true;
            continue;
        }
        trailing[i] = trailing_blank;
        if (!std::all_of(run.begin, run.end, is_tab_or_space))
            trailing_blank = false;
    }
    std::vector<chunk*> chunks;
    chunks.reserve(count + 2);
    for (size_t i = 0; i < count; ++i) {
        const token_run& run = runs[i];
        if (run.begin == run.end)
            continue;
        const int64_t run_end = starts[i] + (run.end - run.begin);
        // Phantoms at a run's start go ahead of it, so those between two runs keep their place.
        for (; phantom != phantoms_.end() && phantom->start <= starts[i]; ++phantom)
            chunks.push_back(phantom->chunk_ptr());
        token_run piece = run;
        // A run "hello" at 10 with a phantom at 12 becomes "he", the phantom and "llo". A second
        // phantom at 12 leaves an empty piece, which is skipped.
        for (; phantom != phantoms_.end() && phantom->start < run_end; ++phantom) {
            piece.end = run.begin + (phantom->start - starts[i]);
            if (piece.end != piece.begin)
                chunks.push_back(intern_chunk(piece, trailing[i]));
            chunks.push_back(phantom->chunk_ptr());
            piece.begin = piece.end;
        }
        piece.end = run.end;
        chunks.push_back(intern_chunk(piece, trailing[i]));
    }
    for (; phantom != phantoms_.end() && phantom->start <= last; ++phantom)
        chunks.push_back(phantom->chunk_ptr());
    tree_.insert_chunks(at, chunks.data(), chunks.size());
}

layout_handle TokenStorage::register_layout(layout_params& params) {
    const int32_t index = int32_t(layouts_.layouts.size());
    layouts_.layouts.push_back(params);
    layouts_.handles.push_back(index);
    // The newest layout's font becomes the one chunk widths are measured with.
    if (params.font != measuring_font_)
        set_measuring_font(params.font);
    layout_params& kept = layouts_.layouts.back();
    // Set here as well, since set_measuring_font does not run when the font is unchanged.
    kept.chunk_font = measuring_font_;
    kept.estimated_advance = params.font ? params.font->measure(U'0') : 0.0f;
    const layout_record record = unknown_layout_record(params);
    // A node holds one record per layout, at the layout's own index, so existing nodes need theirs
    // before lay_out_from runs.
    for (chunk_node* node = tree_.first(); node; node = node->next)
        node->layouts.push_back(record);
    ++params.use_count;
    lay_out_from(tree_.first(), index);
    // The handle points at the stored index rather than holding a copy, which lets
    // unregister_layout renumber it in place.
    return {this, &layouts_.handles.back()};
}

void TokenStorage::unregister_layout(int32_t index) {
    if (index < 0 || size_t(index) >= layouts_.layouts.size())
        return;
    layouts_.layouts.erase(layouts_.layouts.begin() + index);
    for (auto it = layouts_.handles.begin(); it != layouts_.handles.end();) {
        if (*it == index) {
            it = layouts_.handles.erase(it);
            continue;
        }
        // Later layouts move down one place: after removing 1 of 0, 1 and 2, the handle for 2
        // reads 1. The records erased from the nodes below keep the same numbering.
        if (*it > index)
            --*it;
        ++it;
    }
    for (chunk_node* node = tree_.first(); node; node = node->next)
        node->layouts.erase(node->layouts.begin() + index);
    // The font may go with its layout: measure with one that a remaining layout still holds.
    const bool still_held = std::any_of(layouts_.layouts.begin(), layouts_.layouts.end(),
                                        [&](const layout_params& p) { return p.font == measuring_font_; });
    if (!still_held)
        set_measuring_font(layouts_.layouts.empty() ? nullptr : layouts_.layouts.front().font);
}

void TokenStorage::set_measuring_font(layout_font* font) {
    measuring_font_ = font;
    // A kept width is valid for one font, so interned chunks go back to unmeasured and are
    // measured again when next placed.
    table_.for_each([](chunk& c) { c.width = unmeasured_chunk_width; });
    // Layouts must agree on this font, because they share the widths kept in the chunks.
    for (layout_params& params : layouts_.layouts)
        params.chunk_font = font;
}
