// The command palette's rows, its argument steps and the run of the chosen command.
#include "ui/builders/palette/command_palette_data_source.h"

#include <algorithm>
#include <utility>

#include "core/base/log.h"
#include "core/text/inline_buffer.h"
#include "core/text/snippet_variable_references.h"
#include "platform/key_names.h"
#include "platform/window/command_string.h"
#include "platform/window/key_binding_table.h"
#include "platform/window/log_flags.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/commands/input_command.h"
#include "ui/controls/kinds/symbol_kind.h"
#include "ui/controls/match/filter_query.h"
#include "ui/widgets/filter/faux_filter_label_control.h"
#include "ui/widgets/filter/filter_label_control.h"
#include "ui/widgets/filter/filter_line_control.h"
#include "ui/widgets/labels/label_control.h"

namespace {

// The row's texts live in the arena, so the row does not depend on the list it was copied from.
command_palette_row copy_row(substring caption, substring command_text, memory_arena& arena) {
    return {arena.copy(caption), arena.copy(command_text)};
}

// Compares bytes, not letters: "Zoom" sorts before "add", as capitals have the lower codes.
bool caption_less(const command_palette_row& a, const command_palette_row& b) {
    return std::string_view(a.caption.begin, a.caption.size()) <
           std::string_view(b.caption.begin, b.caption.size());
}

// The text without one final "…", in title case.
std::string command_chip_text(substring item_text) {
    std::string text = without_trailing_ellipsis(item_text.to_string());
    inline_buffer buffer;
    // Copied into a string here, before the local buffer goes out of scope.
    return std::string(write_title_case(text.c_str(), &buffer));
}

// Empty when no binding is found; key_text relies on that to go on to its next form.
std::string key_text_of(key_binding_table& table, const std::string& command_text) {
    const key_binding* binding = find_key_binding_for_command(table, command_text);
    if (!binding)
        return {};
    return keystroke_text(binding->keys, binding->keys + binding->key_count);
}

// The pieces of a details text, one per 0x1F separator.
std::vector<std::string> detail_pieces(const std::string& details) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // The test is <= so that an empty text gives one empty piece and a final separator gives an
    // empty last one. For a, separator, b (size 3) the pieces are 0 to 1 and 2 to 3; then start is
    // 4 and the loop ends. The min turns "not found" into the end of the text.
    while (start <= details.size()) {
        const size_t end = std::min(details.find('\x1F', start), details.size());
        pieces.push_back(details.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Encodes one code point as UTF-8. For example 0xE9 takes the two-byte form: 0xC0 | 3 is 0xC3 and
// 0x80 | 0x29 is 0xA9. The range is not checked; letters set by load_step come from a single byte
// and so need at most two bytes.
std::string utf8_of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// Whether a text names a context variable ($name or ${name...}) that the context lacks or holds
// empty; escaped dollars and snippet fields ($1) name none.
bool text_names_missing_variable(const std::string& text, const context_variable_map& context) {
    // The visitor answers false at a variable that is absent or empty, and the negation turns that
    // into a yes.
    return !walk_snippet_variable_references(text, [&](const snippet_variable_reference& reference) {
        if (!reference.names_variable())
            return true;
        const auto found = context.find(std::string(reference.name));
        return found != context.end() && !found->second.empty();
    });
}

// Searches strings at any depth of arrays and objects. Only member values are looked at, not keys,
// and numbers, booleans and null name nothing. With no path in the context, an object holding
// "$path" in a nested array is enough for true.
bool names_missing_variable(const value& v, const context_variable_map& context) {
    if (v.is_string())
        return text_names_missing_variable(v.string_value(), context);
    if (v.is_array()) {
        for (const value& element : v.elements())
            if (names_missing_variable(element, context))
                return true;
    } else if (v.is_object()) {
        for (const auto& [key, member] : v.members())
            if (names_missing_variable(member, context))
                return true;
    }
    return false;
}

} // namespace

// Builds the list of rows once, against the focus chain and context as they are now. The list and
// extra are used only during construction, but last_filter, last_caption and key_bindings are kept
// as pointers and must outlive the source; each of these three may be null. on_close must hold a
// function, since run calls it without a test.
command_palette_data_source::command_palette_data_source(control_list focus_chain,
                                                         context_variable_map context,
                                                         std::string* last_filter, std::string* last_caption,
                                                         key_binding_table* key_bindings,
                                                         const std::vector<command_palette_entry>& list,
                                                         command_palette_command_source* extra,
                                                         std::function<void()> on_close)
    : arena_(4096, 4096), focus_chain_(std::move(focus_chain)), context_(std::move(context)),
      key_bindings_(key_bindings), last_filter_(last_filter), last_caption_(last_caption),
      on_close_(std::move(on_close)) {
    for (const command_palette_entry& entry : list) {
        std::string name;
        value args;
        // An entry whose text does not split into a name and arguments is left out of the list.
        if (!split_command_string(entry.command_text, name, args))
            continue;
        // A row made for a context menu ("$commit", "$path", "$remote_url") stands for the thing
        // its menu was opened on: without that thing in the focus there is nothing for it to act on,
        // whatever its command would accept.
        if (names_missing_variable(args, context_))
            continue;
        bool offered = false;
        // One and the same command must be both visible and enabled; a visible one in one control
        // and an enabled one in another do not add up.
        for (command* c : find_commands(name))
            if (c->is_visible_in_context(args, context_) && c->is_enabled_in_context(args, context_)) {
                offered = true;
                break;
            }
        if (offered)
            rows_.push_back(copy_row(entry.caption, entry.command_text, arena_));
    }
    // These rows do not pass through the checks above; they are only sorted in with the others.
    if (extra)
        extra->append_entries(rows_, arena_);
    // From here on the order must stay fixed: a row's index is the value of the first step and the
    // start of each path. Rows with equal captions may come in either order, as std::sort is not
    // stable.
    std::sort(rows_.begin(), rows_.end(), caption_less);
}

command_palette_data_source::~command_palette_data_source() {
    // Steps still open are told that they are left. After run there are none, because run has
    // already dropped them.
    clear_handlers(true);
}

// Drops the handlers from the newest back to the first, since each later one was made by the one
// before it. With leave false they go without on_leave, which is how run ends steps that were
// completed.
void command_palette_data_source::clear_handlers(bool leave) {
    while (!handlers_.empty()) {
        if (leave)
            handlers_.back()->on_leave();
        handlers_.pop_back();
    }
}

// Walks the focus chain from its end, so the last control's command comes first. Callers that take
// the first match depend on this order. A control adds at most one command.
std::vector<command*> command_palette_data_source::find_commands(substring name) const {
    std::vector<command*> found;
    for (auto it = focus_chain_.rbegin(); it != focus_chain_.rend(); ++it)
        if (command* c = (*it)->find_command(name))
            found.push_back(c);
    return found;
}

// Reads back the index that value_for_item gave for the first step. An empty path, a non-integer
// or an index outside the rows gives null: with 5 rows, 4 is the last one accepted. The pointer
// leads into rows_.
const command_palette_row* command_palette_data_source::row_for_path(const value::array& path) const {
    if (path.empty() || !path[0].is_integer())
        return nullptr;
    const int64_t index = path[0].integer_value();
    if (index < 0 || size_t(index) >= rows_.size())
        return nullptr;
    return &rows_[size_t(index)];
}

// Takes the first input command in the order of find_commands, without asking whether it is
// enabled; run makes that test. Null means the command asks for no arguments, and load_step then
// completes at once.
input_command* command_palette_data_source::input_command_for_row(const command_palette_row& row) const {
    std::string name;
    value args;
    if (!split_command_string(row.command_text, name, args))
        return nullptr;
    for (command* c : find_commands(name))
        if (input_command* input = as_input_command(c))
            return input;
    return nullptr;
}

// Looks for the row's keys in up to three forms and returns the first hit: the command text
// itself, a show_command_palette call with the whole text as its command, and the same call with
// name and arguments apart. Empty without a binding table or a hit.
std::string command_palette_data_source::key_text(const command_palette_row& row) const {
    if (!key_bindings_)
        return {};
    const std::string command_text = row.command_text.to_string();
    std::string text = key_text_of(*key_bindings_, command_text);
    if (!text.empty())
        return text;
    std::string written;
    value by_text = value::make_object();
    by_text.members()["command"] = value(command_text);
    text = key_text_of(*key_bindings_, format_command_string("show_command_palette", by_text, written));
    // Text without a space carries no arguments, so there is nothing to set apart for the third
    // form.
    if (!text.empty() || command_text.find(' ') == std::string::npos)
        return text;
    std::string name;
    value args;
    if (!split_command_string(row.command_text, name, args))
        return {};
    value by_name = value::make_object();
    by_name.members()["args"] = std::move(args);
    by_name.members()["command"] = value(name);
    return key_text_of(*key_bindings_, format_command_string("show_command_palette", by_name, written));
}

// Builds the arguments in layers, later ones winning: the row's own, then preset_arguments, then
// the first answers given in the path. The path starts with the row index, so handler i stores
// path[i + 1]: with path [4, "a", "b"] and answers 2, handler 0 stores "a" and handler 1 stores
// "b". False only when the command text does not split.
bool command_palette_data_source::row_arguments(const command_palette_row& row, const value::array& path,
                                                size_t answers, std::string& name, value& args) const {
    value own;
    if (!split_command_string(row.command_text, name, own))
        return false;
    // Arguments that are not an object give way to an empty one, because presets and answers are
    // added as members.
    args = own.is_object() ? std::move(own) : value::make_object();
    for (const auto& [key, member] : preset_arguments)
        args.members()[key] = member;
    for (size_t i = 0; i < answers && i < handlers_.size() && i + 1 < path.size(); ++i)
        handlers_[i]->store(args, path[i + 1]);
    return true;
}

// Fills in the step that follows the answers in path. The empty path asks for a command; a path of
// n elements is asked about by handler n - 1, which is made here when it does not exist yet.
// Complete means there is nothing left to ask, which includes a path that leads to no row.
input_step_kind command_palette_data_source::load_step(const value::array& path, input_step& step,
                                                       memory_arena& arena) {
    if (path.empty()) {
        // The conditional yields a temporary string, and binding it to the reference keeps it
        // alive to the end of the block.
        const std::string& last_caption = last_caption_ ? *last_caption_ : std::string();
        for (size_t i = 0; i < rows_.size(); ++i) {
            step.items.push_back(make_filter_item(rows_[i].caption, arena, "", true));
            // There is no break, so among rows with the same caption the last one is selected.
            if (!last_caption.empty() && rows_[i].caption == substring(last_caption))
                step.selected_index = int64_t(i);
        }
        if (last_filter_)
            step.text = *last_filter_;
        return input_step_kind::list;
    }
    const command_palette_row* row = row_for_path(path);
    if (!row)
        return input_step_kind::complete;
    std::string name;
    value args;
    // Zero answers: only the row's own arguments and the presets. The loop below stores the
    // answers.
    if (!row_arguments(*row, path, 0, name, args))
        return input_step_kind::complete;
    input_command* input = input_command_for_row(*row);
    if (!input)
        return input_step_kind::complete;
    for (size_t i = 1; i < path.size() && i - 1 < handlers_.size(); ++i)
        handlers_[i - 1]->store(args, path[i]);
    // Path [4] with no handlers gets its first one from the command; path [4, "a"] with one
    // handler asks that one for its successor. When the counts are equal, the step's handler
    // exists already and is only asked for its items again.
    if (handlers_.size() < path.size()) {
        std::unique_ptr<command_input_handler> next;
        if (handlers_.empty()) {
            next = input->input_in_context(args, context_);
        } else {
            next_step following = handlers_.back()->next_input_in_context(args, context_);
            if (following.step_back) {
                // The last answer is dropped; its step is asked again.
                stepped_back_ = true;
                return input_step_kind::list;
            }
            next = std::move(following.step);
        }
        // No further handler means that the arguments are complete.
        if (!next)
            return input_step_kind::complete;
        handlers_.push_back(std::move(next));
    }
    input_items out;
    const int32_t kind = handlers_.back()->items(args, context_, out);
    step.placeholder = std::move(out.caption);
    step.text = std::move(out.text);
    // A negative selection stands for none and becomes the first item.
    step.selected_index = out.selected < 0 ? 0 : out.selected;
    if (out.caret) {
        // Equal ends put the caret there with nothing selected.
        step.selection_begin = *out.caret;
        step.selection_end = *out.caret;
    }
    for (size_t i = 0; i < out.items.size(); ++i)
        step.items.push_back(make_filter_item(out.items[i].text, arena, out.items[i].label_class, true));
    if (out.kinds.show) {
        step.details.show_kinds = true;
        // Sized by the items, not by the kinds: with 10 items and 3 kinds, the last 7 keep default
        // details. The loop stops at the shorter of the two.
        step.details.items.resize(out.items.size());
        for (size_t i = 0; i < out.kinds.kinds.size() && i < out.items.size(); ++i) {
            const item_kind& k = out.kinds.kinds[i];
            step.details.items[i].kind_id = k.id;
            // Through unsigned char first: where char is signed, the byte 0xE9 would otherwise
            // widen to 0xFFFFFFE9 instead of 0xE9.
            step.details.items[i].kind_letter = char32_t(static_cast<unsigned char>(k.letter));
            step.details.items[i].kind_description = k.name;
        }
    }
    return kind == 1 ? input_step_kind::list : input_step_kind::text;
}

// When a handler asks to go back, load_step returns a list kind with nothing filled in, and this
// flag tells that case from a real list. Reading clears it, so a step back is reported once.
bool command_palette_data_source::take_step_back() {
    const bool back = stepped_back_;
    stepped_back_ = false;
    return back;
}

// Words the choice through the newest handler, so it has to be asked before load_step adds the
// handler of the next step. For a command row, the input command's own caption comes first and the
// row's text in title case is the fallback.
std::string command_palette_data_source::display_text(const value& chosen, substring item_text) {
    if (!handlers_.empty())
        return handlers_.back()->display_text(chosen, item_text.to_string());
    if (chosen.is_integer() && chosen.integer_value() >= 0 && size_t(chosen.integer_value()) < rows_.size())
        if (input_command* input = input_command_for_row(rows_[size_t(chosen.integer_value())])) {
            std::string caption = input->input_caption();
            if (!caption.empty())
                return caption;
        }
    return command_chip_text(item_text);
}

value command_palette_data_source::value_for_item(const value::array& path, int64_t entry_index,
                                                  substring entry_text) {
    // The first step's value is the row index, which row_for_path later reads from path[0].
    if (path.empty())
        return value(entry_index);
    if (handlers_.empty())
        return value();
    return handlers_.back()->item_value(int32_t(entry_index), entry_text.to_string());
}

// Typed text has a value only while a handler is asking; in the first step a row has to be picked,
// so the result is an empty value.
value command_palette_data_source::value_for_text(const value::array& path, const std::string& text,
                                                  bool rows_shown) {
    if (path.empty() || handlers_.empty())
        return value();
    return handlers_.back()->typed_value(text, rows_shown);
}

// The last element of the path is the value to preview. With path [4, "a"] and one handler, "a" is
// stored in the arguments and also passed on its own.
input_preview command_palette_data_source::preview(const value::array& path) {
    if (path.empty() || handlers_.empty())
        return {};
    const command_palette_row* row = row_for_path(path);
    std::string name;
    value args = value::make_object();
    if (row)
        row_arguments(*row, path, handlers_.size(), name, args);
    return handlers_.back()->preview_in_context(args, context_, path.back());
}

// Judges the last element of the path and ignores the second parameter. The first step has no
// handler and accepts what it is given.
bool command_palette_data_source::validate(const value::array& path, const value&) {
    if (path.empty() || handlers_.empty())
        return true;
    return handlers_.back()->is_valid(path.back());
}

void command_palette_data_source::leave_step(const value::array& path) {
    if (path.empty() || handlers_.empty())
        return;
    // on_leave comes before the pop, which destroys the handler. After that the previous step's
    // handler is the newest and answers again.
    handlers_.back()->on_leave();
    handlers_.pop_back();
}

// Must come before load_step adds the next handler, or the wrong one would be told. The handler
// stays in the list, because its store is still needed to build the arguments.
void command_palette_data_source::step_entered(const value::array& path, const value&) {
    if (!handlers_.empty() && !path.empty())
        handlers_.back()->on_accept(path.back());
}

value command_palette_data_source::initial_value(const value::array& path) {
    if (path.empty() || handlers_.empty())
        return value();
    const command_palette_row* row = row_for_path(path);
    if (!row)
        return value();
    std::string name;
    value args;
    // The open step has no answer yet and adds nothing: with path [4, "a"] and two handlers,
    // handler 0 stores "a" and the loop stops, as 1 + 1 is not below 2.
    if (!row_arguments(*row, path, handlers_.size(), name, args))
        return value();
    return handlers_.back()->initial_value(args, context_);
}

// Gathers arguments, command, context and callback into locals, closes the palette and then runs
// the command. When the path leads to no row, or no command is enabled, the palette still closes
// and nothing runs.
void command_palette_data_source::run(std::vector<std::string> texts, value::array path) {
    const command_palette_row* row = row_for_path(path);
    std::string name;
    value args;
    command* chosen = nullptr;
    const bool has_row = row && row_arguments(*row, path, handlers_.size(), name, args);
    // Only after row_arguments, which needs the handlers to store the answers. They are dropped
    // without on_leave, since the steps were completed and not left.
    clear_handlers(false);
    if (has_row) {
        if (log_commands) {
            std::string written;
            log_stream() << "command: " << format_command_string(name, args, written);
        }
        // The filter of the first step and the caption are what load_step uses to reopen the list
        // in the same place. They are kept even when no enabled command is found below.
        if (last_filter_)
            *last_filter_ = texts.empty() ? std::string() : texts[0];
        if (last_caption_)
            *last_caption_ = row->caption.to_string();
        // Asked again because the arguments now hold the answers; the constructor could test only
        // the row's own. The first enabled command, counted from the end of the focus chain, is
        // the one that runs.
        for (command* c : find_commands(name))
            if (c->is_enabled_in_context(args, context_)) {
                chosen = c;
                break;
            }
    }
    const context_variable_map context = context_;
    // Closing may destroy this source; only locals are used from here on.
    std::function<void()> on_close = on_close_;
    on_close();
    if (chosen)
        chosen->run(args, context);
}

// Builds a row from a label and its optional parts: keys, hint, kind and detail columns. A tab in
// the text splits it, so "main.cpp", tab, "src" gives the label "main.cpp" and the hint "src".
// Null is returned for a row of a later step that has nothing but plain text to show.
SP<control> command_palette_data_source::create_row_control(const value::array& path, substring filter,
                                                            bool fold_case, int64_t entry_index,
                                                            const filter_item& item,
                                                            const filter_item_details* details,
                                                            int64_t detail_columns, bool show_kinds) {
    const substring text = item.entry.display_text();
    const char* tab = std::find(text.begin, text.end, '\t');
    const bool has_tab = tab != text.end;
    const bool first_step = path.empty();
    const bool has_details = details && details->has_content();
    if (!first_step && !has_tab && item.theme_class.empty() && !has_details && detail_columns <= 0 &&
        !show_kinds)
        return nullptr;

    // Without a tab, tab equals text.end and this is the whole text.
    const substring main_text(text.begin, tab);
    SP<filter_label_control> label(new filter_label_control(false, false));
    label->set_class(item.theme_class.empty() ? "quick_panel_label" : item.theme_class.c_str());
    const filter_query query = parse_filter_query(filter, fold_case, true);
    query.match_positions(label->matches, item.entry, 0);
    label->set_text(main_text);

    SP<faux_filter_label_control> keys;
    // Only in the first step is entry_index an index into rows_. Later it counts a handler's
    // items, and the keys would belong to an unrelated command.
    if (first_step && entry_index >= 0 && size_t(entry_index) < rows_.size()) {
        keys = SP<faux_filter_label_control>(
            new faux_filter_label_control(key_text(rows_[size_t(entry_index)])));
        keys->set_class("quick_panel_path_label quick_panel_label key_binding");
        keys->set_min_chars(10);
    }

    std::string hint_text = has_tab ? std::string(tab + 1, text.end) : std::string();
    // Text after the tab takes precedence; the annotation fills in when there is none.
    if (hint_text.empty() && details)
        hint_text = details->annotation;
    SP<faux_filter_label_control> hint;
    if (!hint_text.empty()) {
        hint = SP<faux_filter_label_control>(new faux_filter_label_control(hint_text));
        hint->set_class("quick_panel_path_label quick_panel_label hint");
        hint->set_max_chars(128);
    }

    SP<label_control> kind_label;
    bool shows_letter = false;
    if (show_kinds) {
        if (details && details->kind_letter != 0) {
            shows_letter = true;
            kind_label = SP<label_control>(new label_control(utf8_of(details->kind_letter)));
            std::string tip = details->kind_description;
            if (tip.empty())
                tip = symbol_kind_name(symbol_kind(details->kind_id)).to_string();
            kind_label->set_tool_tip(tip);
        } else {
            // An item without a letter still gets an empty label, so with show_kinds set each row
            // has its kind part.
            kind_label = SP<label_control>(new label_control(std::string()));
        }
        kind_label->set_class("kind_label");
    }

    std::vector<SP<control>> detail_labels;
    const std::vector<std::string> pieces =
        details ? detail_pieces(details->details) : std::vector<std::string>();
    // One label per column, whatever the number of pieces: 3 columns and 2 pieces give an empty
    // third label, while pieces past the last column are not shown.
    for (int64_t column = 0; column < detail_columns; ++column) {
        const std::string piece = size_t(column) < pieces.size() ? pieces[size_t(column)] : std::string();
        if (!piece.empty() && details && (details->details_format == 3 || details->details_format == 4)) {
            SP<html_faux_filter_label_control> html(new html_faux_filter_label_control());
            html->set_class("quick_panel_path_label quick_panel_detail_label");
            // Handlers build these pieces around repository text: their links never run commands.
            html->set_document_is_own(false);
            html->set_html(piece);
            detail_labels.push_back(html);
        } else {
            SP<faux_filter_label_control> plain(new faux_filter_label_control(piece));
            plain->set_class("quick_panel_path_label quick_panel_detail_label");
            detail_labels.push_back(plain);
        }
    }

    const char* kind_class =
        symbol_kind_theme_class(shows_letter ? symbol_kind(details->kind_id) : symbol_kind(0));
    SP<filter_line_control> row(new filter_line_control(kind_class, kind_label.get(),
                                                        kind_label ? "symbol_container" : "item_container",
                                                        label.get(), keys.get(), hint.get(), detail_labels));
    // The labels had to exist before the row could be built from them, so their pointers back to
    // the row are set only now.
    label->row = row.get();
    if (keys)
        keys->row = row.get();
    if (hint)
        hint->row = row.get();
    for (const SP<control>& d : detail_labels) {
        // The list holds base pointers, so the concrete class has to be found again to reach its
        // row field.
        if (auto* plain = dynamic_cast<faux_filter_label_control*>(d.get()))
            plain->row = row.get();
        else if (auto* html = dynamic_cast<html_faux_filter_label_control*>(d.get()))
            html->row = row.get();
    }
    return row;
}
