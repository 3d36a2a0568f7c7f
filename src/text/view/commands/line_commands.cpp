// The text control's commands that edit whole lines and the white space of the whole text:
// indent, unindent, join, duplicate and swap lines, trim trailing white space, the final line feed
// and indentation detection.
#include "core/text/inline_buffer.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/commands/line_editing.h"
#include "text/buffer/commands/trailing_whitespace.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/commands/text_command.h"
#include "text/view/commands/text_command_table.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/notify/notification_manager.h"
#include "ui/resources/settings/settings.h"

namespace {

using lines_function = void (*)(TextBufferView&, const region_set&);

// A command whose body works on a copy of the view's selection.
class selection_lines_command : public text_command {
public:
    // Only the pointer to the name is kept, so the characters must outlive the command; the
    // callers here pass string literals. The body is a plain function pointer, so a lambda with
    // captures can't be given.
    selection_lines_command(skyline_text_control* control, const char* name, lines_function body)
        : text_command(control), name_(name), body_(body) {}
    const char* name() const override { return name_; }
    using text_command::run;
    void run(const SP<TextBufferView>& view, const value&) override {
        // The body edits the text, which can shift or replace the view's selection while it runs.
        // The copy gives it a fixed set of regions to work from. The arguments of the command are
        // ignored.
        const region_set copy = region_set_copy(view->selection()->regions());
        body_(*view, copy);
    }

private:
    const char* name_;
    lines_function body_;
};

class duplicate_selections_command final : public selection_lines_command {
public:
    explicit duplicate_selections_command(skyline_text_control* control)
        : selection_lines_command(control, "duplicate_line", duplicate_lines) {}
};

// Built on command instead of text_command, so run isn't handed a view and fetches the current one
// from the control each time.
class trim_trailing_white_space_command final : public command {
public:
    explicit trim_trailing_white_space_command(skyline_text_control* control) : control_(control) {}
    const char* name() const override { return "trim_trailing_white_space"; }
    using command::run;
    void run(const value& args) override {
        // Without arguments the trim includes lines that hold a caret and isn't limited to
        // modified ones.
        trim_view_trailing_whitespace(control_->view(), arg_bool(args, "trim_on_caret", true),
                                      arg_bool(args, "only_modified", false));
        // Asks for a redraw on every run, whether or not anything was trimmed.
        control_->invalidate();
    }

private:
    skyline_text_control* control_;
};

// The result starts as false, so a view without attached settings counts as an ordinary text view
// and not as a widget.
bool view_is_widget(skyline_text_control* control) {
    bool is_widget = false;
    if (const SP<settings>& values = control->view().attached_settings())
        values->get_bool("is_widget", is_widget);
    return is_widget;
}

// Guesses the indentation from the buffer's text and stores it in the view's settings; the text
// itself isn't changed. It is disabled for widgets.
class detect_indentation_command final : public command {
public:
    explicit detect_indentation_command(skyline_text_control* control) : control_(control) {}
    const char* name() const override { return "detect_indentation"; }
    bool is_enabled(const value&) const override { return !view_is_widget(control_); }
    using command::run;
    void run(const value& args) override {
        TextBufferView& view = control_->view();
        bool use_tabs = false;
        int32_t width = 0;
        // When nothing can be detected the command ends here, so the settings keep their values
        // and no message appears.
        if (!view.buffer().detect_indentation(use_tabs, width))
            return;
        if (const SP<settings>& values = view.attached_settings()) {
            // The two settings state the result in opposite terms, hence the negation. Tabs of
            // width 4 give false and 4; an indentation of two spaces gives true and 2. The
            // notification comes after both writes, so those it reaches find the new pair
            // complete.
            values->set("translate_tabs_to_spaces", value(!use_tabs));
            values->set("tab_size", value(int64_t(width)));
            values->notify_changed();
        }
        if (!arg_bool(args, "show_message", true))
            return;
        std::string text = "Detect Indentation: Setting indentation to ";
        // Yields "tabs with width 4" or "2 spaces" after the common beginning.
        text += use_tabs ? "tabs with width " + std::to_string(width) : std::to_string(width) + " spaces";
        // The process-wide target may be absent or of another type. The cast gives null in both
        // cases, and the message is then dropped.
        if (auto* manager = dynamic_cast<NotificationManager*>(process_notification_target()))
            manager->statusMessage(substring(text));
    }

private:
    skyline_text_control* control_;
};

} // namespace

std::unique_ptr<command> make_indent_command(skyline_text_control* c) {
    return std::make_unique<bound_text_command>(c, "indent", [](const SP<TextBufferView>& view) {
        const char32_t tab = U'\t';
        // The range is given by its first and past-the-end pointers, so it holds exactly one
        // character. The local tab lives until indent_lines has returned.
        indent_lines(*view, u32_range(&tab, &tab + 1));
    });
}
std::unique_ptr<command> make_unindent_command(skyline_text_control* c) {
    return std::make_unique<bound_text_command>(
        c, "unindent", [](const SP<TextBufferView>& view) { unindent_lines(*view); });
}
std::unique_ptr<command> make_join_lines_command(skyline_text_control* c) {
    return std::make_unique<bound_text_command>(c, "join_lines",
                                                [](const SP<TextBufferView>& view) { join_lines(*view); });
}
std::unique_ptr<command> make_duplicate_line_command(skyline_text_control* c) {
    return std::make_unique<duplicate_selections_command>(c);
}
std::unique_ptr<command> make_swap_line_up_command(skyline_text_control* c) {
    // The two swap commands differ only in their name and the function they carry; the shared
    // class does the copying of the selection.
    return std::make_unique<selection_lines_command>(c, "swap_line_up", swap_lines_up);
}
std::unique_ptr<command> make_swap_line_down_command(skyline_text_control* c) {
    return std::make_unique<selection_lines_command>(c, "swap_line_down", swap_lines_down);
}
std::unique_ptr<command> make_trim_trailing_white_space_command(skyline_text_control* c) {
    return std::make_unique<trim_trailing_white_space_command>(c);
}
std::unique_ptr<command> make_ensure_newline_at_eof_command(skyline_text_control* c) {
    // Works on the buffer alone, so the selection plays no part in it.
    return std::make_unique<bound_text_command>(
        c, "ensure_newline_at_eof",
        [](const SP<TextBufferView>& view) { view->buffer().ensure_newline_at_eof(); });
}
std::unique_ptr<command> make_detect_indentation_command(skyline_text_control* c) {
    return std::make_unique<detect_indentation_command>(c);
}
