// TokenStorage: the text of one document as interned, scope-tagged chunks in a chunk tree, with
// the lexer state at every line start, incremental re-lexing after edits and per-view layouts.
// Owner's thread only; the one lock taken is the Syntax lock, around lexing.
#pragma once

#include "core/memory/atom_table.h"
#include "core/memory/memory_arena.h"
#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "core/text/unicode.h"
#include "text/scopes/selectors/scope_selector.h"
#include "text/storage/lexing/syntax_lexer.h"
#include "text/storage/model/chunk_table.h"
#include "text/storage/model/edit_batch.h"
#include "text/storage/phantoms/phantom_record.h"
#include "text/storage/records/layout_params.h"
#include "text/storage/records/text_region.h"
#include "text/storage/spelling/spelling_words.h"
#include "text/storage/tree/chunk_tree.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class OutStream;

// Receives the error notices of a save (the notification manager's error messages).
using storage_notice_sink = std::function<void(std::string_view text)>;

class LayoutTracker {
public:
    virtual ~LayoutTracker() = default;
    virtual layout_handle register_layout(layout_params& params) = 0;
    virtual void unregister_layout(int32_t index) = 0;
};

class TokenStorage : public LayoutTracker {
public:
    // A character position and its cursor, stepping over phantom chunks; the locate cache steps
    // it one character at a time. Equal when the positions are. The regex search runs over it, so
    // stepping within a chunk touches only the cached character pointers.
    struct iterator {
        // Random access lets the regex library take its faster paths: a jump within the chunk moves
        // the pointers, a longer one descends the tree.
        using iterator_category = std::random_access_iterator_tag;
        using value_type = char32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const char32_t*;
        using reference = char32_t;

        chunk_cursor cursor;
        int64_t position = 0;
        // Not const: a long jump descends the tree, which refreshes its lazy sums.
        chunk_tree* tree = nullptr;
        // The current character and its chunk's characters; null at the end of the text. Set by
        // iterator_at; the locate cache leaves them unset and never reads them.
        const char32_t* at = nullptr;
        const char32_t* chunk_begin = nullptr;
        const char32_t* chunk_end = nullptr;

        char32_t operator*() const { return at ? *at : 0; }
        iterator& operator++() {
            if (!at)
                return *this;
            ++position;
            if (++at != chunk_end) {
                ++cursor.offset;
                return *this;
            }
            next_chunk();
            return *this;
        }
        iterator& operator--() {
            if (at && at != chunk_begin) {
                --at;
                --cursor.offset;
                --position;
                return *this;
            }
            previous_chunk();
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        iterator operator--(int) {
            iterator before = *this;
            --*this;
            return before;
        }
        iterator& operator+=(difference_type n) {
            if (at && (n >= 0 ? chunk_end - at > n : at - chunk_begin >= -n)) {
                at += n;
                cursor.offset = uint32_t(int64_t(cursor.offset) + n);
                position += n;
                return *this;
            }
            if (n != 0)
                jump(position + n);
            return *this;
        }
        iterator& operator-=(difference_type n) { return *this += -n; }
        friend iterator operator+(iterator it, difference_type n) { return it += n; }
        friend iterator operator+(difference_type n, iterator it) { return it += n; }
        friend iterator operator-(iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const iterator& x, const iterator& y) {
            return x.position - y.position;
        }
        char32_t operator[](difference_type n) const { return *(*this + n); }
        bool operator==(const iterator& other) const { return position == other.position; }
        auto operator<=>(const iterator& other) const { return position <=> other.position; }

        // Points the character pointers at the cursor, moving on over chunks without characters.
        void load();

    private:
        void next_chunk();
        void previous_chunk();
        void jump(int64_t to);
    };

    explicit TokenStorage(SP<Syntax> syntax);
    TokenStorage(const TokenStorage&) = delete;
    TokenStorage& operator=(const TokenStorage&) = delete;
    ~TokenStorage() override;

    // The runs are taken as fully lexed: no relex point is made.
    static std::unique_ptr<TokenStorage> create_from_runs(SP<Syntax> syntax, token_run* runs, size_t count);

