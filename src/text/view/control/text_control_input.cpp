// Events the text control handles itself: typed characters with the auto-complete decision that
// follows them, pointer events that close popups, and the selection-clipboard requests.
#include "core/text/inline_buffer.h"
#include "core/text/unicode.h"
#include "platform/px_event.h"
#include "platform/px_timeouts.h"
#include "platform/window/command_string.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/indent/auto_indent.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/typing_edits.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/focus.h"
#include "ui/resources/settings/settings.h"

#include <algorithm>
#include <cmath>

// What typing reads from the view's settings.
struct typing_settings {
    // These initial values are what typing uses when the view has no settings object, since
    // read_typing_settings then returns the struct untouched.
    bool auto_complete = true;
    double size_limit = 1048576;
    bool when_likely = true;
    std::string selector;
    bool commit_on_tab = false;
    bool with_fields = false;
    // Borrowed from the settings object and not owned here, so it is only good for the length of
    // one type_character call and must not be kept for the timer.
    const value* triggers = nullptr;
    double delay = 50;
    bool include_snippets = false;
};

namespace {

bool is_blank(char32_t c) {
    return c == U'\t' || c == U'\n' || c == U' ';
}

bool is_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

typing_settings read_typing_settings(const settings* s) {
    typing_settings t;
    if (!s)
        return t;
    s->get_bool("auto_complete", t.auto_complete);
    s->get_double("auto_complete_size_limit", t.size_limit);
    s->get_bool("auto_complete_when_likely", t.when_likely);
    s->get_string("auto_complete_selector", t.selector);
    s->get_bool("auto_complete_commit_on_tab", t.commit_on_tab);
    s->get_bool("auto_complete_with_fields", t.with_fields);
    t.triggers = s->get("auto_complete_triggers");
    s->get_double("auto_complete_delay", t.delay);
    s->get_bool("auto_complete_include_snippets_when_typing", t.include_snippets);
    return t;
}

} // namespace

// Gives the name alone for null arguments, with no trailing space; otherwise the name, one space
// and the arguments as JSON. completion_space_refused depends on this shape, as it looks for a
// name followed by a space and then splits the text back into name and arguments.
std::string skyline_text_control::format_command_text(substring name, const value& args) {
    std::string text = name.to_string();
    if (!args.is_null()) {
        inline_buffer json;
        args.write_json(json);
        text += ' ';
        text += json.view().to_string();
    }
    return text;
}

// Pointer events report false even when they closed a popup or moved the fold buttons along, so
// handling them here does not claim them. Only the selection-clipboard requests always report
// true; characters and touches pass on the answer of the method they go to.
bool skyline_text_control::handle_event(const px_event_t& event) {
    switch (event.kind) {
    case px_event_mouse_button:
    case px_event_scroll:
        // Either of the two bits is enough to close the popup; a popup with neither stays open
        // through clicks and scrolling.
        if (has_popup() && (popup_flags & (4 | 8)))
            hide_popup();
        return false;
    case px_event_mouse_move:
        pointer_moved(event);
        return false;
    case px_event_copy_primary: {
        TextBuffer& buffer = view_->buffer();
        buffer.begin_edit("");
        copy_to_primary();
        buffer.end_edit();
        return true;
    }
    case px_event_paste_primary:
        paste_primary();
        return true;
    case px_event_char:
        return type_character(event.character.code_point);
    case px_event_touch:
        return control::handle_event(event);
    default:
        return false;
    }
}

// Decides whether a typed space would double the one a completion has just inserted. Every test
// must pass: the text is one space, a completion was committed, the newest undo step is that
// completion, each caret already follows a space, and the format is neither a snippet nor a
// command.
bool skyline_text_control::completion_space_refused(const std::u32string& text) {
    TextBuffer& buffer = view_->buffer();
    if (text != U" " || !buffer.completion_committed)
        return false;
    const std::string last = buffer.top_undo_command().command;
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. The space inside the prefix keeps out commands whose names merely begin the same way.
    if (last.rfind("insert_completion ", 0) != 0)
        return false;
    // The zero check comes first because a caret at the start of the buffer has no character
    // before it. One caret without a space before it is enough to let the typed space through for
    // all of them.
    for (const text_region& r : view_->selection()->regions().regions)
        if (r.b == 0 || buffer.char_at(r.b - 1) != U' ')
            return false;
    std::string name;
    value args;
    if (!split_command_string(substring(last), name, args) || !args.is_object())
        return false;
    const auto& members = args.members();
    auto format = members.find("format");
    if (format == members.end())
        return false;
    // A format that is not a string reads as empty text, which passes the next test, so the space
    // is still refused.
    const std::string f = format->second.is_string() ? format->second.string_value() : std::string();
    if (f == "snippet" || f == "command")
        return false;
    // The completion already ended with the space the user now types.
    buffer.completion_committed = false;
    // The flag is cleared by now, so only one space is swallowed: typing a second one goes on to
    // be inserted.
    return true;
}

