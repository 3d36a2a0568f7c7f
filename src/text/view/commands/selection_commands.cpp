// The text control's commands that grow or reshape the selection, re-wrap paragraphs and glue
// undo groups together.
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/commands/paragraphs.h"
#include "text/buffer/commands/selection_expansion.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/commands/text_command.h"
#include "text/view/commands/text_command_table.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/resources/settings/settings.h"

namespace {

// Turns selection, paragraph-wrapping and undo-gluing requests into calls on the current
// TextBufferView or its buffer. Commands that read arguments have a small class whose body unpacks
// them and calls one free function; those that need none are built in their factories from a
// lambda. Whatever derives from text_command, bound_text_command included, reaches its body
// through text_command::run, between begin_edit and end_edit. The gluing commands use
// xbound_command instead, so that no group of their own is open while they work on the buffer's
// groups.
class expand_selection_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "expand_selection"; }
    // The frame hands this to end_edit when it closes the group, so a following group does not
    // merge into an expansion; the base class would answer true.
    bool allows_coalescing() const override { return false; }
    void run(const SP<TextBufferView>& view, const value& args) override {
        std::string to;
        std::string brackets;
        // "to" is required. Without a string there the body ends before it touches the view, and
        // the frame still closes the group it opened.
        if (!arg_string(args, "to", to))
            return;
        // The result is ignored because "brackets" is optional: arg_string leaves its output alone
        // on failure, so expand_selection then gets the default-constructed string.
        arg_string(args, "brackets", brackets);
        expand_selection(*view, to, brackets);
    }
};

class expand_selection_to_paragraph_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "expand_selection_to_paragraph"; }
    void run(const SP<TextBufferView>& view, const value& args) override {
        // Only a JSON boolean counts here; 1 or "true" is read as the fallback, false.
        expand_selection_to_paragraph(*view, arg_bool(args, "markup_aware", false));
    }
};

// The width argument, else "wrap_width", else the first ruler when every ruler is a number,
// else 78.
int64_t wrap_width(TextBufferView& view, const value& args) {
    // Zero doubles as "not given", so an explicit width of 0 also falls through to the settings.
    // The cast drops the fraction: 72.9 gives 72, while 0.5 gives 0 and counts as absent.
    const int64_t given = int64_t(arg_number(args, "width", 0));
    if (given != 0)
        return given;
    const SP<settings>& values = view.attached_settings();
    if (!values)
        return 78;
    int32_t setting = 0;
    // A stored 0 means no fixed width, so the search goes on to the rulers instead of returning
    // it.
    if (values->get_int("wrap_width", setting) && setting != 0)
        return setting;
    if (const value* rulers = values->get("rulers"); rulers && rulers->is_array()) {
        bool numbers = true;
        // One entry that is not a number rejects the whole list: [80, 100] gives 80, but [80, "x"]
        // gives 78 although its first entry is usable.
        for (const value& ruler : rulers->elements())
            numbers = numbers && (ruler.is_integer() || ruler.is_floating());
        double first = 0;
        // front() needs an element. For an empty list first stays 0, which the check below turns
        // down, leaving the default.
        if (numbers && !rulers->elements().empty())
            rulers->elements().front().get_double(first);
        if (numbers && int64_t(first) != 0)
            return int64_t(first);
    }
    return 78;
}

class wrap_lines_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "wrap_lines"; }
    void run(const SP<TextBufferView>& view, const value& args) override {
        // The width is worked out anew on each run, so a changed setting or ruler counts from the
        // next call on.
        wrap_lines(*view, wrap_width(*view, args));
    }
};

} // namespace

std::unique_ptr<command> make_expand_selection_command(skyline_text_control* c) {
    return std::make_unique<expand_selection_command>(c);
}
std::unique_ptr<command> make_expand_selection_to_paragraph_command(skyline_text_control* c) {
    return std::make_unique<expand_selection_to_paragraph_command>(c);
}
std::unique_ptr<command> make_split_selection_into_lines_command(skyline_text_control* c) {
    return std::make_unique<bound_text_command>(
        c, "split_selection_into_lines",
        [](const SP<TextBufferView>& view) { split_selection_into_lines(*view); });
}
std::unique_ptr<command> make_single_selection_command(skyline_text_control* c) {
    return std::make_unique<bound_text_command>(
        c, "single_selection", [](const SP<TextBufferView>& view) { single_selection(*view); });
}
std::unique_ptr<command> make_toggle_overwrite_command(skyline_text_control* c) {
    // The mode belongs to the control, not the view, so the lambda captures c and ignores the view
    // it is given.
    return std::make_unique<bound_text_command>(
        c, "toggle_overwrite", [c](const SP<TextBufferView>&) { c->toggle_overwrite_mode(); });
}
std::unique_ptr<command> make_wrap_lines_command(skyline_text_control* c) {
    return std::make_unique<wrap_lines_command>(c);
}
std::unique_ptr<command> make_mark_undo_groups_for_gluing_command(skyline_text_control* c) {
    return std::make_unique<xbound_command>(
        c, "mark_undo_groups_for_gluing",
        [](const SP<TextBufferView>& view) { view->buffer().mark_undo_groups_for_gluing(); });
}
std::unique_ptr<command> make_maybe_mark_undo_groups_for_gluing_command(skyline_text_control* c) {
    return std::make_unique<xbound_command>(
        c, "maybe_mark_undo_groups_for_gluing",
        [](const SP<TextBufferView>& view) { view->buffer().maybe_mark_undo_groups_for_gluing(); });
}
std::unique_ptr<command> make_unmark_undo_groups_for_gluing_command(skyline_text_control* c) {
    return std::make_unique<xbound_command>(
        c, "unmark_undo_groups_for_gluing",
        [](const SP<TextBufferView>& view) { view->buffer().unmark_undo_groups_for_gluing(); });
}
std::unique_ptr<command> make_glue_marked_undo_groups_command(skyline_text_control* c) {
    // Inside the text_command frame this call would come between begin_edit and end_edit, with the
    // command's own group still open.
    return std::make_unique<xbound_command>(c, "glue_marked_undo_groups", [](const SP<TextBufferView>& view) {
        view->buffer().glue_marked_undo_groups();
    });
}
