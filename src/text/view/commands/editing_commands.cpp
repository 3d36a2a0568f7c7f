// The commands that type, append, overwrite and delete at every caret, and those that replace or
// grow the selection without moving by words.
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/caret_moves.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/typing_edits.h"
#include "text/view/commands/text_command.h"
#include "text/view/commands/text_command_table.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/controls/tree/control.h"

#include "core/text/inline_buffer.h"
#include "core/text/unicode.h"

namespace {

// "characters" as code points, cut before the first line feed in a single-line control.
bool typed_characters(skyline_text_control* control, const value& args, std::u32string& out) {
    // When the argument can't be read the function returns false and leaves out untouched, so each
    // calling command ends without an edit.
    std::string text;
    if (!arg_string(args, "characters", text))
        return false;
    if (!control->is_multi_line()) {
        // The cut is made on the UTF-8 bytes, before decoding. This can't split a character,
        // because the byte 0x0A never occurs inside a multi-byte UTF-8 sequence. "ab\ncd" becomes
        // "ab", and "\nab" becomes an empty string, for which the function still returns true. A
        // multi-line control keeps the text whole.
        const size_t lf = text.find('\n');
        if (lf != std::string::npos)
            text.resize(lf);
    }
    out = utf8_to_utf32(substring(text));
    return true;
}

// Copies the text into the caller's buffer and ends it with a null byte, so the result can be used
// as a C string. The returned pointer points into that buffer and is good only as long as the
// buffer lives and isn't changed. The resize to 0 drops whatever an earlier caption left there.
const char* fixed_caption(const char* text, inline_buffer* buffer) {
    buffer->resize(0);
    buffer->append(substring(text));
    buffer->push_back('\0');
    return buffer->data();
}

class insert_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "insert"; }
    const char* caption(const value&, inline_buffer* buffer) const override {
        return fixed_caption("Insert Characters", buffer);
    }
    void run(const SP<TextBufferView>& view, const value& args) override {
        std::u32string text;
        if (typed_characters(control_, args, text))
            view_insert(*view, u32_range(text));
    }
};

class overwrite_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "overwrite"; }
    const char* caption(const value&, inline_buffer* buffer) const override {
        return fixed_caption("Overwrite Characters", buffer);
    }
    void run(const SP<TextBufferView>& view, const value& args) override {
        std::u32string text;
        if (typed_characters(control_, args, text))
            view_overwrite(*view, u32_range(text));
    }
};

// Adds text at the end of the buffer instead of at the carets. The run method first measures the
// caret and the scroll position, then inserts, and only then decides from the old measurements
// whether the view should follow the new text.
class append_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "append"; }
    const char* caption(const value&, inline_buffer* buffer) const override {
        return fixed_caption("Append Characters", buffer);
    }
    void run(const SP<TextBufferView>& view, const value& args) override {
        std::u32string text;
        if (!typed_characters(control_, args, text))
            return;
        TextBuffer& buffer = view->buffer();
        // The old size serves three times: as the caret test, as the insertion point, and
        // afterwards as the sign that the buffer was empty before.
        const int64_t size = buffer.size();
        const region_set& selection = view->selection()->regions();
        // Must be worked out before the insertion, while size is still the end of the text. With
        // size 10, a single region with a and b both 10 counts as a caret at the end; a region
        // from 4 to 10 doesn't, nor does a selection of two carets.
        const bool caret_at_end = selection.size() == 1 && selection[0].a == size && selection[0].b == size;
        // Measured against the scroll limit of the old text, because inserting lines can move that
        // limit. It uses the position the view is heading for: with a limit of 500 and a target of
        // 499.5 the distance is 0.5, which counts as being at the bottom below, while a target of
        // 480 gives 20 and doesn't.
        const double from_bottom = view->scroll_limit().y - view->target_position.y;
        const bool force = arg_bool(args, "force", false);
        // With "force" a read-only buffer is opened for just this one insertion. The flag lifted
        // records that it was closed before, so a buffer that was writable all along isn't turned
        // read-only afterwards.
        const bool lifted = force && buffer.read_only;
        if (lifted)
            buffer.read_only = false;
        buffer.insertCharacters(size, u32_range(text), arg_bool(args, "disable_tab_translation", false),
                                true);
        if (lifted)
            buffer.read_only = true;
        // Text added to an empty buffer leaves one caret at offset 0, in front of the new text.
        // The early return also skips the scrolling below, so the view isn't sent to the end even
        // when "scroll_to_end" is set.
        if (size == 0) {
            replace_selection(*view, region_set_from_region({0, 0, -1.0}));
            return;
        }
        // A lone caret at the end makes the view follow whatever the arguments say. Otherwise it
        // follows only when "scroll_to_end" is given and the view was less than one unit from the
        // bottom; a view scrolled further up stays where it is.
        if (caret_at_end || (arg_bool(args, "scroll_to_end", false) && from_bottom < 1)) {
            if (control* parent = control_->parent())
                parent->mark_layout_dirty();
            // The limit is read again because the earlier value belongs to the text before the
            // insertion. The horizontal position goes back to 0.
            view->set_viewport_position({0, view->scroll_limit().y}, false);
        }
    }
};