    int64_t size() { return tree_.size(); }
    int64_t line_count() { return tree_.line_count(); }
    // 0 outside the text.
    char32_t char_at(int64_t position);
    std::u32string text(int64_t from, int64_t to);

    const SP<Syntax>& syntax() const { return syntax_; }
    void set_syntax(SP<Syntax> syntax);
    void relex_all();
    void clear();

    const lexer_state* line_state(chunk_cursor at);
    const lexer_state* state_at(int64_t position);
    // The cursor of a position clamped to 0 ... size.
    chunk_cursor locate(int64_t position);
    void insert_runs(chunk_cursor at, int64_t position, token_run* runs, size_t count);

    layout_handle register_layout(layout_params& params) override;
    void unregister_layout(int32_t index) override;

    // Edits; impossible ones (outside the text, nothing to do) change nothing.
    void insert(int64_t position, u32_range text, lexer_scratch& scratch);
    void erase(text_region region, lexer_scratch& scratch);
    void replace(text_region region, u32_range text, lexer_scratch& scratch);
    // The edits of a batch (one undo group): once the batch has lexed its share, a further
    // insertion without a line feed leaves its line to be lexed when it is next read or shown.
    void insert(int64_t position, u32_range text, edit_batch& batch);
    void erase(text_region region, edit_batch& batch);
    void replace(text_region region, u32_range text, edit_batch& batch);
    // Typing at many carets: insert of the same text at each of positions (ascending), the last
    // first. At more than one position every insertion that can leaves its line to the relex
    // points, the first one too, and the relex points move once for all of them.
    void insert_at_each(const std::vector<int64_t>& positions, u32_range text, edit_batch& batch);

    // Read-only queries. Regions are clamped into the text; either end may be the larger.
    std::u32string substr(text_region region);
    // UTF-8; code points beyond U+10FFFF become U+FFFD.
    std::string text(text_region region);
    // One byte per character into out, which holds as many as the clamped region: ASCII as itself,
    // others as replacement. With replacement 0 the first non-ASCII character stops the copy and
    // the result is 0.
    int64_t ascii_text(text_region region, char* out, char replacement);
    int32_t row_span(text_region region);
    int32_t newline_count();
    // The column counted in code points, UTF-16 units and UTF-8 bytes.
    void row_col_units(int64_t position, int32_t& row, int32_t& column, int32_t& utf16_column,
                       int32_t& utf8_column);
    // (UTF-8 bytes, UTF-16 units) of the whole text.
    std::pair<uint64_t, uint64_t> encoded_size();
    iterator iterator_at(int64_t position);

    // Regular-expression search over the stored text in place. Each region (ends clamped, empty ones
    // skipped) is searched as a subject of its own, whose line anchors hold only where the text has
    // a line start or end; every match is appended to out_regions, and with a format and out_texts
    // its replacement too. flags: find_literal, find_icase. Throws RegexError for a bad pattern or
    // a search the regex library gives up on; what was found before stays appended.
    static constexpr uint32_t find_literal = 1;
    static constexpr uint32_t find_icase = 2;
    void find(const std::u32string& pattern, uint32_t flags, const std::vector<text_region>& regions,
              std::vector<text_region>& out_regions, const std::u32string* format = nullptr,
              std::vector<std::u32string>* out_texts = nullptr);

    // Scope queries; these bring highlighting up to where they read.
    const ::scope_name* scope_at(int64_t position);
    // The text of scope_at.
    substring scope_name(int64_t position);
    const ::scope_name* scope_at_iterator(const iterator& it);
    uint64_t match_selector(int64_t position, const std::string& selector);
    bool selector_extent(int64_t position, const std::string& selector, text_region& out);
    text_region scope_extent(int64_t position, bool at_position);
    // The start of a token whose scope the selector matches, or -1.
    int64_t find_selector(int64_t position, const scope_selector& selector, bool forward, int64_t distance);
    size_t cached_selector_count() const { return selector_cache_.size(); }

    // The distinct words of the whole text, cut at a space and the separators, heaviest first into
    // out; their texts live in arena. Weight grows with each occurrence, by 1 / distance from the
    // caret (1 with caret -1); the piece holding the caret gives none. Words of fewer than
    // minimum_length characters or more than 255 are left out.
    void collect_words(const std::u32string& separators, uint32_t minimum_length, int64_t caret,
                       std::vector<std::u32string_view>& out, memory_arena& arena);

