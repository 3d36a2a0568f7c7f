// cut, copy, paste and paste_and_indent over the system clipboard (or, for paste, the selection
// clipboard), and the selection clipboard's paste at the pointer.
#include "platform/window/command_string.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/typing_edits.h"
#include "text/view/clipboard/status_text.h"
#include "text/view/clipboard/text_copy.h"
#include "text/view/clipboard/view_to_html.h"
#include "text/view/commands/text_command.h"
#include "text/view/commands/text_command_table.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/control/text_control_paste.h"
#include "ui/resources/settings/settings.h"

#include "core/text/inline_buffer.h"

#include <algorithm>

namespace {

// There is a selection, and something in it to copy: a non-empty region, or carets whose lines
// copy_with_empty_selection (on when absent) lets stand for them.
bool copy_possible(const TextBufferView& view) {
    const region_set& selection = view.selection()->regions();
    if (selection.empty())
        return false;
    // One region with text is enough, and the setting is then not asked.
    if (std::any_of(selection.regions.begin(), selection.regions.end(),
                    [](const text_region& r) { return r.a != r.b; }))
        return true;
    // Keeps its value when the view has no settings attached.
    bool with_empty = true;
    if (const SP<settings>& values = view.attached_settings())
        values->get_bool("copy_with_empty_selection", with_empty);
    return with_empty;
}

// Shared by cut and both paste commands. A buffer being reloaded is refused as well as a read-only
// one.
bool editable(const TextBuffer& buffer) {
    return !buffer.read_only && !buffer.reloading;
}

// Leaves the work and the status text to copy_selection_to_clipboard, whose count it does not
// need.
class copy_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "copy"; }
    // The test looks at the control's view, while run works on the view passed to it.
    bool is_enabled(const value&) const override { return copy_possible(control_->view()); }
    bool keeps_unchanged_group() const override { return true; }
    void run(const SP<TextBufferView>& view, const value&) override {
        copy_selection_to_clipboard(view.get(), px_clipboard_t::system);
    }
};

// Copies first and erases second, so that the text is on the clipboard before it leaves the
// buffer. Unlike copy, it also needs a buffer that may be edited.
class cut_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "cut"; }
    bool is_enabled(const value&) const override {
        return editable(control_->view().buffer()) && copy_possible(control_->view());
    }
    bool keeps_unchanged_group() const override { return true; }
    void run(const SP<TextBufferView>& view, const value&) override {
        const int64_t count = copy_selection_to_clipboard(view.get(), px_clipboard_t::system);
        // Nothing reached the clipboard: deleting now would lose the text.
        if (count == 0)
            return;
        TextBuffer& buffer = view->buffer();
        buffer.stop_merging();
        // Carets cut their lines only when the copy took whole lines, so what goes is what was copied.
        region_set& selection = view->selection()->regions();
        // The same test the copy made on the same selection, so both reach the same answer. In a
        // mixed selection the carets are not widened, just as the copy left them out.
        const bool whole_lines = std::all_of(selection.regions.begin(), selection.regions.end(),
                                             [](const text_region& r) { return r.a == r.b; });
        if (whole_lines) {
            // Uses the function the copy used, so the erased lines are the copied ones. The
            // regions are written straight into the view's selection, and the counter beside them
            // is therefore raised by hand.
            selection.regions = full_line_regions(*view, selection).regions;
            ++selection.counter;
        }
        // Works on the view's own selection, which is why the widening had to be stored there.
        erase_selection(*view);
        // Follows the "Copied" text that the copy has already posted. The count is the copy's, as
        // the erased text can no longer be counted.
        post_status(counted_text("Cut ", count, "character"));
    }
};

