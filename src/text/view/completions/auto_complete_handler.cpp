// The completion list of a text control: requests, arrival of the ranked rows, narrowing while the
// user types, history of picks and committing through "insert_completion".
#include "text/view/completions/auto_complete_handler.h"

#include "core/concurrency/work_queue.h"
#include "core/json/json_value.h"
#include "core/text/unicode.h"
#include "platform/px_event.h"
#include "render/color_math.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/completions/scope_match.h"
#include "text/buffer/indent/auto_indent.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_scrolling.h"
#include "text/syntax/schemes/scope_style.h"
#include "text/view/completions/auto_complete_phantom.h"
#include "text/view/completions/auto_complete_source.h"
#include "text/view/completions/auto_complete_window.h"
#include "text/view/completions/completion_owner.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/kinds/symbol_kind.h"
#include "ui/resources/settings/settings.h"
#include "ui/widgets/filter/quick_panel_list.h"
#include "ui/widgets/filter/quick_panel_state.h"
#include "ui/widgets/html/html_line_control.h"
#include "ui/widgets/table/table_control.h"

#include <algorithm>
#include <limits>

// One request in flight. Emptying continuation cancels it, even if a posted task still holds the
// object.
struct auto_complete_handler::query {
    completion_data data;
    std::function<void(completion_data&)> continuation;
};

namespace {

// Looked up once and then reused; the same key marks both the tracked caret regions and the
// preview phantom.
const atom* completion_key() {
    static const atom* key = region_key("auto_complete");
    return key;
}

// A region can run backwards, with a after b, so the ends are put in order first: {8, 3} reads
// characters 3 to 8.
std::u32string text_of(TextBuffer& buffer, text_region r) {
    return buffer.substr({std::min(r.a, r.b), std::max(r.a, r.b), -1.0});
}

// The text in the arena, so that it outlives the list it came from.
substring arena_copy(memory_arena& arena, substring text) {
    if (text.empty())
        return {};
    char* out = static_cast<char*>(arena.allocate(text.size()));
    std::copy(text.begin, text.end, out);
    return {out, out + text.size()};
}

bool setting_bool(const SP<settings>& values, const char* key, bool fallback) {
    bool out = fallback;
    if (values)
        values->get_bool(key, out);
    return out;
}

} // namespace

// The owner and its popup view are referred to, not owned, and must outlive the handler, since the
// destructor still reaches into the view through hide.
auto_complete_handler::auto_complete_handler(completion_owner& owner)
    : owner_(owner), view_(&owner.popup_view()) {}

// Hiding cancels the pending continuation and detaches the table, both of which hold a pointer to
// this object.
auto_complete_handler::~auto_complete_handler() {
    hide();
}

// 0 is idle, 1 is a request waiting without a window, 2 is a window without a shadow and 3 one
// with a shadow. An open window hides the fact that a new request is pending.
int auto_complete_handler::state() const {
    if (!window_)
        return pending_ ? 1 : 0;
    return window_->shadow() ? 3 : 2;
}

namespace {
// Uses find so that merely asking creates no entry; the result is null until init has made one.
region_set* completion_regions(TextBufferView& view) {
    auto& keyed = view.selection()->keyed_regions();
    auto found = keyed.find(completion_key());
    return found == keyed.end() ? nullptr : &found->second.regions;
}
} // namespace

