// Recording, replaying, saving and running macros.
#include "core/base/log.h"
#include "core/fs/file.h"
#include "core/fs/path.h"
#include "core/json/json_reader.h"
#include "core/text/inline_buffer.h"
#include "platform/px_dialog.h"
#include "platform/window/command_string.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/clipboard/status_text.h"
#include "text/view/commands/macros.h"
#include "text/view/commands/text_command.h"
#include "text/view/commands/text_command_table.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/settings_loader/notification_target.h"
#include "ui/resources/url/url_registry.h"

namespace {

// 16 shifted left by 20 bits is 16,777,216 bytes, or 16 MiB. It is the size limit handed over when
// a macro file is read.
constexpr uint64_t macro_file_limit = 16u << 20;

// The copy into the caller's buffer is what keeps the caption usable: run_macro_file_command
// passes a temporary string that is gone once the call is over. The returned pointer lasts only as
// long as the buffer stays unchanged.
const char* fixed_caption(const std::string& text, inline_buffer* buffer) {
    buffer->resize(0);
    buffer->append(substring(text));
    buffer->push_back('\0');
    return buffer->data();
}

// Gives null both for a value that isn't an object and for a missing key, so callers need a single
// test. The pointer leads into the object itself and mustn't be used after that object is changed
// or destroyed.
const value* member(const value& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    const auto found = object.members().find(key);
    return found == object.members().end() ? nullptr : &found->second;
}

void start_recording(TextBuffer& buffer) {
    post_status("Starting to record macro...");
    buffer.start_macro_recording();
}

// Turns the command strings the buffer collected into the shared macro list. Without a recording
// under way it does nothing and posts no status.
void stop_recording(TextBuffer& buffer) {
    if (!buffer.is_recording_macro())
        return;
    const std::vector<std::string> strings = buffer.macro_commands();
    // Returning before the list is cleared means that an empty recording leaves the previous macro
    // in place.
    if (strings.empty()) {
        post_status("Stopped recording macro");
        return;
    }
    std::vector<value>& macro = recorded_macro();
    macro.clear();
    for (const std::string& text : strings) {
        std::string name;
        value args;
        // One string that can't be split doesn't spoil the macro: it is logged and left out, and
        // the others keep their order.
        if (!split_command_string(substring(text), name, args)) {
            log_stream() << "Unable to parse command";
            continue;
        }
        // Each entry is an object such as {"command": "insert", "args": {"characters": "a"}}.
        // Playback looks up these same two keys, and saved files hold the entries in this form
        // too.
        value entry = value::make_object();
        entry.members()["command"] = value(name);
        entry.members()["args"] = std::move(args);
        macro.push_back(std::move(entry));
    }
    post_status(counted_text("Recorded macro with ", int64_t(strings.size()), "command"));
}

// The caption and the action both depend on the buffer's recording flag, so the caption names what
// the next run will do.
class toggle_record_macro_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "toggle_record_macro"; }
    const char* caption(const value&, inline_buffer* buffer) const override {
        return fixed_caption(
            control_->view().buffer().is_recording_macro() ? "Stop Recording Macro" : "Record Macro", buffer);
    }
    void run(const SP<TextBufferView>& view, const value&) override {
        TextBuffer& buffer = view->buffer();
        if (buffer.is_recording_macro())
            stop_recording(buffer);
        else
            start_recording(buffer);
    }
};

class run_macro_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "run_macro"; }
    // Disabled while the buffer records, since playing would mix the replayed commands with the
    // recording, and also while there is no macro to play.
    bool is_enabled(const value&) const override {
        return !recorded_macro().empty() && !control_->view().buffer().is_recording_macro();
    }
    void run(const SP<TextBufferView>& view, const value&) override {
        // The recording test is repeated here so that a direct call to run, without asking
        // is_enabled, still plays nothing during a recording.
        if (view->buffer().is_recording_macro())
            return;
        // A copy: a command of the macro may not change the list it is played from.
        const std::vector<value> macro = recorded_macro();
        post_status(counted_text("Running macro with ", int64_t(macro.size()), "command"));
        run_macro_commands(*control_, macro);
    }
};

// Writes the recorded entries as one JSON array, the form run_macro_file_command expects. Success
// goes to the status text, failure to the notification target as an error, if there is one.
void write_macro(const std::string& path) {
    value list = value::make_array();
    for (const value& entry : recorded_macro())
        list.elements().push_back(entry);
    inline_buffer text;
    list.write_json_document(text);
    // A failed write must not cost the user the macro file they already had.
    if (write_file(path.c_str(), text.data(), text.size(), write_file_atomic))
        post_status("Saved " + path);
    else if (notification_target* target = process_notification_target())
        target->errorMessage(substring("Unable to save " + path));
}