class left_delete_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "left_delete"; }
    void run(const SP<TextBufferView>& view, const value& args) override {
        view_left_delete(*view, arg_bool(args, "delete_to_tab_stop", true));
    }
};

class right_delete_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "right_delete"; }
    void run(const SP<TextBufferView>& view, const value& args) override {
        view_right_delete(*view, arg_bool(args, "delete_to_tab_stop", true));
    }
};

// Deletes in two steps: the selection is first replaced by the regions to remove, then the
// ordinary left or right delete works on that selection. The order matters, since the delete
// functions get no regions and take them from the view. The direction steers both steps.
class delete_word_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "delete_word"; }
    void run(const SP<TextBufferView>& view, const value& args) override {
        const bool forward = arg_bool(args, "forward", true);
        const region_set regions = delete_word_regions(*view, forward, arg_bool(args, "sub_words", false));
        replace_selection(*view, regions);
        const bool to_tab_stop = arg_bool(args, "delete_to_tab_stop", true);
        if (forward)
            view_right_delete(*view, to_tab_stop);
        else
            view_left_delete(*view, to_tab_stop);
    }
};

class select_all_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "select_all"; }
    void run(const SP<TextBufferView>& view, const value&) override { view_select_all(*view); }
};

class invert_selection_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "invert_selection"; }
    void run(const SP<TextBufferView>& view, const value&) override { view_invert_selection(*view); }
};

class scroll_lines_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "scroll_lines"; }
    void run(const SP<TextBufferView>& view, const value& args) override {
        // Arguments that aren't an object make this a no-op. An object without "amount" asks for a
        // scroll of 0 lines.
        if (args.is_object())
            scroll_lines(*view, arg_number(args, "amount", 0));
    }
};

class select_lines_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "select_lines"; }
    void run(const SP<TextBufferView>& view, const value& args) override {
        // The default direction applies only when an arguments object is present: an empty object
        // selects forward, while no object at all does nothing.
        if (args.is_object())
            select_lines(*view, arg_bool(args, "forward", true));
    }
};

} // namespace

// The classes above have internal linkage, so other source files get these commands only through
// the make functions. The caller owns the returned command.
std::unique_ptr<command> make_insert_command(skyline_text_control* c) {
    return std::make_unique<insert_command>(c);
}
std::unique_ptr<command> make_append_command(skyline_text_control* c) {
    return std::make_unique<append_command>(c);
}
std::unique_ptr<command> make_overwrite_command(skyline_text_control* c) {
    return std::make_unique<overwrite_command>(c);
}
std::unique_ptr<command> make_left_delete_command(skyline_text_control* c) {
    return std::make_unique<left_delete_command>(c);
}
std::unique_ptr<command> make_right_delete_command(skyline_text_control* c) {
    return std::make_unique<right_delete_command>(c);
}
std::unique_ptr<command> make_delete_word_command(skyline_text_control* c) {
    return std::make_unique<delete_word_command>(c);
}
std::unique_ptr<command> make_select_all_command(skyline_text_control* c) {
    return std::make_unique<select_all_command>(c);
}
std::unique_ptr<command> make_invert_selection_command(skyline_text_control* c) {
    return std::make_unique<invert_selection_command>(c);
}
std::unique_ptr<command> make_scroll_lines_command(skyline_text_control* c) {
    return std::make_unique<scroll_lines_command>(c);
}
std::unique_ptr<command> make_select_lines_command(skyline_text_control* c) {
    return std::make_unique<select_lines_command>(c);
}
