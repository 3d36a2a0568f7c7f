// TextBuffer: the text model behind every text control. Every change goes through the three
// primitive edits, which keep selections, keyed region sets and snippet mirrors in step with the
// text, record themselves in the open undo group, feed the modification tracker and notify the
// listeners when the outermost group closes. Main thread only.
#pragma once

#include "core/concurrency/clock.h"
#include "core/memory/ref_counted.h"
#include "core/text/unicode.h"
#include "text/buffer/buffer/buffer_settings.h"
#include "text/buffer/buffer/buffer_source.h"
#include "text/buffer/buffer/change_record.h"
#include "text/buffer/buffer/hunk_record.h"
#include "text/buffer/callbacks/callback_list.h"
#include "text/buffer/regions/region_set.h"
#include "text/buffer/selection/snippet_mirror.h"
#include "text/buffer/spelling/dictionary_manager.h"
#include "text/buffer/tracker/modification_tracker.h"
#include "text/buffer/undo/undo_stack.h"
#include "text/snippets/regex/utf32_regex.h"
#include "text/storage/model/token_storage.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class AutoIndent;
class fold_manager;
class MetaInfoManager;
class TextBufferSelection;
class TextBufferView;
class settings;

class TextBuffer : public SpellingListener, public ref_counted {
public:
    // The buffer's first storage takes syntax (the loader's default syntax); the indentation rules
    // come from meta (none: no rule ever applies); dictionaries, when given, is the spelling
    // service the "spell_check" setting uses.
    explicit TextBuffer(SP<Syntax> syntax, MetaInfoManager* meta = nullptr,
                        DictionaryManager* dictionaries = nullptr);

    // Numbers buffers from 1 for the life of the process.
    const int32_t id;
    // While either is set every edit is refused. Owners set and clear read_only directly.
    bool read_only = false;
    bool reloading = false;
    // The owner chooses the syntax itself; views leave it alone.
    bool syntax_locked = false;
    buffer_settings settings;
    std::u32string word_separators;
    std::u32string sub_word_separators;
    // The encoding a file falls back to when it is not valid UTF-8 (0: the default, Windows 1252).
    int32_t fallback_encoding = 0;
    // Bracket kinds the views match: parentheses 1, square 2, braces 4, angle 8.
    int32_t bracket_flags = 1;
    // Bumped by every primitive edit that changed the text.
    int32_t change_count = 0;
    // Set when a completion was committed; a space typed right after it may be swallowed.
    bool completion_committed = false;

    // Queries, answered by the storage.
    int64_t size() { return storage_->size(); }
    char32_t char_at(int64_t position) { return storage_->char_at(position); }
    std::u32string substr(text_region region);
    std::u32string all_characters() { return storage_->text(0, size()); }
    std::string region_text(text_region region);
    std::string text();
    void row_col(int64_t position, int32_t& row, int32_t& column) {
        storage_->row_col(position, row, column);
    }
    int64_t text_point(int32_t row, int32_t column, int32_t clamp) {
        return storage_->text_point(row, column, clamp != 0);
    }
    int64_t line_count() { return storage_->line_count(); }
    int64_t line_breaks_in(text_region region);
    TokenStorage& storage() { return *storage_; }
    AutoIndent& auto_indent() { return *auto_indent_; }
    // Where blocks can fold, by the syntax's meta info.
    fold_manager& folding() { return *folding_; }

    // The buffer's words for completion, heaviest first (TokenStorage::collect_words); a hyphen
    // does not separate words here.
    void collect_words(uint32_t minimum_length, int64_t caret, std::vector<std::u32string_view>& out,
                       memory_arena& arena);

    // Scopes, from the storage (which brings highlighting up to the position first).
    const scope_name* scope_at(int64_t position) { return storage_->scope_at(position); }
    bool match_selector(int64_t position, const std::string& selector) {
        return storage_->match_selector(position, selector) != 0;
    }
    // The run of tokens around the position whose scope the selector matches.
    bool selector_region(int64_t position, const std::string& selector, text_region& out) {
        return storage_->selector_extent(position, selector, out);
    }
    // The token after (forward) or before the position, with its neighbours under the same scope.
    text_region token_region(int64_t position, bool forward) {
        return storage_->scope_extent(position, forward);
    }

