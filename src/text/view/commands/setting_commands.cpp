// set_setting, toggle_setting, the syntax commands, set_line_ending, set_encoding, revert and reopen.
#include "core/fs/path.h"
#include "core/text/character_encoding.h"
#include "core/text/line_endings.h"
#include "platform/px_dialog.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/syntax/discovery/syntax_finder.h"
#include "text/view/commands/text_command.h"
#include "text/view/commands/text_command_table.h"
#include "text/view/control/apply_syntax.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/settings/settings.h"

namespace {

// The commands below act on the control's current view; none opens an undo group.
class view_command : public command {
public:
    // The pointer is neither counted nor owned, so the control must outlive the command.
    explicit view_command(skyline_text_control* control) : control_(control) {}

protected:
    // Asked of the control on each call, so a long-lived command follows the control if its view
    // is replaced.
    TextBufferView& view() const { return control_->view(); }
    TextBuffer& buffer() const { return control_->view().buffer(); }
    // The pointer may be null; the code here tests it before dereferencing.
    const SP<settings>& values() const { return control_->view().attached_settings(); }
    bool is_widget() const {
        // Starts as false so that missing settings, or a missing "is_widget" key, count as an
        // ordinary view and leave the setting commands enabled.
        bool widget = false;
        return values() && values()->get_bool("is_widget", widget) && widget;
    }
    // A buffer without a source yields an empty path, so has_file() covers both that case and a
    // source whose path is empty.
    std::string file_path() const { return buffer().source() ? buffer().source()->path() : std::string(); }
    bool has_file() const { return !file_path().empty(); }