// Turns the command's arguments into flag bits, settles the regions by the same rule as a plain
// copy and puts the HTML on the system clipboard.
class copy_as_html_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "copy_as_html"; }
    bool is_enabled(const value&) const override { return copy_possible(control_->view()); }
    bool keeps_unchanged_group() const override { return true; }
    void run(const SP<TextBufferView>& view, const value& args) override {
        uint32_t flags = 0;
        if (arg_bool(args, "enclosing_tags", false))
            flags |= html_copy_flags::enclosing_tags;
        if (arg_bool(args, "zarirevu", false))
            flags |= html_copy_flags::zarirevu;
        // The two font arguments are on by default and their bits switch something off, hence the
        // negation. They matter only together with enclosing_tags, because the font is written in
        // the div alone.
        if (!arg_bool(args, "font_size", true))
            flags |= html_copy_flags::no_font_size;
        if (!arg_bool(args, "font_family", true))
            flags |= html_copy_flags::no_font_family;
        const region_set& selection = view->selection()->regions();
        // With any text selected the regions are taken as they are, and the carets among them
        // write nothing. With carets only, their whole lines are used.
        const bool any_selected = std::any_of(selection.regions.begin(), selection.regions.end(),
                                              [](const text_region& r) { return r.a != r.b; });
        const region_set regions =
            any_selected ? region_set_copy(selection) : full_line_regions(*view, selection);
        const std::string html = view_to_html(*view, regions, flags);
        // The HTML goes out as the main text, labelled with its type. No private record is sent
        // along, and no status text is posted here.
        px_copy_to_clipboard(px_clipboard_t::system, substring(html), substring("text/html"), substring(),
                             substring());
    }
};

// One class serves both paste commands; indent_ decides the name, the caption and how the text is
// put in.
class paste_command final : public text_command {
public:
    paste_command(skyline_text_control* control, bool indent) : text_command(control), indent_(indent) {}
    using text_command::run;
    const char* name() const override { return indent_ ? "paste_and_indent" : "paste"; }
    const char* caption(const value& args, inline_buffer* buffer) const override {
        if (!indent_)
            return text_command::caption(args, buffer);
        // The buffer may still hold an earlier caption, so it is emptied first. The terminator is
        // added because the result is read as a C string, and the returned pointer is good only
        // while the buffer lives unchanged.
        buffer->resize(0);
        buffer->append(substring("Paste and Indent"));
        buffer->push_back('\0');
        return buffer->data();
    }
    // Asks only about the buffer; whether the clipboard holds anything does not count here.
    bool is_enabled(const value&) const override { return editable(control_->view().buffer()); }
    void run(const SP<TextBufferView>&, const value& args) override {
        std::string which;
        arg_string(args, "clipboard", which);
        // Only the exact word "selection" picks the selection clipboard, so a missing or unknown
        // name means the system one. The callback is empty because nothing is left to do
        // afterwards.
        paste_clipboard(control_, -1,
                        which == "selection" ? px_clipboard_t::selection : px_clipboard_t::system, indent_,
                        control_->is_multi_line(), [](int64_t) {});
    }

private:
    bool indent_;
};

// A plain command: the paste forms an unnamed group of its own, which macros do not record.
class paste_selection_clipboard_command final : public command {
public:
    explicit paste_selection_clipboard_command(skyline_text_control* control) : control_(control) {}
    const char* name() const override { return "paste_selection_clipboard"; }
    using command::run;
    void run(const value& args) override {
        // Stays at the origin when the arguments hold no "event" object.
        vec2 point{0, 0};
        if (args.is_object()) {
            const auto found = args.members().find("event");
            // Both tests are needed: the member may be absent, or present with another type.
            if (found != args.members().end() && found->second.is_object()) {
                int32_t x = 0;
                int32_t y = 0;
                get_event_position_args(found->second, x, y);
                point = {double(x), double(y)};
            }
        }
        control_->paste_selection_clipboard(point);
    }

private:
    // Not owned; the control must outlive the command.
    skyline_text_control* control_;
};

} // namespace

std::unique_ptr<command> make_copy_command(skyline_text_control* control) {
    return std::make_unique<copy_command>(control);
}
std::unique_ptr<command> make_cut_command(skyline_text_control* control) {
    return std::make_unique<cut_command>(control);
}
std::unique_ptr<command> make_copy_as_html_command(skyline_text_control* control) {
    return std::make_unique<copy_as_html_command>(control);
}
std::unique_ptr<command> make_paste_command(skyline_text_control* control) {
    // False gives the plain paste, and the factory below passes true for the indenting one.
    return std::make_unique<paste_command>(control, false);
}
std::unique_ptr<command> make_paste_and_indent_command(skyline_text_control* control) {
    return std::make_unique<paste_command>(control, true);
}
std::unique_ptr<command> make_paste_selection_clipboard_command(skyline_text_control* control) {
    return std::make_unique<paste_selection_clipboard_command>(control);
}