// Starts a request; the rows are shown later by arrive, from the queue. done gets 2 when there is
// nothing to show, 0 when the list was placed or only previewed, and 1 when a single row was
// committed or placing failed.
void auto_complete_handler::init(uint32_t flags, int32_t change_counter, done_function done) {
    TextBufferView& view = *view_;
    TextBuffer& buffer = view.buffer();
    const std::vector<text_region>& selection = view.selection()->regions().regions;
    if (selection.empty()) {
        done(2);
        return;
    }
    // A phantom can remain from preview mode or from hide_to_preview, which leaves previewed_
    // filled.
    if (preview_mode_ || !previewed_.trigger.empty())
        buffer.erase_phantoms(completion_key());
    const SP<settings>& values = view.attached_settings();
    const int64_t p = selection.front().b;
    // The end of the buffer reads as 0, which counts below as a character that allows a preview.
    const char32_t c = p < buffer.size() ? buffer.char_at(p) : U'\0';
    // Preview text is drawn at the caret, so it is allowed only before blanks, closing brackets, a
    // comma, a semicolon or the end, and not in the middle of a word.
    const bool preview_char = c == 0 || c == U'\t' || c == U'\n' || c == U' ' || c == U')' || c == U',' ||
                              c == U';' || c == U']' || c == U'}';
    const bool preview = (flags & completion_request::preview) && preview_char &&
                         setting_bool(values, "mini_auto_complete", false);
    preview_mode_ = preview;
    const bool snippets = !(flags & completion_request::owner_only) &&
                          (flags & completion_request::snippets) &&
                          setting_bool(values, "auto_complete_include_snippets", true);
    flags_ = flags;

    const text_region w = completion_word_region(buffer, p);
    const int64_t s = std::min(w.a, w.b);
    const std::u32string prefix = text_of(buffer, w);
    // One list serves all carets, so each must stand in a word with the same text. Carets after
    // "foo" and "fob" end the request with 2.
    for (const text_region& r : selection)
        if (text_of(buffer, completion_word_region(buffer, r.b)) != prefix) {
            done(2);
            return;
        }
    // A request made while the window is open keeps the first word start, because refine and
    // on_modified measure the typed text from it.
    if (!window_) {
        word_ = prefix;
        word_start_ = s;
        change_counter_ = change_counter;
    }
    // Runs past the caret to the next delimiter, so full_word covers the word on both sides of the
    // caret.
    int64_t end = p;
    while (end < buffer.size() && !is_completion_delimiter(buffer.char_at(end)))
        ++end;

    // Caret positions are stored in the view as empty regions under the key; refine, on_modified
    // and commit read them from there instead of from the members of this class.
    region_entry& entry = view.selection()->keyed_regions()[completion_key()];
    entry.regions.regions.clear();
    for (const text_region& r : selection)
        entry.regions.regions.push_back({r.b, r.b, -1.0});
    ++entry.regions.counter;
    entry.flags = 0;
    entry.scope = nullptr;

    // The older request is cancelled before the new one exists, so its rows can't arrive late and
    // replace the newer ones.
    drop_query();
    auto q = std::make_shared<query>();
    gather_request request;
    for (const text_region& r : selection)
        request.carets.push_back(r.b);
    request.prefix = prefix;
    request.full_word = buffer.substr({s, end, -1.0});
    if (const scope_name* scope = buffer.scope_at(s)) {
        const substring t = scope->text();
        request.scope.assign(t.begin, t.end);
    }
    request.include_snippets = snippets;
    request.snippets_only = flags & completion_request::snippets_only;
    request.owner_only = flags & completion_request::owner_only;
    request.owner_required = flags & completion_request::owner_required;
    if (values) {
        values->get_bool("auto_complete_commit_on_tab", request.commit_on_tab);
        values->get_bool("auto_complete_include_words", request.include_words);
    }
    gather_completions(buffer, request, owner_.completion_snippets(), owner_.completion_files(), nullptr,
                       q->data);
    pending_ = q;

    std::string order = "some";
    if (values)
        values->get_string("auto_complete_preserve_order", order);
    // Any value other than "none" and "strict", including a missing setting, gives 1. Only 2 makes
    // a difference in arrive.
    const int mode = order == "none" ? 0 : order == "strict" ? 2 : 1;
    // Only ever set here, so a later automatic request for the same list stays explicit until hide
    // clears it.
    if (flags & completion_request::explicit_request)
        explicit_ = true;
    const bool commit_single = flags & completion_request::commit_single;
    // Taken now and not when the rows arrive, so that a command keeping its prefix can roll back
    // to the buffer as it was at the request.
    const edit_position change_id = buffer.current_edit_position();
    // Captures this as a plain pointer, which is why drop_query must run before the handler goes
    // away; the destructor sees to that through hide.
    q->continuation = [this, s, preview, commit_single, mode, change_id, done](completion_data& data) {
        query_change_id_ = change_id;
        arrive(data, s, preview, commit_single, mode, done);
    };
    // The task holds only a weak reference, so once pending_ lets go of the query the lock fails
    // and nothing runs.
    std::weak_ptr<query> weak = q;
    if (work_queue* queue = view.services().main_queue)
        queue->post([weak] {
            if (auto held = weak.lock(); held && held->continuation) {
                // Run from a copy, because arrive calls drop_query, which empties the stored
                // function while it would still be executing.
                auto run = held->continuation;
                run(held->data);
            }
        });
    show_position(view, p, 4);
}

