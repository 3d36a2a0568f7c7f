// The commands that drive the completion list and the control's popup: open, step, commit, insert
// a completion, replace the last one, follow a details link and hide.
#include "core/concurrency/work_queue.h"
#include "core/text/unicode.h"
#include "platform/px_window.h"
#include "platform/window/command_string.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/undo/undo_stack.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/commands/text_command.h"
#include "text/view/commands/text_command_table.h"
#include "text/view/completions/auto_complete_handler.h"
#include "text/view/completions/completion_items.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/controls/tree/window.h"

#include <optional>

namespace {

// A plain command acting on the control, enabled by a test of it.
class control_command final : public command {
public:
    using action = void (*)(skyline_text_control&, const value&);
    using test = bool (*)(skyline_text_control&, const value&);
    // The name is kept as a bare pointer, so it must outlive the command; the factories below pass
    // string literals. The actions are plain function pointers, which means a lambda given here
    // cannot capture anything.
    control_command(skyline_text_control* control, const char* name, action run, test enabled = nullptr)
        : control_(control), name_(name), run_(run), enabled_(enabled) {}
    const char* name() const override { return name_; }
    using command::run;
    void run(const value& args) override { run_(*control_, args); }
    // A command made without a test counts as enabled, so its action has to cope with a control
    // that has nothing to act on.
    bool is_enabled(const value& args) const override { return !enabled_ || enabled_(*control_, args); }

private:
    // Not owned, and used without a null check.
    skyline_text_control* control_;
    const char* name_;
    action run_;
    test enabled_;
};

// Decodes its arguments and leaves the edit to apply_completion. Arguments that are missing or of
// the wrong shape fall back to defaults instead of stopping the insertion.
class insert_completion_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "insert_completion"; }
    void run(const SP<TextBufferView>& view, const value& args) override {
        std::string trigger, completion, format;
        arg_string(args, "trigger", trigger);
        arg_string(args, "completion", completion);
        arg_string(args, "format", format);
        // A format that is absent or unknown is treated as plain text.
        const uint8_t kind = format == "snippet"   ? completion_format::snippet
                             : format == "command" ? completion_format::command
                                                   : completion_format::text;
        // Stays empty unless the argument is an array of exactly three integers: [12, 0, 340]
        // becomes edit_position{12, 0, 340}, while [12, 0] is ignored as a whole.
        std::optional<edit_position> change_id;
        if (args.is_object()) {
            auto found = args.members().find("query_change_id");
            if (found != args.members().end() && found->second.is_array()) {
                const value::array& ids = found->second.elements();
                if (ids.size() == 3 && ids[0].is_integer() && ids[1].is_integer() && ids[2].is_integer())
                    change_id = edit_position{ids[0].integer_value(), int32_t(ids[1].integer_value()),
                                              ids[2].integer_value()};
            }
        }
        // The strings arrive as UTF-8 and are handed on as UTF-32.
        apply_completion(view, control_->init_data().meta_info_manager, control_,
                         utf8_to_utf32(substring(trigger)), kind, utf8_to_utf32(substring(completion)),
                         arg_bool(args, "must_insert", false), arg_bool(args, "keep_prefix", false),
                         change_id);
    }
};

// Runs a command of the control by name if it exists and is enabled for these arguments. The false
// result does not tell a missing command from a disabled one.
bool run_named(skyline_text_control& control, const char* name, const value& args) {
    command* found = control.find_command(name);
    if (!found || !found->is_enabled_in_context(args, {}))
        return false;
    found->run(args, {});
    return true;
}

// The newest undo group's command split into name and arguments, when it names the best-completion
// command with object arguments.
bool last_best_completion(skyline_text_control& control, std::string& name, value& args) {
    // The group is missing when there is nothing to undo, and its command can be missing too; both
    // are tested before the text is split.
    const undo_group* top = control.view().buffer().undo_history().top();
    if (!top || !top->command || !split_command_string(substring(*top->command), name, args))
        return false;
    // The name and arguments may already be filled in when this is false, so callers must go by
    // the result.
    return name == "insert_best_completion" && args.is_object();
}

// Steps to another completion by taking back the last one and running its command again with a
// changed index. It does nothing unless that command is the newest undo group.
void replace_with_best(skyline_text_control& control, int step) {
    std::string name;
    value args;
    if (!last_best_completion(control, name, args))
        return;
    // A command without an index counts as the first completion, so a step of 1 leads to index 1.
    int64_t index = 0;
    auto found = args.members().find("index");
    if (found != args.members().end() && found->second.is_integer())
        index = found->second.integer_value();
    // The name and arguments were copied out before this, as the undo changes which group is on
    // top.
    run_named(control, "soft_undo", value());
    // Going back from index 0 gives max(0, -1) = 0, so the first completion is inserted again.
    // There is no upper limit here. The other arguments are passed on as they were.
    args.members()["index"] = value(std::max<int64_t>(0, index + step));
    control.run_command(substring(name), args, {});
}

// Runs the same test as the action and throws the split parts away, so the two cannot disagree on
// what is replaceable.
bool best_enabled(skyline_text_control& control, const value&) {
    std::string name;
    value args;
    return last_best_completion(control, name, args);
}