    // Phantoms: objects anchored to regions of the text, owned by the storage from here on.
    void add_phantom(const void* key, uint64_t id, text_region region, std::unique_ptr<PhantomObject> object,
                     uint8_t kind);
    void erase_phantoms(const void* key);
    // Those whose region is the empty region at position.
    void erase_phantoms_at(int64_t position);
    // The first phantom with the key; (-1, -1) when none has it.
    text_region phantom_region(const void* key) const;
    // Re-measures changed phantoms; true when any changed.
    bool refresh_phantoms();
    const std::vector<phantom_record>& phantoms() const { return phantoms_; }

    // Rows count line feeds before a position; columns are code points from the row's start.
    // Positions are clamped into the text.
    void row_col(int64_t position, int32_t& row, int32_t& column);
    // The start of the row clamped at 0 plus the column, clamped to the text's end and, with
    // clamp_to_row, to the row's end (before its line feed).
    int64_t text_point(int32_t row, int32_t column, bool clamp_to_row);
    // Where a row starts; the size for rows past the last line feed.
    int64_t row_start(int64_t row);
    int64_t row_at(int64_t position);
    // Brings highlighting up to position.
    void tokenise_to(int64_t position);
    // Brings the lines from the one holding `from` to the one holding `to` up to date, lexing them
    // from the states stored before them: what a view shows is lexed at once, while lines before
    // `from` that still wait for lexing are left to lex_slice. Lines lexed so may change again when
    // the lexing from further up reaches them.
    void tokenise_lines(int64_t from, int64_t to);
    // Lexes on from the first line that waits for lexing, about `budget` code points (whole lines);
    // returns the region whose tokens were made again, (-1, -1) when nothing waited.
    text_region lex_slice(int64_t budget);
    bool lexing_pending() const { return !relex_points_.empty(); }
    void mark_relex(int64_t position);
    int64_t branch_restart_at(branch_record& branches, int64_t position, const lexer_state* state);

    chunk_tree& tree() { return tree_; }
    // For code that changes the tree directly.
    void invalidate_locate_cache() { locate_valid_ = false; }
    const std::vector<int64_t>& relex_points() const { return relex_points_; }
    branch_record& branches() { return branches_; }
    state_capture& capture() { return capture_; }
    const chunk_table& table() const { return table_; }
    // Bytes of chunks allocated from the arena since it was last emptied.
    size_t arena_bytes() const { return arena_bytes_; }
    layout_font* measuring_font() const { return measuring_font_; }
    const layout_registry& layouts() const { return layouts_; }

    // Layout: every node keeps, per registered layout, the accumulator state at its ends and a
    // summary of its visual lines; an edit lays out the nodes it touched and their successors only
    // while the state handed on changes.
    // A single-row node of unmeasured chunks is laid out by estimate unless exact is asked for.
    void lay_out_node(chunk_node* node, int32_t index, bool exact = false);
    void propagate_layout(chunk_node* node);
    void lay_out_from(chunk_node* node, int32_t index);
    void layout_pass(chunk_node* node);
    void update_layout_aggregates(chunk_node* node);
    // Brings every layout up to date.
    void lay_out_dirty();
    // Lays out an estimated node of layout index from its measured chunks, and the nodes after it
    // while the state handed on changes; nothing for a node laid out exactly. Heights stay as they
    // were: an estimated node never leaves its row.
    void refine_layout(chunk_node* node, int32_t index);

    // Mapping between text positions and layout points, in pixels from the top-left of the text.
    layout_point text_to_layout(int32_t index, int64_t position);
    // At a soft wrap, the start of the lower line when it is nearer the preferred x.
    layout_point text_to_layout_near(int32_t index, int64_t position, double preferred_x);
    // mode 0 any line, 1 lines whose top is at most 1 pixel below the point, 2 lines whose middle
    // lies below it.
    int64_t layout_to_text(int32_t index, layout_point point, int32_t mode);
    layout_point layout_extent(int32_t index);

    // Nodes laid out, for every layout, since the storage was made.
    uint64_t nodes_laid_out = 0;