    // Phantoms live in the storage; the buffer numbers them from 1 for its whole life and tells
    // its phantom listeners when they come and go.
    uint64_t add_phantom(const void* key, text_region region, std::unique_ptr<PhantomObject> object,
                         int32_t layout);
    void erase_phantoms(const void* key);
    // The empty phantoms at the position.
    void erase_phantom(int64_t position);
    text_region phantom_region(const void* key) const { return storage_->phantom_region(key); }
    // Makes the phantom that shows a hunk's deleted lines, already lexed, at a position; the text
    // control installs it, the inline diff calls it. Empty until a text control is made on the buffer.
    std::function<std::unique_ptr<PhantomObject>(int64_t position, const std::vector<token_run>& tokens)>
        inline_diff_phantom_factory;
    // No listener is told: only the layout changes.
    bool refresh_phantoms() { return storage_->refresh_phantoms(); }

    // Lines end at a line feed, which belongs to the line it ends.
    int64_t line_start(int64_t position);
    int64_t line_end(int64_t position);
    int64_t full_line_end(int64_t position);
    bool at_line_start(int64_t position);
    text_region full_line(int64_t position);
    void split_lines(text_region region, region_set& out);

    // Brackets (text_buffer_brackets.cpp); mask bits: parentheses 1, square 2, braces 4, angle 8.
    // Brackets in comments and strings do not count.
    static const char* bracket_scope_selector() { return "-(comment, string)"; }
    // From the opening bracket to just past the closing one of the pair around pos; (0, 0) when
    // none lies within search_limit characters either way.
    text_region find_enclosing_brackets(int64_t pos, uint32_t mask, int64_t search_limit);
    // Opening minus closing brackets once pairs cancel; position gets the innermost unmatched
    // opening bracket when positive, the last unmatched closing one when negative.
    int32_t unmatched_brackets(text_region region, uint32_t mask, int64_t& position);

    // The primitive edits. Refused edits (read-only, reloading, a position outside the text, an
    // empty erasure) change nothing, record nothing and fire nothing.
    // carets_follow: a caret exactly at pos ends behind the new text, else in front of it.
    int64_t insertCharacters(int64_t pos, u32_range characters, bool literal, bool carets_follow);
    // Typing at many carets: insertCharacters of the characters (not literal, carets follow) at
    // each of positions (ascending), the last first, with every stored position moved once for all
    // of them. Returns the number of code points inserted in all.
    int64_t insert_at_each(const std::vector<int64_t>& positions, u32_range characters);
    // The region is normalised in place.
    void eraseCharacters(text_region& region);
    // Returns the inserted minus the erased length; the region is normalised in place.
    int64_t replaceCharacters(text_region& region, u32_range characters, bool literal);

    // Undo groups: nested pairs count once; the outermost end_edit closes the group and notifies.
    void begin_edit(std::string_view command);
    void end_edit(TextBufferView* view, bool may_merge_next, bool keep_unchanged);
    void end_edit() { end_edit(nullptr, false, false); }
    int32_t edit_depth() const { return edit_depth_; }
    undo_group* current_group() const { return current_group_.get(); }
    const undo_stack& undo_history() const { return undo_; }
    const undo_stack& parked_history() const { return parked_; }
    const undo_stack& redo_history() const { return redo_; }
    bool may_merge() const { return may_merge_; }
    // Set when an undo or redo has just applied text changes; cleared when an ordinary group closes.
    bool after_undo() const { return after_undo_; }
    // Typing after this starts a new group (caret moves, selection commands, field navigation).
    void stop_merging() { may_merge_ = false; }
    // The clock that stamps groups; the merge window is measured on it.
    void set_clock(tick_clock& clock) { clock_ = &clock; }