bool skyline_text_control::type_character(uint32_t code_point) {
    TextBuffer& buffer = view_->buffer();
    // Nothing is inserted, yet the key counts as handled, unlike the cases below that return
    // false.
    if (buffer.read_only || buffer.reloading)
        return true;
    bool command_mode = false;
    const settings* values = view_->attached_settings().get();
    if (values)
        values->get_bool("command_mode", command_mode);
    region_set& regions = view_->selection()->regions();
    if (regions.empty() || command_mode)
        return false;
    bool had_selection = false;
    // This has to be recorded before the edit, because typing replaces the selected text and the
    // regions would no longer show it. It later keeps auto-complete from opening.
    for (const text_region& r : regions.regions)
        had_selection = had_selection || r.a != r.b;
    // Control characters are declined, so a newline (10) is not typed here, while a tab (9) goes
    // on to be inserted.
    if (code_point < 0x20 && code_point != '\t')
        return false;
    const char32_t c = char32_t(code_point);
    const std::u32string text(1, c);
    value::object object;
    object["characters"] = value(utf32_to_utf8(u32_range(text)));
    const value args(std::move(object));
    // This is checked before begin_edit, so returning here leaves no edit open.
    if (completion_space_refused(text))
        return false;

    buffer.begin_edit(format_command_text(overwrite ? "overwrite" : "insert", args));
    if (auto_complete_state() != 0 && is_blank(c))
        hide_auto_complete();
    // The character before the last caret is read now because the insertion moves the caret.
    // Typing a full stop after "foo" gives prev 'o', whereas reading it afterwards would give the
    // full stop itself.
    const int64_t last_caret = regions.regions.back().b;
    const char32_t prev = last_caret > 0 ? buffer.char_at(last_caret - 1) : U'\0';
    if (overwrite)
        view_overwrite(*view_, u32_range(text));
    else
        view_insert(*view_, u32_range(text));
    buffer.end_edit(view_.get(), true, false);
    invalidate();

    const typing_settings t = read_typing_settings(values);
    const int state = auto_complete_state();
    // The size must be strictly below the limit, and an auto-complete in any state other than 0 or
    // 1 is left alone.
    if (t.auto_complete && double(buffer.size()) < t.size_limit && !had_selection &&
        (state == 0 || state == 1))
        decide_auto_complete(t, c, prev);
    if (has_popup() && (popup_flags & 32))
        hide_popup();
    return true;
}