// Turns gathered data into rows, opens or refills the window, and reports through done. The typed
// text is applied by refine, since the user may have typed more while the request waited.
void auto_complete_handler::arrive(completion_data& data, int64_t word_start, bool preview,
                                   bool commit_single, int mode, const done_function& done) {
    (void)word_start;
    items_ = data.items;
    data_flags_ = data.flags;
    // The substrings of previewed_ can point into the arena, so they are reset before its memory
    // is cleared.
    previewed_ = {};
    previewed_arena_.clear();
    source_ = make_auto_complete_source(data, mode == 2);
    source_->style = [this] { return completion_style(); };
    // A negative count is raised to 0 before the conversion, as -1 would otherwise become a huge
    // size_t.
    if (definition_lookup)
        source_->definition_count = [this](substring trigger) {
            return size_t(std::max(0, definition_lookup(trigger, completion_source::buffer_word)));
        };
    table_ = make_quick_panel_list(source_, "auto_complete", "auto_complete_row");
    const int32_t row_limit = (data.flags & completion_data_flag::tall) ? 16 : 12;
    // A refill keeps the window and replays the earlier filter texts in order, so the new source
    // goes through the same narrowing steps as the old one. Only a new window forgets that the
    // user had moved the selection.
    if (window_) {
        window_->set_table(table_, word_start_, row_limit);
        for (const std::string& text : filter_texts_)
            source_->set_filter_text(text, 0);
    } else {
        window_ = make_sp<auto_complete_window>(table_, owner_, word_start_, row_limit,
                                                [this] { return completion_style(); });
        user_navigated_ = false;
    }
    const int r = refine();
    if (r == 0 || source_->rows().empty()) {
        drop_query();
        done(2);
        return;
    }
    bool tab_completion = false;
    if (const SP<settings>& values = view_->attached_settings())
        values->get_bool("tab_completion", tab_completion);
    // A lone row is committed at once, without placing the window. The window object must exist by
    // now, since commit refuses to work in state 0 or 1.
    if (commit_single && tab_completion && source_->rows().size() == 1) {
        commit(true);
        drop_query();
        done(1);
        return;
    }
    update_details();
    table_->set_handler(this);
    // In preview mode the window is never placed; the user sees only the phantom that refine has
    // added.
    if (!preview) {
        const bool placed = place_window ? place_window(*window_) : window_->place(view_->viewport_size);
        // Dropped before done is called: if done starts a new request, dropping afterwards would
        // cancel that one.
        drop_query();
        done(placed ? 0 : 1);
        return;
    }
    drop_query();
    done(0);
}

// Both steps are needed. Releasing the pointer frees a query nobody else holds, and emptying the
// continuation stops one that a running task has locked.
void auto_complete_handler::drop_query() {
    if (pending_)
        pending_->continuation = nullptr;
    pending_ = nullptr;
}