void open_list(skyline_text_control& control, const value& args) {
    // Each option adds a different power of two and is added at most once, so the sums act as bit
    // flags: mini with commit_single gives 64 + 8 + 512 = 584.
    int flags = 64;
    if (arg_bool(args, "api_completions_only", false))
        flags += 4;
    if (arg_bool(args, "snippets_only", false))
        flags += 128;
    if (arg_bool(args, "mini", false))
        flags += 8;
    if (arg_bool(args, "commit_single", false))
        flags += 512;
    std::string default_text;
    arg_string(args, "default", default_text);
    control.show_auto_complete_window(0, flags, std::move(default_text));
}

// Keeps the list from opening over a buffer that could not take the completion.
bool buffer_editable(skyline_text_control& control, const value&) {
    const TextBuffer& buffer = control.view().buffer();
    return !buffer.read_only && !buffer.reloading;
}

// Hides the list through the main queue instead of from inside the running command.
void post_hide(skyline_text_control& control, const value&) {
    work_queue* queue = control.view().services().main_queue;
    // Without a queue there is nothing to defer to, so the list is hidden at once.
    if (!queue) {
        control.hide_auto_complete();
        return;
    }
    // Weak: a control that goes first hides its list as it goes.
    weak_ref<skyline_text_control> weak(&control);
    // The task holds the control only while it runs, so a waiting task does not keep it alive.
    queue->post([weak] {
        if (SP<skyline_text_control> held = weak.lock())
            held->hide_auto_complete();
    });
}

} // namespace

// Takes an edit test, unlike the stepping, committing and hiding commands, which have none.
std::unique_ptr<command> make_auto_complete_command(skyline_text_control* c) {
    return std::make_unique<control_command>(c, "auto_complete", open_list, buffer_editable);
}

std::unique_ptr<command> make_auto_complete_prev_command(skyline_text_control* c) {
    return std::make_unique<control_command>(c, "auto_complete_prev",
                                             [](skyline_text_control& t, const value&) {
                                                 // The command has no test of its own, so a list that
                                                 // is not open is dealt with here.
                                                 if (t.auto_complete_shown())
                                                     t.auto_complete_select_previous();
                                             });
}

std::unique_ptr<command> make_commit_completion_command(skyline_text_control* c) {
    return std::make_unique<control_command>(
        c, "commit_completion", [](skyline_text_control& t, const value&) { t.commit_completion(); });
}

std::unique_ptr<command> make_insert_completion_command(skyline_text_control* c) {
    return std::make_unique<insert_completion_command>(c);
}

std::unique_ptr<command> make_hide_auto_complete_command(skyline_text_control* c) {
    // Takes the queued way, whereas hide_popup further down acts directly.
    return std::make_unique<control_command>(c, "hide_auto_complete", post_hide);
}

std::unique_ptr<command> make_replace_completion_with_tab_command(skyline_text_control* c) {
    return std::make_unique<control_command>(c, "replace_completion_with_tab",
                                             [](skyline_text_control& t, const value&) {
                                                 // The completion has to go before the tab comes in;
                                                 // the other way round, the undo would take back the
                                                 // tab. The result is not looked at, so the tab is
                                                 // inserted even when the undo could not run.
                                                 run_named(t, "undo", value());
                                                 value::object object;
                                                 object["characters"] = value("\t");
                                                 // Goes through the control's insert command with the
                                                 // tab as its "characters" argument, so it is subject
                                                 // to that command's own enabling test.
                                                 run_named(t, "insert", value(std::move(object)));
                                             });
}

std::unique_ptr<command> make_replace_completion_with_auto_complete_command(skyline_text_control* c) {
    return std::make_unique<control_command>(c, "replace_completion_with_auto_complete",
                                             [](skyline_text_control& t, const value&) {
                                                 // Undone first, so that the list opens on the text
                                                 // as it was before the completion.
                                                 run_named(t, "undo", value());
                                                 // Opens with no flags and no default text, unlike
                                                 // open_list, which starts from 64.
                                                 t.show_auto_complete_window(0, 0, {});
                                             });
}

std::unique_ptr<command> make_replace_completion_with_next_completion_command(skyline_text_control* c) {
    // Moves one index up, and is enabled only while the best completion is the newest undo group.
    return std::make_unique<control_command>(
        c, "replace_completion_with_next_completion",
        [](skyline_text_control& t, const value&) { replace_with_best(t, 1); }, best_enabled);
}

std::unique_ptr<command> make_replace_completion_with_prev_completion_command(skyline_text_control* c) {
    // The same with a step of -1, which replace_with_best stops at index 0.
    return std::make_unique<control_command>(
        c, "replace_completion_with_prev_completion",
        [](skyline_text_control& t, const value&) { replace_with_best(t, -1); }, best_enabled);
}

std::unique_ptr<command> make_auto_complete_open_link_command(skyline_text_control* c) {
    return std::make_unique<control_command>(
        c, "auto_complete_open_link", [](skyline_text_control& t, const value&) {
            // Links belong to an open list, and the pointer's position needs a window to be
            // measured in.
            if (!t.auto_complete_shown() || !t.window())
                return;
            // The link under the pointer, in window units.
            px_window_t* native = t.window()->native_window();
            // A window may have no native one behind it, and the command then does nothing.
            if (native)
                t.completion_handler().open_link_at(px_mouse_position(native));
        });
}

std::unique_ptr<command> make_hide_popup_command(skyline_text_control* c) {
    // Hides the popup at once, with no queue and no test.
    return std::make_unique<control_command>(c, "hide_popup",
                                             [](skyline_text_control& t, const value&) { t.hide_popup(); });
}