    // Undo and redo step over groups that only moved selections; the soft forms step one group.
    void undo(TextBufferView* view);
    void redo(TextBufferView* view);
    void soft_undo(TextBufferView* view);
    void soft_redo(TextBufferView* view);
    bool can_undo() const;
    undo_caption top_undo_command() const;
    undo_caption top_redo_command() const;
    undo_caption last_undo_edit_command() const;
    undo_caption last_redo_edit_command() const;
    edit_position current_edit_position() const;
    // Reverses every edit made after the position, as new edits.
    void rollback_to(const edit_position& position);
    void clear_undo();

    // Gluing the groups made since the mark into one "sequence" group.
    void mark_undo_groups_for_gluing();
    void maybe_mark_undo_groups_for_gluing();
    void unmark_undo_groups_for_gluing() { glue_mark_ = -1; }
    void glue_marked_undo_groups();

    // Input-method composition: its groups are committed (perhaps merged with the typing before)
    // or removed without touching the redo stack.
    void begin_provisional_edits();
    void commit_provisional_edits();
    void revert_provisional_edits(TextBufferView* view);

    // Macro recording: the commands of the groups made since recording started.
    void start_macro_recording();
    std::vector<std::string> macro_commands();
    bool is_recording_macro() const { return macro_mark_ >= 0; }

    // Whether the history's position differs from the save point.
    bool is_dirty() const { return undo_.last_change_id() != save_point_; }
    // The text as it stands was written out: the buffer is clean until the history moves.
    void mark_saved() { save_point_ = undo_.last_change_id(); }
    void forget_save_point(TextBufferView* view);

    // The buffer's search, which the match highlight uses; an owner may put its own in place.
    using find_function =
        std::function<void(TextBuffer&, const std::u32string& pattern, text_region within, region_set& out)>;
    void set_find(find_function find) { find_ = std::move(find); }
    // Without an owner's search, the storage's regex search answers; a bad pattern finds nothing.
    void find(const std::u32string& pattern, text_region within, region_set& out);

    // Selections register themselves while they live.
    SP<TextBufferSelection> add_selection();
    void remove_selection(TextBufferSelection* selection);
    const std::vector<TextBufferSelection*>& selections() const { return selections_; }
    // Views register themselves while they live, in the order they were made.
    void add_view(TextBufferView* view) { views_.push_back(view); }
    void remove_view(TextBufferView* view);
    const std::vector<TextBufferView*>& views() const { return views_; }

    // Region sets stored under a key move with the text.
    void set_regions(const void* key, const region_set& regions);
    region_set get_regions(const void* key) const;
    void erase_regions(const void* key);

    void add_mirror(text_region source, text_region mirror, utf32_regex pattern, std::u32string format,
                    int32_t flags, bool mirror_before_source);
    void clear_mirrors() { mirrors_.clear(); }
    const std::vector<snippet_mirror>& mirrors() const { return mirrors_; }