void auto_complete_handler::hide() {
    // Comes before the window check, so that a request still waiting for its rows is cancelled
    // too. Without a window this is all that hide does.
    drop_query();
    if (!window_)
        return;
    // Cuts the table's pointer back to this handler before the table is released, in case
    // something else still holds the table.
    if (table_)
        table_->set_handler(nullptr);
    window_->hide();
    window_ = nullptr;
    table_ = nullptr;
    items_.clear();
    source_ = nullptr;
    filter_texts_.clear();
    // The entry stays in the view with no regions, which makes both refine and on_modified answer
    // 0 from now on.
    if (region_set* regions = completion_regions(*view_)) {
        regions->regions.clear();
        ++regions->counter;
    }
    user_navigated_ = false;
    explicit_ = false;
    // Erased only in preview mode. hide_to_preview depends on this order and adds its own phantom
    // after calling hide.
    if (preview_mode_)
        view_->buffer().erase_phantoms(completion_key());
    preview_mode_ = false;
}

// Answers 1 when the list may stay and 0 when it no longer fits the carets or the text. done is
// used only if a new request is started.
int auto_complete_handler::on_modified(done_function done) {
    // The change comes from commit itself, so the list must neither be narrowed nor requested
    // again because of it.
    if (insertion_guard_ > 0)
        return 1;
    TextBuffer& buffer = view_->buffer();
    region_set* regions = completion_regions(*view_);
    const std::vector<text_region>& selection = view_->selection()->regions().regions;
    // The number of carets must be the same as at the request; adding or removing one ends the
    // list.
    if (!regions || regions->regions.size() != selection.size() || selection.empty())
        return 0;
    const std::u32string base = text_of(buffer, completion_word_region(buffer, regions->regions.front().b));
    // Each selection has to start inside the word at its tracked caret, and all those words must
    // still have the same text, since one filter text serves them all.
    for (size_t i = 0; i < selection.size(); ++i) {
        const text_region w = completion_word_region(buffer, regions->regions[i].b);
        const int64_t start = std::min(selection[i].a, selection[i].b);
        if (start < std::min(w.a, w.b) || start > std::max(w.a, w.b) || text_of(buffer, w) != base)
            return 0;
    }
    const int64_t q = selection.front().b;
    // An explicit list may stay with the caret right at the word start, others need at least one
    // character. With a word start of 10, caret 10 passes only if explicit, 11 passes for both and
    // 9 for neither.
    if (explicit_ ? q < word_start_ : q <= word_start_)
        return 0;
    // The rows have not arrived yet, so there is nothing to narrow; arrive will apply the current
    // text.
    if (!source_)
        return 1;
    const int r = refine();
    if (r == 0)
        return 0;
    // The data wants to be asked again for the new text. The old window stays open meanwhile and
    // is refilled by arrive.
    if (r == 2)
        init(flags_ & ~completion_request::owner_required, change_counter_, std::move(done));
    return 1;
}