class save_macro_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "save_macro"; }
    void run(const SP<TextBufferView>&, const value&) override {
        ::window* w = control_->window();
        // The dialog needs a native window as its owner, so a control that isn't in a window can't
        // save. An empty macro opens no dialog.
        if (!w || recorded_macro().empty())
            return;
        inline_buffer folder;
        // The dialog works with real paths, so the resource URL of the user's package folder is
        // translated first.
        url_real_path(substring("res://Packages/User"), folder);
        const std::string initial = folder.view().to_string();
        const std::vector<px_file_filter> filters{{substring("Macro"), {substring("velvane-macro")}}};
        // The callback captures nothing and doesn't touch the command. It saves the macro list as
        // it stands when the answer arrives, and an answer without a path writes nothing.
        show_save_dialog(w->native_window(), filters, substring(initial), substring(),
                         substring("velvane-macro"), [](px_path_answer answer) {
                             if (answer)
                                 write_macro(*answer);
                         });
    }
};

class run_macro_file_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "run_macro_file"; }
    const char* caption(const value& args, inline_buffer* buffer) const override {
        std::string file;
        // Without a usable file name the general caption of text_command is shown. Otherwise it is
        // the bare file name: "Packages/User/wrap.velvane-macro" gives "wrap".
        if (!arg_string(args, "file", file) || file.empty())
            return text_command::caption(args, buffer);
        return fixed_caption(path_stem(substring(file)).to_string(), buffer);
    }
    void run(const SP<TextBufferView>&, const value& args) override {
        std::string path;
        arg_string(args, "file", path);
        if (path.starts_with("Packages/"))
            path = "res://" + path;
        inline_buffer bytes;
        if (!url_read_file(substring(path), bytes, macro_file_limit)) {
            post_status("Unable to open " + path);
            return;
        }
        // A file that can't be read is reported in the status text, but one that isn't valid JSON
        // only reaches the log, with the line and column of the error.
        json_parse_result parsed = parse_json(bytes.view());
        if (!parsed) {
            log_stream() << "Unable to parse macro: " << parsed.error->message << " at " << parsed.error->line
                         << ":" << parsed.error->column;
            return;
        }
        // A valid document that isn't an array is ignored without a message. The elements need no
        // copy, because parsed is local to this call and lives until the macro has finished.
        if (parsed.document.is_array())
            run_macro_commands(*control_, parsed.document.elements());
    }
};

class run_inline_macro_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "run_inline_macro"; }
    void run(const SP<TextBufferView>&, const value& args) override {
        const value* commands = member(args, "commands");
        if (commands && commands->is_array()) {
            // The list belongs to the caller's arguments. Playing from a copy keeps the entries
            // valid whatever the commands do to the place those arguments came from.
            const std::vector<value> list = commands->elements();
            run_macro_commands(*control_, list);
        }
    }
};

} // namespace

// There is one list for the whole process, created on first use, so a macro recorded in one
// control can be played or saved from another. The reference is mutable, and stop_recording
// refills the list through it.
std::vector<value>& recorded_macro() {
    static std::vector<value> macro;
    return macro;
}

// Plays the entries in order on the given control. An entry that can't be used is logged and
// skipped, and the rest still run. The caller must keep the list alive and unchanged until this
// returns, and commands such as run_inline_macro can enter the function again from within.
void run_macro_commands(skyline_text_control& control, const std::vector<value>& commands) {
    // Holds a reference to the view for the whole playback, so it isn't destroyed if one of the
    // commands makes the control let go of it.
    const SP<TextBufferView> keep(&control.view());
    const context_variable_map context;
    for (const value& entry : commands) {
        const value* name = member(entry, "command");
        if (!name || !name->is_string()) {
            log_stream() << "Missing command name";
            continue;
        }
        const value* found_args = member(entry, "args");
        // An entry without "args" is run with a default value. The command gets a local copy and
        // not a reference into the list.
        const value args = found_args ? *found_args : value();
        command* found = control.find_command(substring(name->string_value()));
        if (!found) {
            log_stream() << "Unknown macro command " << name->string_value();
            continue;
        }
        // The test is made just before each command and so sees the effects of the earlier ones:
        // unfold_all can run if a fold came before it in the macro. A disabled command is passed
        // over without a log entry. The context handed over is empty.
        if (found->is_enabled_in_context(args, context))
            found->run(args, context);
    }
}

// Start and stop share their helper functions with the toggle command, so status texts and the
// handling of the list are the same whichever is used.
std::unique_ptr<command> make_start_record_macro_command(skyline_text_control* control) {
    return std::make_unique<bound_text_command>(
        control, "start_record_macro",
        [](const SP<TextBufferView>& view) { start_recording(view->buffer()); });
}
std::unique_ptr<command> make_stop_record_macro_command(skyline_text_control* control) {
    return std::make_unique<bound_text_command>(
        control, "stop_record_macro", [](const SP<TextBufferView>& view) { stop_recording(view->buffer()); });
}
std::unique_ptr<command> make_toggle_record_macro_command(skyline_text_control* control) {
    return std::make_unique<toggle_record_macro_command>(control);
}
std::unique_ptr<command> make_run_macro_command(skyline_text_control* control) {
    return std::make_unique<run_macro_command>(control);
}
std::unique_ptr<command> make_save_macro_command(skyline_text_control* control) {
    return std::make_unique<save_macro_command>(control);
}
std::unique_ptr<command> make_run_macro_file_command(skyline_text_control* control) {
    return std::make_unique<run_macro_file_command>(control);
}
std::unique_ptr<command> make_run_inline_macro_command(skyline_text_control* control) {
    return std::make_unique<run_inline_macro_command>(control);
}
