// TokenStorage: the text of one document as interned, scope-tagged chunks in a chunk tree, with
// the lexer state at every line start, incremental re-lexing after edits and per-view layouts.
// Owner's thread only; the one lock taken is the Syntax lock, around lexing.
#pragma once

#include "core/memory/memory_arena.h"
#include "core/memory/ref_counted.h"
#include "core/text/unicode.h"
#include "text/storage/layout/layout_params.h"
#include "text/storage/lexing/syntax_lexer.h"
#include "text/storage/model/chunk_table.h"
#include "text/storage/model/edit_batch.h"
#include "text/storage/model/text_region.h"
#include "text/storage/tree/chunk_tree.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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
    // A character position and its cursor; the locate cache steps it one character at a time.
    struct iterator {
        chunk_cursor cursor;
        int64_t position = 0;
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
    void insert(int64_t position, u32_range text, edit_batch& batch) {
        insert(position, text, batch.scratch);
    }
    void erase(text_region region, edit_batch& batch) { erase(region, batch.scratch); }
    void replace(text_region region, u32_range text, edit_batch& batch) {
        replace(region, text, batch.scratch);
    }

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
    // Kept as text until scope selectors exist; no dictionaries means no misspellings.
    std::string spelling_selector_text;

private:
    chunk* intern_chunk(const token_run& run, bool trailing_blank);
    chunk* make_chunk(const token_run& run, bool trailing_blank);
    float measure(const chunk& c) const;
    Lexer& lexer_locked();
    const lexer_state* initial_state();

    // Edits and lexing (token_storage_edit.cpp).
    void edit(int64_t s, int64_t t, u32_range text, bool is_replace, lexer_scratch& scratch);
    void append_to_long_line(int64_t last_line_start, u32_range text, lexer_scratch& scratch);
    void replace_lines(int64_t s, int64_t t, u32_range text, bool is_replace, lexer_scratch& scratch);
    void lex_and_insert(chunk_cursor at, int64_t position, const lexer_state* state, std::u32string text,
                        lexer_scratch& scratch);
    void reopen_branches(int64_t s, int64_t line_start);
    int64_t find_branch_line(branch_record& branches, bool inside, chunk_cursor at, int64_t position);
    int64_t branch_restart(branch_record& branches, chunk_cursor at, int64_t position,
                           const lexer_state* state, bool from_line_start);
    // Start of the line holding position (phantoms passed).
    int64_t line_start(int64_t position);
    // Just after the line feed that ends the line holding position, or the size.
    int64_t line_end(int64_t position);
    void add_relex_point(int64_t position);
    // Phantoms are not placed yet: the phantom list stays empty, so an edit moves none.
    void adjust_phantoms(int64_t, int64_t, int64_t) {}
    void settle_lexing();
    void lay_out_dirty() {}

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
    branch_record branches_;
    state_capture capture_;
    std::vector<token_run> runs_;
    lexer_scratch own_scratch_;
};