// Filters the rows by the text before the first tracked caret and picks a selection. The answer is
// 0 when the list should end, 1 when it fits, and 2 when it fits but the completions should be
// gathered again.
int auto_complete_handler::refine() {
    TextBuffer& buffer = view_->buffer();
    region_set* regions = completion_regions(*view_);
    if (!regions || regions->regions.empty() || !source_)
        return 0;
    const int64_t c = regions->regions.front().b;
    // Only at the end of a line, and not for explicit requests, can the indent rules end the list
    // for the text typed so far.
    if (!explicit_ && c == buffer.line_end(c)) {
        const std::u32string line = buffer.substr({buffer.line_start(c), c, -1.0});
        const scope_name* scope = buffer.scope_at(c);
        if (scope && buffer.auto_indent().cancels_completion(line, *scope))
            return 0;
    }
    const text_region r = completion_prefix_region(buffer, c);
    const int64_t rs = std::min(r.a, r.b);
    // The prefix must reach back to the word start or beyond, the caret must not be before it, and
    // more than 1024 characters end the list.
    if (rs > word_start_ || c < word_start_ || std::abs(r.b - r.a) > 1024)
        return 0;
    const std::u32string typed = text_of(buffer, r);
    const std::string text = utf32_to_utf8(u32_range(typed));
    // Keeps the entry and not the row number, because filtering changes which row an entry is in.
    // Without navigation by the user nothing is kept.
    int32_t remembered = -1;
    if (user_navigated_ && source_->selected_row() >= 0)
        remembered = source_->rows()[size_t(source_->selected_row())].entry;
    int answer = 1;
    // Must be compared before set_filter_text below replaces the old text, or the two would always
    // be equal and no new request would follow.
    if ((data_flags_ & completion_data_flag::ask_on_change) && text != source_->filter_text())
        answer = 2;
    // The second argument is the number of characters typed since the word start. A result of 2
    // restarts the recorded filter steps with this text, 1 appends it, and anything else leaves
    // them alone.
    const int32_t changed = source_->set_filter_text(text, size_t(std::max<int64_t>(0, c - word_start_)));
    if (changed == 2) {
        filter_texts_.clear();
        filter_texts_.push_back(text);
    } else if (changed == 1) {
        filter_texts_.push_back(text);
    }
    bool has_details = false;
    std::vector<int32_t> triggers, annotations;
    source_->collect_widest_rows(has_details, triggers, annotations);
    if (window_)
        window_->show_details(has_details);
    update_appearance();
    int32_t row = remembered >= 0 ? source_->row_of_entry(remembered) : -1;
    // The chosen entry was filtered out or there was none. The first row is taken, unless the
    // history of picks is available and switched on, in which case it decides.
    if (row < 0) {
        user_navigated_ = false;
        row = 0;
        recent_entry_list* recent = owner_.recent_completions();
        if (recent && setting_bool(view_->attached_settings(), "auto_complete_use_history", true))
            row = source_->history_row(*recent);
    }
    source_->select(row, false);
    update_details();
    if (source_->rows().empty())
        return 0;
    // A last row that would change nothing ends the list: with trigger "print", no separate
    // completion and "print" already typed, the answer is 0. Commands are left out of this test,
    // since running one still has an effect.
    if (source_->rows().size() == 1) {
        const completion_item& item = items_[size_t(source_->rows().front().entry)];
        if ((item.format == completion_format::text || item.format == completion_format::snippet) &&
            (item.completion.empty() || item.completion == item.trigger)) {
            const std::u32string trigger = utf8_to_utf32(item.trigger);
            if (matched_suffix(typed, trigger) == trigger)
                return 0;
        }
    }
    if (state() == 3)
        reposition();
    // The phantom is built anew each time, because both the selected row and the part not typed
    // yet may have changed.
    if (preview_mode_) {
        buffer.erase_phantoms(completion_key());
        if (std::unique_ptr<auto_complete_phantom> preview = build_selected_preview(c))
            buffer.add_phantom(completion_key(), {c, c, -1.0}, std::move(preview), 4);
    }
    return answer;
}

// A place_window function, if set, takes the place of the window's own placement. The result is
// false without a window.
bool auto_complete_handler::reposition() {
    if (!window_)
        return false;
    return place_window ? place_window(*window_) : window_->place(view_->viewport_size);
}

