// move and move_to: the argument keys, their dispatch to the view's caret moves, and the enabling
// rules that let a single-line field pass a key on to its owner.
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/caret_moves.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/commands/text_command.h"
#include "text/view/commands/text_command_table.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/resources/settings/settings.h"

#include "core/text/unicode.h"

#include <array>
#include <string_view>

namespace {

// Moves the carets by a unit in a direction, or to a named target. read_move validates the
// arguments for both the enabled test and the run, so the two accept the same calls. Word-like
// units are looked up in a table of boundary masks and share move_by_stops, while the other units
// have a move function each. A line move is first offered to a shown completion list and reaches
// the caret only if the list declines it. Settings that are absent read as false.
bool view_setting(TextBufferView& view, const char* key) {
    bool out = false;
    if (const SP<settings>& values = view.attached_settings())
        values->get_bool(key, out);
    return out;
}

struct stop_unit {
    std::string_view by;
    boundary_flags mask;
};

// The fixed stop sets of the word units.
constexpr boundary_flags word_starts = boundary::word_begin | boundary::line_begin | boundary::line_end |
                                       boundary::space_then_punct | boundary::opening_stop;
constexpr boundary_flags word_ends = boundary::word_end | boundary::line_begin | boundary::line_end |
                                     boundary::punct_then_space | boundary::closing_stop;
// The array size must equal the number of rows: a spare slot would have an empty name and match an
// empty "by". The spellings with and without underscores share one mask.
constexpr std::array<stop_unit, 8> stop_units{{
    {"words", word_starts},
    {"wordends", word_ends},
    {"word_ends", word_ends},
    {"wordboundaries", word_starts | word_ends},
    {"word_boundaries", word_starts | word_ends},
    {"subwords", boundary::word_begin | boundary::punct_begin | boundary::sub_word_begin |
                     boundary::line_begin | boundary::line_end},
    {"subword_ends", boundary::word_end | boundary::punct_end | boundary::sub_word_end |
                         boundary::line_begin | boundary::line_end},
    {"subword_boundaries", 0xFF},
}};

// Argument keys for the "stops" unit; each one that is true adds its bit to the mask.
constexpr std::array<std::pair<const char*, boundary_flags>, 9> stop_flags{{
    {"word_begin", boundary::word_begin},
    {"word_end", boundary::word_end},
    {"punct_begin", boundary::punct_begin},
    {"punct_end", boundary::punct_end},
    {"sub_word_begin", boundary::sub_word_begin},
    {"sub_word_end", boundary::sub_word_end},
    {"line_begin", boundary::line_begin},
    {"line_end", boundary::line_end},
    {"empty_line", boundary::empty_line},
}};

// Returns a pointer into the constant table, valid for the whole run, or null for units that are
// not defined by a mask.
const stop_unit* find_unit(std::string_view by) {
    for (const stop_unit& unit : stop_units)
        if (unit.by == by)
            return &unit;
    return nullptr;
}

// Must list the same units as the branches in move_command::run; a unit added only there would
// stay disabled.
bool is_known_unit(std::string_view by) {
    return find_unit(by) || by == "characters" || by == "lines" || by == "stops" || by == "line_boundaries" ||
           by == "wholelines" || by == "pages";
}

// Both keys are required, and "forward" must be a real boolean: 1 or "true" is refused. On
// failure, by may already have been filled in.
bool read_move(const value& args, std::string& by, bool& forward) {
    if (!arg_string(args, "by", by) || !args.is_object())
        return false;
    auto found = args.members().find("forward");
    if (found == args.members().end() || !found->second.is_boolean())
        return false;
    forward = found->second.boolean_value();
    return true;
}

// Builds the mask from the caller's flags: "word_begin" and "line_end" set to true give a stop at
// either boundary.
void move_by_given_stops(TextBufferView& view, bool forward, bool extend, const value& args) {
    boundary_flags mask = 0;
    for (const auto& [key, bit] : stop_flags)
        if (arg_bool(args, key, false))
            mask |= bit;
    std::string words;
    std::string sub_words;
    // "separators" takes precedence; "word_separators" is read only when the first is missing.
    const bool has_words =
        arg_string(args, "separators", words) || arg_string(args, "word_separators", words);
    const bool has_sub_words = arg_string(args, "sub_word_separators", sub_words);
    // One given set is enough to choose this overload, and the other is then passed as an empty
    // string. With neither, the shorter overload is called.
    if (has_words || has_sub_words)
        move_by_stops(view, forward, extend, mask, utf8_to_utf32(substring(words)),
                      utf8_to_utf32(substring(sub_words)));
    else
        move_by_stops(view, forward, extend, mask);
}

class move_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "move"; }

    bool is_enabled(const value& args) const override {
        std::string by;
        bool forward = false;
        if (!read_move(args, by, forward))
            return false;
        TextBufferView& view = control_->view();
        const bool widget = view_setting(view, "is_widget");
        if (by == "lines") {
            // Outside a widget line moves are always enabled. A shown completion list also enables
            // them, since run may step through the list instead of moving the caret.
            if (!widget || control_->auto_complete_shown())
                return true;
            // In a widget the move is tried without being carried out, using the same extend and
            // limit values that run will use, so both give the same answer. A single-line widget
            // is refused outright.
            return control_->is_multi_line() &&
                   move_lines_dry_run(view, forward, arg_bool(args, "extend", false),
                                      view_setting(view, "move_to_limit_on_up_down"));
        }
        if (by == "characters")
            return !widget || can_move_by_characters(view, forward);
        return is_known_unit(by);
    }

    // Up and down move in a shown completion list; at its end (without cycling) the caret moves only
    // while the user has not moved in the list. True when the move is done.
    bool steps_in_completion_list(bool forward) const {
        if (!control_->auto_complete_shown())
            return false;
        const bool cycle = view_setting(control_->view(), "auto_complete_cycle");
        const bool at_end =
            forward ? control_->auto_complete_last_selected() : control_->auto_complete_first_selected();
        // Without cycling, a list of one entry is at its end in both directions, so the key goes
        // to the caret unless the user has already moved in the list.
        if (cycle || !at_end) {
            if (forward)
                control_->auto_complete_select_next();
            else
                control_->auto_complete_select_previous();
            return true;
        }
        return control_->auto_complete_moved();
    }

    void run(const SP<TextBufferView>& view, const value& args) override {
        std::string by;
        bool forward = false;
        if (!read_move(args, by, forward))
            return;
        const bool extend = arg_bool(args, "extend", false);
        // The list step comes last in the condition because it changes the list's selection; it
        // must not happen for other units or when "ignore_auto_complete" is set.
        if (by == "lines" && !arg_bool(args, "ignore_auto_complete", false) &&
            steps_in_completion_list(forward))
            return;
        // "stops" takes its mask from the arguments, while the table units carry their own.
        // "wholelines" does not pass extend on.
        if (by == "characters")
            move_by_characters(*view, forward, extend);
        else if (by == "stops")
            move_by_given_stops(*view, forward, extend, args);
        else if (const stop_unit* unit = find_unit(by))
            move_by_stops(*view, forward, extend, unit->mask);
        else if (by == "line_boundaries")
            move_by_line_boundaries(*view, forward, extend);
        else if (by == "lines")
            move_by_lines(*view, forward, extend, view_setting(*view, "move_to_limit_on_up_down"));
        else if (by == "wholelines")
            move_by_whole_lines(*view, forward);
        else if (by == "pages")
            move_by_pages(*view, forward, extend);
    }
};

// As with the unit table, the size must match the rows, or an empty "to" would match a blank slot.
constexpr std::array<std::pair<std::string_view, move_target>, 7> targets{{
    {"bol", move_target::bol},
    {"hardbol", move_target::hardbol},
    {"eol", move_target::eol},
    {"hardeol", move_target::hardeol},
    {"bof", move_target::bof},
    {"eof", move_target::eof},
    {"brackets", move_target::brackets},
}};

class move_to_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "move_to"; }
    void run(const SP<TextBufferView>& view, const value& args) override {
        std::string to;
        if (!args.is_object() || !arg_string(args, "to", to))
            return;
        // An unknown target matches no row and nothing moves. The names are distinct, so at most
        // one move is made.
        for (const auto& [key, target] : targets)
            if (key == to)
                move_to(*view, target, arg_bool(args, "extend", false), arg_bool(args, "force_outer", false));
    }
};

} // namespace

std::unique_ptr<command> make_move_command(skyline_text_control* c) {
    return std::make_unique<move_command>(c);
}
std::unique_ptr<command> make_move_to_command(skyline_text_control* c) {
    return std::make_unique<move_to_command>(c);
}