    // Writes the whole text to stream in encoding (0: the storage's encoding, else its fallback,
    // else UTF-8) with its line-ending kind, then commits the stream, passing message and status
    // through. Text the encoding cannot hold is written in UTF-8 instead, after a notice. False
    // without a stream, and when the text could not be written whole.
    bool write_to(OutStream* stream, int32_t encoding, std::string& message, int32_t& status,
                  const storage_notice_sink& notice);

    // Line endings and encodings (written by the file reader and the buffer).
    uint8_t line_ending_kind = 2; // LF, the native ending
    uint8_t line_ending_unknown = 1;
    uint32_t encoding = 0;
    int32_t fallback_encoding = 38;

    // Spell checking: the words of tokens whose scope the selector matches are checked against the
    // dictionaries when a token is first made; no dictionaries means no misspellings. Main thread.
    void set_spell_checking(const spelling_dictionaries& dictionaries, const std::string& selector);
    const spelling_dictionaries& dictionaries() const { return dictionaries_; }
    const std::string& spelling_selector_text() const { return spelling_selector_text_; }
    // Marks every token again, after a dictionary's words changed.
    void recheck_spelling();
    uint32_t misspelling_count();
    // Every misspelt word in text order.
    void misspelled_regions(std::vector<text_region>& out);
    // False at the end of the text and off misspelt tokens; true with the region of the misspelt
    // word holding the position (and the dictionaries' suggestions for it) when there is one. A
    // correct word in a token that also holds a misspelt one answers false: there is no word to
    // offer corrections for.
    bool misspelled_word_at(int64_t position, std::vector<std::u32string>& suggestions, text_region& region);

private:
    chunk* intern_chunk(const token_run& run, bool trailing_blank);
    chunk* make_chunk(const token_run& run, bool trailing_blank);
    // Widths kept so far belong to the old font: every chunk is measured again when next placed.
    void set_measuring_font(layout_font* font);
    Lexer& lexer_locked();
    const lexer_state* initial_state();