// Hands the selected row to the "insert_completion" command; the buffer is not edited here. It
// does nothing without a window, a selected row or tracked carets.
void auto_complete_handler::commit(bool record_history) {
    const int st = state();
    if ((st != 2 && st != 3) || !source_ || source_->selected_row() < 0)
        return;
    region_set* regions = completion_regions(*view_);
    if (!regions || regions->regions.empty())
        return;
    // Copied, since the list may be closed while the command runs; the texts are likewise turned
    // into strings of their own in args beforehand.
    const completion_item item = items_[size_t(source_->rows()[size_t(source_->selected_row())].entry)];
    const substring completion = item.completion.empty() ? item.trigger : item.completion;
    TextBuffer& buffer = view_->buffer();
    const int64_t caret = regions->regions.front().b;
    const std::u32string word = text_of(buffer, completion_word_region(buffer, caret));
    recent_entry_list* recent = owner_.recent_completions();
    // A pick counts for the history only if the user moved to it and a word stands at the caret,
    // so accepting the preselected row does not reinforce it.
    if (!word.empty() && recent && record_history && user_navigated_) {
        std::string value_text(item.trigger.begin, item.trigger.end);
        // The annotation separates snippets that share a trigger: trigger "for" with annotation
        // "Loop" is stored as "for", a tab and "Loop".
        if (item.source == completion_source::snippet)
            value_text += "\t" + std::string(item.annotation.begin, item.annotation.end);
        recent_entry_list_add(*recent, utf32_to_utf8(u32_range(word)), value_text);
    }
    const bool keep_prefix = item.flags & completion_item_flag::keep_prefix;
    value::object args;
    args["trigger"] = value(std::string(item.trigger.begin, item.trigger.end));
    args["format"] = value(item.format == completion_format::command   ? "command"
                           : item.format == completion_format::snippet ? "snippet"
                           : item.format == completion_format::text    ? "text"
                                                                       : "");
    args["completion"] = value(std::string(completion.begin, completion.end));
    // True when the caret still stands where the word began, so nothing has been typed that the
    // completion could replace.
    args["must_insert"] = value(caret == word_start_);
    args["keep_prefix"] = value(keep_prefix);
    // The position is needed only for the rollback that goes with keep_prefix, so other items are
    // sent without it.
    if (keep_prefix)
        args["query_change_id"] =
            value(value::array{value(query_change_id_.index), value(query_change_id_.sequence),
                               value(query_change_id_.edit_count)});
    const value arguments(std::move(args));
    command* insert = owner_.popup_anchor().find_command("insert_completion");
    if (!insert || !insert->is_enabled_in_context(arguments, {}))
        return;
    // The insertion changes the buffer, and on_modified must ignore that. A counter and not a
    // flag, so that a nested commit does not lift the guard too early.
    ++insertion_guard_;
    insert->run(arguments, {});
    --insertion_guard_;
}

void auto_complete_handler::select_next() {
    if (!source_ || source_->rows().empty())
        return;
    const int32_t n = int32_t(source_->rows().size());
    // Wraps round: with 5 rows, row 4 leads to row 0. No selection, -1, also leads to row 0.
    source_->select((source_->selected_row() + 1) % n, true);
    user_navigated_ = true;
    update_details();
}

void auto_complete_handler::select_previous() {
    if (!source_ || source_->rows().empty())
        return;
    const int32_t n = int32_t(source_->rows().size());
    const int32_t row = source_->selected_row();
    // Row 0 and no selection both lead to the last row. The flag set next makes refine hold on to
    // the choice while the user types.
    source_->select(row <= 0 ? n - 1 : row - 1, true);
    user_navigated_ = true;
    update_details();
}

bool auto_complete_handler::last_row_selected() const {
    return source_ && !source_->rows().empty() &&
           source_->selected_row() == int32_t(source_->rows().size()) - 1;
}

bool auto_complete_handler::first_row_selected() const {
    return source_ && !source_->rows().empty() && source_->selected_row() == 0;
}

namespace {

// The part of a trigger (cut at its first tab) that the typed text has not matched yet.
std::string unmatched_rest(substring trigger_text, const std::string& typed) {
    // Works on UTF-8 bytes for the cut, so the match is converted back before its size is used.
    // Trigger "print" followed by a tab and more text, with "pr" typed, gives "int"; with all of
    // "print" typed the result is empty.
    std::string trigger(trigger_text.begin, trigger_text.end);
    trigger = trigger.substr(0, trigger.find('\t'));
    const std::string matched = utf32_to_utf8(
        u32_range(matched_suffix(utf8_to_utf32(substring(typed)), utf8_to_utf32(substring(trigger)))));
    return matched.size() < trigger.size() ? trigger.substr(matched.size()) : std::string();
}

} // namespace