    // Life and content (buffer_lifecycle.cpp).
    // Replaces the content wholesale; selections and history are left to the owner.
    void set_storage(std::unique_ptr<TokenStorage> storage);
    void set_syntax(SP<Syntax> syntax);
    // Cancels a reload, drops the source and the history, collapses every selection to a caret at
    // 0 and erases the text outside the history; notify tells the listeners when text went.
    void clear(bool notify);
    // The source the buffer was read from; reload and reopen read it again.
    void set_source(std::unique_ptr<BufferSource> source) { source_ = std::move(source); }
    BufferSource* source() const { return source_.get(); }
    // Reads the text again from the source as one undoable "revert". Before the old text goes,
    // every reload keeper is asked for the function that puts its state back once the text is
    // erased (the views keep their selections, saved regions and scroll positions so).
    void reload(TextBufferView* view);
    void reopen(uint32_t encoding, TextBufferView* view);
    // The source's answer, on the main thread: the filled storage, or null.
    void reload_done(std::unique_ptr<TokenStorage> storage);
    void cancel_reload();
    float load_progress() const;
    double reload_elapsed() const;
    // Writes the storage's line ending (no longer the default) or encoding.
    void set_line_ending(int32_t kind);
    void set_encoding(int32_t encoding);
    // The per-buffer settings the views apply.
    void apply_settings(const SP<::settings>& values);
    // The dictionaries changed: misspellings are marked again (not while a reload runs).
    void spelling_changed() override;
    void dictionary_manager_gone() override { dictionaries_ = nullptr; }
    DictionaryManager* dictionary_manager() const { return dictionaries_; }
    // Misspelt words, marked in the scopes the "spelling_selector" names while "spell_check" is on.
    uint32_t misspelling_count() { return storage_->misspelling_count(); }
    void misspelled_regions(std::vector<text_region>& out) { storage_->misspelled_regions(out); }
    // The misspelt word at the position, with the dictionaries' suggestions.
    bool misspelling_at(int64_t position, text_region& region, std::vector<std::u32string>& suggestions) {
        return storage_->misspelled_word_at(position, suggestions, region);
    }

    // Modification tracking runs while a reference was taken (or the buffer has a source) and the
    // reference text is at most 1,048,576 characters long.
    bool tracking_active() const;
    void set_reference();
    modification_tracker& tracker() { return tracker_; }

    // Whole-text services (text_buffer_whitespace.cpp). Appends a line feed to a non-empty text
    // that does not end with one; a caret at the end stays before it.
    void ensure_newline_at_eof();
    // Guesses from the first 16384 characters; false when no line is indented.
    bool detect_indentation(bool& use_tabs, int32_t& width);

    // Modified lines and their inline diff (text_buffer_inline_diff.cpp).
    // The region widened to whole modified lines.
    text_region modified_region(text_region r);
    // The hunks of consecutive modified lines within the widened region.
    void modified_hunks(text_region r, region_set& out, std::vector<hunk_record>* records);
    // Every inserted run as its region and every deletion as an empty region, in text order.
    void for_each_modification(const std::function<void(text_region)>& f);
    // Shows or hides the old text of the hunks the regions touch; no regions hides every one.
    void toggle_inline_diff(const region_set& regions, bool prefer_hide);
    region_set shown_inline_diff() const;
    const inline_diff_colors& inline_diff_color_list() const;
    // Rebuilds the shown hunks after the text, its syntax or its reference changed.
    void refresh_inline_diff();

    // Change records, kept one per edit while change listeners are registered.
    void add_change_callback(const void* owner, std::function<void()> callback);
    const std::vector<change_record>& pending_changes() const { return pending_changes_; }
    std::vector<change_record> take_pending_changes() { return std::move(pending_changes_); }
    void record_change(int64_t start, int64_t end, u32_range removed, u32_range inserted);
    position_figures figures_at(int64_t position);

    // Listeners.
    void add_view_restore_callback(const void* owner, std::function<void()> callback);
    void add_load_callback(const void* owner, std::function<void()> callback);
    void add_revert_callback(const void* owner, std::function<void()> callback);
    void add_reload_callback(const void* owner, std::function<void()> callback);
    // Asked in the order added; the function it returns restores what it kept.
    void add_reload_keeper(const void* owner, std::function<std::function<void()>()> keeper);
    void add_handler_callback_a(const void* owner, std::function<void()> callback);
    void add_handler_callback_b(const void* owner, std::function<void()> callback);
    // The callback is told nothing of the view that caused the change.
    void addModifiedCallback(const void* owner, std::function<void()> callback);
    void add_history_callback(const void* owner, std::function<void()> callback);
    void add_selection_callback(const void* owner, TextBufferView* view, std::function<void()> callback);
    void add_phantoms_callback(const void* owner, std::function<void()> callback);
    void add_reference_callback(const void* owner, std::function<void()> callback);
    // The misspelt words were marked again.
    void add_spelling_callback(const void* owner, std::function<void()> callback);
    // Every entry of owner, from every list; safe during a notification walk.
    void remove_callbacks(const void* owner);
    // Tells the selection listeners now: a pointer drag changes the selection inside an edit that
    // stays open until the drag ends.
    void notify_selection(TextBufferView* view);

protected:
    ~TextBuffer() override;

private:
    // Edits (text_buffer_edit.cpp).
    std::u32string expand_tabs_at(int64_t pos, u32_range characters);
    void check_mirrors(text_region edited);
    void shift_positions(int64_t pos, int64_t delta, bool carets_follow);
    void shift_mirrors(int64_t pos, int64_t delta);
    void append_edit(int64_t begin, int64_t end, u32_range characters);
    bool wants_change_records() const { return !change_listeners_.empty(); }