    // Edits and lexing (token_storage_edit.cpp).
    void edit(int64_t s, int64_t t, u32_range text, lexer_scratch& scratch);
    // The edit's text and lexing part, once phantoms are adjusted.
    void edit_text(int64_t s, int64_t t, u32_range text, lexer_scratch& scratch);
    void append_to_long_line(int64_t last_line_start, u32_range text, lexer_scratch& scratch);
    void lex_and_insert(chunk_cursor at, int64_t position, const lexer_state* state, std::u32string text,
                        lexer_scratch& scratch);
    void reopen_branches(int64_t s, int64_t line_start);
    // Insertions of one batch made unlexed whose relex points have not moved yet: every relex
    // point stands where it stood before the first of them, and those at or before the latest
    // insertion are right as they are. The edit floor waits too.
    struct waiting_insertions {
        int64_t length = 0;
        // Descending, as made; and those that need a relex point just after their text.
        std::vector<int64_t> positions;
        std::vector<int64_t> unnamed;
        // Index of the first relex point after the latest insertion; past the end at first.
        size_t first_point_after = size_t(-1);
    };
    // Puts the text into the chunk beside position without lexing and marks its line for lexing;
    // false, changing nothing, where that would not keep the other chunks right. With waiting,
    // moving the relex points and lowering the edit floor are left to settle_waiting.
    bool insert_unlexed(int64_t position, u32_range text, waiting_insertions* waiting = nullptr);
    // Moves the relex points for the waiting insertions, adds theirs and lowers the edit floor.
    void settle_waiting(waiting_insertions& waiting);
    chunk* intern_text(const chunk& like, const char32_t* begin, const char32_t* end,
                       const lexer_state* state, uint8_t lexed_line, bool trailing_blank);
    // The relex rounds behind tokenise_to, tokenise_lines and lex_slice: from the relex points
    // after floor (all with -1) up to target, stopping after about budget code points (-1: none).
    text_region relex(int64_t floor, int64_t target, int64_t budget);
    // The rounds themselves, one per relex point after floor (all with -1).
    text_region relex_rounds(int64_t floor, int64_t target, int64_t budget);
    int64_t find_branch_line(branch_record& branches, bool inside, chunk_cursor at, int64_t position);
    // Whether a branch open at the end of the line holding target is, by the stored line states,
    // still open on the line the relex point names: lexing that line may fail the branch and take
    // back the scopes up to target, so a reader there waits for it.
    bool branch_runs_on(int64_t target, int64_t point);
    int64_t branch_restart(branch_record& branches, chunk_cursor at, int64_t position,
                           const lexer_state* state, bool from_line_start);
    // Start of the line holding position (phantoms passed).
    int64_t line_start(int64_t position);
    // The same, with the cursor of the line's first chunk (a phantom's, when one stands there).
    int64_t line_start(int64_t position, chunk_cursor& first);
    // Just after the line feed that ends the line holding position, or the size.
    int64_t line_end(int64_t position);
    void add_relex_point(int64_t position);
    // Moves phantom regions for an edit that replaced [s, c) by n characters, before the chunks
    // change; phantoms whose region the edit emptied leave the list for the edit to destroy.
    void adjust_phantoms(int64_t s, int64_t c, int64_t n, std::vector<phantom_record>& removed);
    void reorder_phantom_runs();
    // Where the chunks of a position's text start: before the phantoms that stand there.
    chunk_cursor before_phantoms(chunk_cursor at) const;
    // The run of phantom chunks at position: [first, end).
    std::pair<chunk_cursor, chunk_cursor> phantom_run(int64_t position);
    void place_phantom_chunk(size_t index);
    void erase_phantom_records(std::vector<phantom_record> removed);
    // Moves the records that pred picks out of the list, keeping the order of both.
    template <class Pred>
    std::vector<phantom_record> extract_phantoms(Pred&& pred) {
        std::vector<phantom_record> picked;
        std::vector<phantom_record> rest;
        for (phantom_record& r : phantoms_)
            (pred(r) ? picked : rest).push_back(std::move(r));
        phantoms_ = std::move(rest);
        return picked;
    }
    // Puts phantoms taken out of an emptied tree back, on the current syntax's top-level scope.
    void restore_phantoms(std::vector<phantom_record> records);
    bool chunks_mergeable(const chunk& first, const chunk& second) const;
    chunk* intern_piece(const chunk& like, const char32_t* begin, const char32_t* end, bool trailing_blank);
    const ::scope_name* top_level_scope();
    const scope_selector_node* cached_selector(const std::string& selector);
    bool scope_matches(const scope_selector_node* selector, const ::scope_name* scope) const;
    void settle_lexing();
    uint16_t spelling_mask(const chunk& c);

    SP<Syntax> syntax_;
    layout_registry layouts_;
    chunk_table table_;
    memory_arena arena_;
    size_t arena_bytes_ = 0;
    chunk_tree tree_;
    layout_font* measuring_font_ = nullptr;
    iterator locate_cache_;
    bool locate_valid_ = false;
    std::vector<int64_t> relex_points_;
    // Code points the last edit lexed, counted against its batch's share.
    int64_t lexed_by_edit_ = 0;
    branch_record branches_;
    state_capture capture_;
    std::vector<token_run> runs_;
    lexer_scratch own_scratch_;
    // Selector texts parsed for match_selector and selector_extent, kept while the storage lives.
    atom_table scope_atoms_;
    memory_arena selector_nodes_;
    std::unordered_map<std::string, const scope_selector_node*> selector_cache_;
    spelling_dictionaries dictionaries_;
    std::string spelling_selector_text_;
    const scope_selector_node* spelling_selector_ = nullptr;
    // Whether the spelling selector matches a scope, per scope of the current syntax.
    std::unordered_map<const ::scope_name*, bool> spelling_scopes_;
    // Sorted by phantom_order; last, so phantoms go before the chunks and syntax they point at.
    std::vector<phantom_record> phantoms_;
    // Set when an edit re-sorted the list; the edit then puts the chunks in the same order.
    bool phantoms_resorted_ = false;
    // Set once a line of the text was lexed to end inside a branch: until then no reader can be
    // inside a branch that a later line may fail, and none waits for one.
    bool lines_end_in_branches_ = false;
};

// Whether a chunk's scope is source code outside comments; tested once per chunk and kept in
// its flags.
bool token_in_source_code(chunk& token);