std::string auto_complete_handler::preview_text() const {
    if (!source_ || source_->selected_row() < 0)
        return {};
    const completion_item& item = items_[size_t(source_->rows()[size_t(source_->selected_row())].entry)];
    return unmatched_rest(item.trigger, source_->filter_text());
}

void auto_complete_handler::update_details() {
    if (!window_ || !source_ || source_->selected_row() < 0)
        return;
    // The same entry number indexes both the records of the source and items_, so the two must
    // stay in step; arrive replaces them together.
    const int32_t entry = source_->rows()[size_t(source_->selected_row())].entry;
    const auto_complete_row_record& record = source_->records()[size_t(entry)];
    const completion_item& item = items_[size_t(entry)];
    int32_t definitions = 0;
    std::string symbol(item.trigger.begin, item.trigger.end);
    // Definitions are looked up only for plain words from the owner or the buffer, not for
    // snippets or other sources.
    if (definition_lookup &&
        (record.source == completion_source::owner_word || record.source == completion_source::buffer_word)) {
        // Trailing punctuation is not part of the symbol: "foo()" is looked up as "foo". A symbol
        // made only of such characters ends up empty.
        while (!symbol.empty() && std::string_view(" .[]():->").find(symbol.back()) != std::string_view::npos)
            symbol.pop_back();
        definitions = definition_lookup(substring(symbol), record.source);
    }
    std::string kind(record.kind_name.begin, record.kind_name.end);
    // A kind name supplied with the completion has priority over the general name for its kind
    // number.
    if (kind.empty())
        kind = symbol_kind_name(symbol_kind(record.kind_id)).to_string();
    window_->set_details(
        kind, auto_complete_details_html(record.details, substring(kind), substring(symbol), definitions));
}

void auto_complete_handler::selection_changed() {
    update_details();
}

// Runs a command on the anchor control instead of calling commit directly. The event is reported
// as handled for other buttons too.
bool auto_complete_handler::row_mouse_event(int32_t, const px_mouse_button_event_t& event) {
    if (event.button == px_button_left && event.click_count >= 1)
        owner_.popup_anchor().run_command("commit_completion", value(), {});
    return true;
}

void auto_complete_handler::open_link_at(vec2 point) {
    if (state() == 3)
        window_->open_link_at(point);
}

// Closes the list but leaves the selected row's remaining text as a phantom. flags receives the
// flags of the last request, or 0 if no window was open.
bool auto_complete_handler::hide_to_preview(int32_t& flags) {
    if (!window_) {
        flags = 0;
        return false;
    }
    flags = int32_t(flags_);
    std::unique_ptr<auto_complete_phantom> preview;
    int64_t c = -1;
    region_set* regions = completion_regions(*view_);
    if (source_ && source_->selected_row() >= 0 && regions && !regions->regions.empty()) {
        const int32_t entry = source_->rows()[size_t(source_->selected_row())].entry;
        const completion_item& item = items_[size_t(entry)];
        previewed_arena_.clear();
        // hide empties items_ and releases the source, so the item's texts are copied into the
        // arena to stay valid after the list is gone.
        previewed_ = item;
        previewed_.trigger = arena_copy(previewed_arena_, item.trigger);
        previewed_.annotation = arena_copy(previewed_arena_, item.annotation);
        previewed_.details = arena_copy(previewed_arena_, item.details);
        previewed_.completion = arena_copy(previewed_arena_, item.completion);
        previewed_.kind_name = arena_copy(previewed_arena_, item.kind_name);
        c = regions->regions.front().b;
        TextBuffer& buffer = view_->buffer();
        const std::string typed =
            utf32_to_utf8(u32_range(text_of(buffer, completion_prefix_region(buffer, c))));
        // Built before hide, because the matched positions come from the source that hide
        // releases.
        preview = build_preview(c, typed, previewed_, entry);
    }
    hide();
    // Added after hide, which would have erased it again in preview mode.
    if (preview)
        view_->buffer().add_phantom(completion_key(), {c, c, -1.0}, std::move(preview), 4);
    return true;
}