    // Undo groups (undo/text_buffer_edit_groups.cpp).
    buffer_state capture_state() const;
    void push_group(std::unique_ptr<undo_group> group);
    void commit_parked();
    void commit_parked_if_any();
    void flush_parked();
    void apply_group(const undo_group& group);
    bool undo_one(undo_stack& from, undo_stack& to, TextBufferView* view);
    bool soft_step(undo_stack& from, undo_stack& to, TextBufferView* view, bool drop_marks);
    void rewrite_dirty_mirrors();
    void reverse_edits(const undo_group& group, size_t from_edit);
    bool refused() const { return read_only || reloading; }
    const std::string* intern_command(std::string_view command);
    struct inline_diff_state;
    void rebuild_inline_diff(const region_set& hunks, const std::vector<hunk_record>& records);
    void remove_inline_diff();

    DictionaryManager* dictionaries_ = nullptr;
    std::vector<TextBufferSelection*> selections_;
    std::vector<TextBufferView*> views_;
    std::unique_ptr<TokenStorage> storage_;
    std::unique_ptr<AutoIndent> auto_indent_;
    std::unique_ptr<fold_manager> folding_;
    std::vector<snippet_mirror> mirrors_;
    bool updating_mirrors_ = false;

    int32_t group_counter_ = 0;
    // The last phantom id given out.
    int32_t phantom_counter_ = 0;
    command_table command_table_;
    undo_stack undo_;
    undo_stack parked_;
    undo_stack redo_;
    std::unique_ptr<undo_group> current_group_;
    int32_t edit_depth_ = 0;
    bool may_merge_ = false;
    bool after_undo_ = false;
    int32_t save_point_ = 0;
    int32_t macro_mark_ = -1;
    int32_t glue_mark_ = -1;
    int32_t provisional_mark_ = -1;
    bool saved_may_merge_ = false;
    tick_clock* clock_ = &system_tick_clock();
    find_function find_;

    bool reference_set_ = false;
    std::unique_ptr<BufferSource> source_;
    // Seconds on the buffer's clock when the running reload started; 0 when none runs.
    double reload_start_ = 0;
    TextBufferView* reload_view_ = nullptr;
    modification_tracker tracker_;
    std::unique_ptr<edit_batch> edit_batch_;

    std::map<const void*, region_set> keyed_regions_;
    std::unique_ptr<inline_diff_state> inline_diff_;
    std::vector<change_record> pending_changes_;

    callback_list<void()> view_restore_callbacks_;
    callback_list<void()> on_load_;
    callback_list<void()> on_revert_;
    callback_list<void()> on_reload_;
    callback_list<std::function<void()>()> reload_keepers_;
    callback_list<void()> handler_callbacks_a_;
    callback_list<void()> handler_callbacks_b_;
    callback_list<void(TextBufferView*)> on_modified_;
    callback_list<void()> on_history_changed_;
    callback_list<void()> on_selection_modified_;
    callback_list<void()> on_phantoms_changed_;
    callback_list<void()> on_reference_reset_;
    callback_list<void()> on_spelling_changed_;
    callback_list<void()> change_listeners_;
};