// Runs after the character is in the buffer and either sets a timer or does nothing. The general
// rules are worked out first, then the configured triggers may overrule a refusal, and last come
// the delay and the flags.
void skyline_text_control::decide_auto_complete(const typing_settings& t, char32_t c, char32_t prev) {
    TextBuffer& buffer = view_->buffer();
    const bool separator = buffer.word_separators.find(c) != std::u32string::npos;
    bool go = false;
    bool likely = false;
    // An ordinary letter always qualifies. A separator or blank qualifies only as a likely case,
    // directly after a non-blank character: a full stop typed after "foo" does, one typed after a
    // space does not. A digit never does.
    if (!separator && !is_blank(c) && !is_digit(c))
        go = true;
    else
        go = likely = t.when_likely && prev != U'\0' && !is_blank(prev) && !is_digit(c);

    const int64_t end = view_->selection()->regions().regions.back().b;
    const bool matched = go && end > 0 && buffer.match_selector(end - 1, t.selector);
    const char32_t next = end < buffer.size() ? buffer.char_at(end) : U'\0';
    // There must be nothing word-like to the right of the caret. With the caret inside "fo|o" the
    // next character is 'o', so no completion is scheduled by the general rules.
    const bool rhs_ok =
        next == U'\0' || is_blank(next) || buffer.word_separators.find(next) != std::u32string::npos;
    bool schedule = matched && rhs_ok;
    if (t.commit_on_tab && !t.with_fields && snippet_has_next_field())
        schedule = false;
    // The indentation rules are asked only when the caret is at the end of its line, with the text
    // of the line up to it.
    if (schedule && end == buffer.line_end(end)) {
        const std::u32string line = buffer.substr({buffer.line_start(end), end});
        const scope_name* scope = buffer.scope_at(end);
        if (scope && buffer.auto_indent().cancels_completion(line, *scope))
            schedule = false;
    }
    bool triggered = false;
    if (t.triggers && t.triggers->is_array()) {
        // The first entry that passes all its tests wins and sets schedule even where the rules
        // above refused. Each key is optional, so an entry lacking "characters" accepts any
        // character, and one lacking "selector" accepts any scope.
        for (const value& entry : t.triggers->elements()) {
            if (!entry.is_object())
                continue;
            const auto& m = entry.members();
            if (auto chars = m.find("characters"); chars != m.end()) {
                char first[8] = {};
                bool invalid = false;
                utf8_encode(uint32_t(c), first, invalid);
                const std::string set = chars->second.is_string() ? chars->second.string_value() : "";
                if (set.find(first[0]) == std::string::npos)
                    continue;
            }
            if (auto sel = m.find("selector"); sel != m.end()) {
                const std::string s = sel->second.is_string() ? sel->second.string_value() : "";
                if (end == 0 || !buffer.match_selector(end - 1, s))
                    continue;
            }
            // Only a boolean true demands a free right-hand side; any other value is the same as
            // leaving the key out.
            if (auto rhs = m.find("rhs_empty");
                rhs != m.end() && rhs->second.is_boolean() && rhs->second.boolean_value() && !rhs_ok)
                continue;
            schedule = true;
            likely = false;
            triggered = true;
            break;
        }
    }
    if (!schedule)
        return;
    double delay = t.delay;
    // Likely cases wait longer than letters. With the default of 50, a full stop after a word
    // waits 250 and a letter 50; a trigger has cleared likely and so adds nothing.
    if (likely && c != U'\t' && c != U' ')
        delay += 200;
    // The limits apply after the addition, so a setting of 0 still waits 10 and a very large one
    // waits 1000.
    delay = std::clamp(delay, 10.0, 1000.0);
    // The three values are separate bits, so adding them is the same as combining them. With
    // default settings a letter gives 8, a likely separator 40 and a trigger 0.
    const int flags = (likely ? 32 : 0) + (triggered ? 0 : 8) + (t.include_snippets ? 64 : 0);
    const int32_t changes = buffer.change_count;
    // The callback holds a counted reference, so the control is still there when the timer fires.
    SP<skyline_text_control> self(this);
    auto_complete_timer_ = set_timeout(
        [self, changes, flags] {
            // A timer acts only if the buffer has not changed since it was set and the control
            // still has the focus. In a quick run of letters the earlier timers find a different
            // count and do nothing.
            if (self->view_->buffer().change_count != changes || !self->holds_focus())
                return;
            self->show_auto_complete_window(1, flags, {});
        },
        int(delay));
}

void skyline_text_control::pointer_moved(const px_event_t& event) {
    popup_pointer_moved(event);
    const double left = visible_origin_x;
    const double x = event.move.position.x - bounds().x0;
    const double now = animation_time();
    // The gutter is the strip from left up to, but not including, left plus its width; a pointer
    // on the far edge counts as over the text.
    if (x >= left && x < left + gutter_width()) {
        if (fold_button_state != 0) {
            const vec2 v = event.move.velocity;
            const double speed = std::hypot(v.x, v.y);
            // A slow but moving pointer settles the state to 0, after which moves in the gutter
            // leave it alone. A velocity of (3, 4) has speed 5 and settles; (60, 80) has speed 100
            // and does not. A speed of exactly 0 is not taken as slow.
            if (speed != 0 && speed < 75) {
                fold_button_state = 0;
            } else if (fold_button_state == 1) {
                fold_button_fade_start = now;
            } else {
                fold_button_state = 1;
                fold_button_fade_start = now;
                start_fold_button_animation();
            }
        }
        update_fold_buttons();
        return;
    }
    // Leaving the gutter moves state 0 to 2 with a new fade, and state 1 to 3 without touching the
    // running one. States 2 and 3 stay put, so further moves over the text do not restart
    // anything.
    if (fold_button_state == 0) {
        fold_button_state = 2;
        fold_button_fade_start = now;
        start_fold_button_animation();
    } else if (fold_button_state == 1) {
        fold_button_state = 3;
    }
}