    skyline_text_control* control_;
};

// Stores any JSON value under a key. The check mark compares the stored value with the argument,
// so of several entries for one key, such as "tab_size" with 2, 4 and 8, the one that equals the
// stored value is marked.
class set_setting_command final : public view_command {
public:
    using view_command::view_command;
    const char* name() const override { return "set_setting"; }
    bool is_enabled(const value&) const override { return !is_widget(); }
    bool is_checked(const value& args) const override {
        std::string key;
        // members() is only asked once args is known to be an object, and a null pointer stands
        // for a missing "value".
        const value* wanted =
            args.is_object() && args.members().contains("value") ? &args.members().at("value") : nullptr;
        const value* held = nullptr;
        // The order matters: wanted, the key and the settings are checked first, and held is
        // dereferenced only after find has reported success.
        return wanted && arg_string(args, "setting", key) && values() &&
               values()->find(substring(key), held) && held->equals(*wanted);
    }
    using command::run;
    void run(const value& args) override {
        std::string key;
        // arg_string fails for anything but an object, so it has to stand before the members()
        // call in this chain.
        if (!arg_string(args, "setting", key) || !args.members().contains("value") || !values())
            return;
        values()->set(substring(key), args.members().at("value"));
        // Comes after the store, so whoever reacts to the notice reads the new value.
        values()->notify_changed();
    }
};

// Flips a boolean setting. The check mark and the new value both come from state(), so what is
// shown as on is what the next run turns off.
class toggle_setting_command final : public view_command {
public:
    using view_command::view_command;
    const char* name() const override { return "toggle_setting"; }
    bool is_enabled(const value&) const override { return !is_widget(); }
    bool is_checked(const value& args) const override {
        std::string key;
        return arg_string(args, "setting", key) && state(key);
    }
    using command::run;
    void run(const value& args) override {
        std::string key;
        if (!arg_string(args, "setting", key) || !values())
            return;
        // An absent or non-boolean setting reads as off, so the first toggle stores true. With
        // "word_wrap" set to "auto" and the view wrapping, state() is true and false is stored,
        // which replaces "auto".
        values()->set_bool(substring(key), !state(key));
        values()->notify_changed();
    }

private:
    // Word wrap as the view applies it (an "auto" setting resolved), others as stored.
    bool state(const std::string& key) const {
        // Reads the view's resolved layout rather than the settings, because get_bool alone could
        // not tell what "auto" came to.
        if (key == "word_wrap")
            return view().settings_record.layout.word_wrap;
        bool on = false;
        return values() && values()->get_bool(substring(key), on) && on;
    }
};

// Applies a syntax to this view only; assign_file_type also records the choice for the extension.
class set_file_type_command final : public view_command {
public:
    using view_command::view_command;
    const char* name() const override { return "set_file_type"; }
    bool is_checked(const value& args) const override {
        std::string syntax;
        // A "scope:" argument names no particular syntax to compare with, so it is not shown as
        // checked, though run still passes it to apply_syntax.
        return arg_string(args, "syntax", syntax) && !syntax.starts_with("scope:") &&
               syntax_is(values(), substring(syntax));
    }
    using command::run;
    void run(const value& args) override {
        std::string syntax;
        if (arg_string(args, "syntax", syntax))
            apply_syntax(control_, syntax);
    }
};

class assign_file_type_command final : public view_command {
public:
    using view_command::view_command;
    const char* name() const override { return "assign_file_type"; }
    bool is_enabled(const value&) const override { return has_file(); }
    bool is_checked(const value& args) const override {
        std::string syntax;
        // The finder may be null, which leaves the entry unchecked and makes run do nothing.
        SyntaxFinder* finder = control_->init_data().syntax_finder;
        const std::string path = file_path();
        const substring extension = path_extension(substring(path));
        return finder && arg_string(args, "syntax", syntax) && !extension.empty() &&
               finder->syntax_for_extension(extension) == syntax;
    }
    using command::run;
    void run(const value& args) override {
        std::string syntax;
        SyntaxFinder* finder = control_->init_data().syntax_finder;
        if (!arg_string(args, "syntax", syntax) || !has_file() || !finder)
            return;
        // file_path() returns by value. The named local keeps the characters alive while key,
        // taken from it, is in use.
        const std::string path = file_path();
        substring key = path_extension(substring(path));
        // A file without an extension is registered under its whole name, so a path ending in
        // "/Makefile" uses the key "Makefile".
        if (key.empty())
            key = path_file_name(substring(path));
        // Recording the assignment does not change the open view, hence the separate apply_syntax
        // call after it.
        finder->assign_extension(key.to_string(), syntax);
        apply_syntax(control_, syntax);
    }
};

// Changes the buffer's line ending kind. The check mark and run share parse(), so a name that
// can't be parsed neither shows as checked nor changes anything.
class set_line_ending_command final : public view_command {
public:
    using view_command::view_command;
    const char* name() const override { return "set_line_ending"; }
    bool is_checked(const value& args) const override {
        int32_t kind = -1;
        return parse(args, kind) && buffer().storage().line_ending_kind == kind;
    }
    using command::run;
    void run(const value& args) override {
        int32_t kind = -1;
        if (!parse(args, kind))
            return;
        buffer().set_line_ending(kind);
        // Follows the change, with the current view passed along; an unknown name returns before
        // either call.
        buffer().forget_save_point(&view());
    }

private:
    static bool parse(const value& args, int32_t& kind) {
        std::string type;
        return arg_string(args, "type", type) && parse_line_ending_name(substring(type), kind);
    }
};

// Returns 0 when the argument is absent or not a string, and callers take 0 as "no encoding", so
// that value must stay free of a real one.
int32_t named_encoding(const value& args) {
    std::string name;
    return arg_string(args, "encoding", name) ? int32_t(encoding_from_name(substring(name))) : 0;
}

class set_encoding_command final : public view_command {
public:
    using view_command::view_command;
    const char* name() const override { return "set_encoding"; }
    bool is_enabled(const value& args) const override { return named_encoding(args) != 0; }
    using command::run;
    void run(const value& args) override {
        const int32_t encoding = named_encoding(args);
        // Repeats the test of is_enabled, so a run that was not preceded by that query still
        // leaves the buffer alone.
        if (encoding == 0)
            return;
        buffer().set_encoding(encoding);
        buffer().forget_save_point(&view());
    }
};

class revert_command final : public view_command {
public:
    using view_command::view_command;
    const char* name() const override { return "revert"; }
    bool is_enabled(const value&) const override { return has_file() && !buffer().reloading; }
    using command::run;
    void run(const value&) override {
        // The conditions are tested again at run time because a reload may have begun since
        // is_enabled was asked; this keeps a second one from starting on top of it.
        if (has_file() && !buffer().reloading)
            buffer().reload(&view());
    }
};

// Reads the file again in a named encoding. A clean buffer is reopened at once; a dirty one only
// after the user confirms, since unsaved changes would be lost.
class reopen_command final : public view_command {
public:
    using view_command::view_command;
    const char* name() const override { return "reopen"; }
    bool is_enabled(const value& args) const override {
        return has_file() && !buffer().reloading && named_encoding(args) != 0;
    }
    using command::run;
    void run(const value& args) override {
        const int32_t encoding = named_encoding(args);
        if (encoding == 0)
            return;
        // A counted reference, not a bare one: the copy inside the lambda keeps the view alive
        // until the dialog's callback is done with it.
        SP<TextBufferView> held(&view());
        // Captures the view and the encoding by value and not this or args, so the callback
        // depends on neither the command nor its arguments still existing.
        auto reopen = [held, encoding] { held->buffer().reopen(uint32_t(encoding), held.get()); };
        if (!buffer().is_dirty()) {
            reopen();
            return;
        }
        // A control outside a window gives a null owner.
        px_window_t* owner = control_->window() ? control_->window()->native_window() : nullptr;
        show_message_box(owner,
                         "Reopening will revert any unsaved changes. Are you sure you want to discard all "
                         "unsaved changes?",
                         "Revert Unsaved Changes?", "Discard", [reopen](bool confirmed) {
                             // Any other answer leaves the buffer and its unsaved changes as they
                             // are.
                             if (confirmed)
                                 reopen();
                         });
    }
};

} // namespace

std::unique_ptr<command> make_set_setting_command(skyline_text_control* c) {
    return std::make_unique<set_setting_command>(c);
}
std::unique_ptr<command> make_toggle_setting_command(skyline_text_control* c) {
    return std::make_unique<toggle_setting_command>(c);
}
std::unique_ptr<command> make_set_file_type_command(skyline_text_control* c) {
    return std::make_unique<set_file_type_command>(c);
}
std::unique_ptr<command> make_assign_file_type_command(skyline_text_control* c) {
    return std::make_unique<assign_file_type_command>(c);
}
std::unique_ptr<command> make_set_line_ending_command(skyline_text_control* c) {
    return std::make_unique<set_line_ending_command>(c);
}
std::unique_ptr<command> make_revert_command(skyline_text_control* c) {
    return std::make_unique<revert_command>(c);
}
std::unique_ptr<command> make_set_encoding_command(skyline_text_control* c) {
    return std::make_unique<set_encoding_command>(c);
}
std::unique_ptr<command> make_reopen_command(skyline_text_control* c) {
    return std::make_unique<reopen_command>(c);
}