rect auto_complete_handler::window_screen_rect() const {
    // Without a window the rectangle is inside out, with its lower limits at the largest double
    // and its upper ones at the smallest, so no point lies within it.
    if (!window_)
        return {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                -std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
    return window_->screen_rect();
}

void auto_complete_handler::update_appearance() {
    rgba8 behind{0};
    // The window keeps its present appearance when the owner reports no background.
    if (window_ && owner_.text_background(behind))
        window_->set_appearance(behind);
}

auto_complete_style auto_complete_handler::completion_style() const {
    return read_auto_complete_style(view_->attached_settings().get(),
                                    view_->settings_record.globals.foreground.to_rgba8());
}

std::unique_ptr<auto_complete_phantom> auto_complete_handler::build_selected_preview(int64_t caret) {
    if (!source_ || source_->selected_row() < 0)
        return nullptr;
    const int32_t entry = source_->rows()[size_t(source_->selected_row())].entry;
    return build_preview(caret, source_->filter_text(), items_[size_t(entry)], entry);
}

// Null when the trigger is already fully typed. typed is passed in because hide_to_preview reads
// it from the buffer, while the list uses its filter text.
std::unique_ptr<auto_complete_phantom> auto_complete_handler::build_preview(int64_t caret,
                                                                            const std::string& typed,
                                                                            const completion_item& item,
                                                                            int32_t entry) {
    const std::string text = unmatched_rest(item.trigger, typed);
    if (text.empty())
        return nullptr;
    auto preview = std::make_unique<auto_complete_phantom>();
    preview->text = text;
    // The matched characters of the trigger, shifted to the start of the part not typed yet.
    if (source_) {
        const match_position_set matched = source_->match_positions(entry);
        const substring trigger = item.trigger;
        const substring shown_trigger{trigger.begin, std::find(trigger.begin, trigger.end, '\t')};
        // Counted in characters, not bytes, to agree with the match positions. For trigger "print"
        // and text "int" this is 5 - 3 = 2, so a match at position 3 of the trigger sets bit 1 of
        // the preview.
        const size_t shown_from = utf8_to_utf32(shown_trigger).size() - utf8_to_utf32(substring(text)).size();
        // Bounding the sum keeps every tested position below 192: with shown_from at 2, i goes no
        // further than 189.
        for (size_t i = 0; i + shown_from < 192; ++i)
            if (matched.test(i + shown_from))
                preview->matches.set(i);
    }
    const auto_complete_style style = completion_style();
    preview->font_face = style.font_face;
    preview->font_size = style.font_size;
    preview->font_options = style.font_options;
    TextBuffer& buffer = view_->buffer();
    const scope_name* scope = buffer.scope_at(caret);
    // Without a style for the scope both colours keep the values the phantom was created with.
    if (const scope_style* scoped = view_->style_for_scope(scope ? scope->text() : substring())) {
        preview->color = color_lerp(0.3f, scoped->foreground, scoped->background).to_rgba8();
        // Matched and unmatched characters get the same colour here, so colour does not set them
        // apart.
        preview->match_color = preview->color;
    }
    // Includes the padding above and below, so that the phantom is as tall as a full line of the
    // view.
    preview->line_height = view_->line_height() + view_->settings_record.layout.line_padding_top +
                           view_->settings_record.layout.line_padding_bottom;
    return preview;
}
