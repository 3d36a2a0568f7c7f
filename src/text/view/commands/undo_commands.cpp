// undo, redo, their soft forms, redo_or_repeat and repeat: captions that name the recorded
// command, and running the newest recorded command again.
#include "core/base/log.h"
#include "core/text/inline_buffer.h"
#include "platform/window/command_string.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_scrolling.h"
#include "text/view/commands/text_command_table.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/notify/notification_manager.h"

#include <string>

namespace {

// prefix and the caption of the recorded command; false when it cannot be found.
bool recorded_caption(skyline_text_control* control, const char* prefix, const undo_caption& recorded,
                      const context_variable_map& context, std::string& out) {
    std::string name;
    value args;
    // out is written only after the command has been found, so a caller that gets false must fall
    // back to its own text. A record with an empty command string ends here, before any parsing.
    if (recorded.command.empty() || !split_command_string(substring(recorded.command), name, args))
        return false;
    command* found = control->find_command(substring(name));
    if (!found)
        return false;
    // The caption may point into this local buffer, so it is appended to out, which copies the
    // characters, before the function returns.
    inline_buffer buffer;
    out = prefix;
    out += found->caption_in_context(args, context, &buffer);
    return true;
}

// The cast gives null when the notification target is absent or of another type, and the message
// is then dropped silently.
void post_status(const std::string& text) {
    if (auto* manager = dynamic_cast<NotificationManager*>(process_notification_target()))
        manager->statusMessage(substring(text));
}

// Shared base of the history commands. It keeps a plain pointer to the control without owning it,
// and asks for the view and buffer afresh on each call instead of caching them.
class history_command : public command {
public:
    explicit history_command(skyline_text_control* control) : control_(control) {}

protected:
    TextBuffer& history() const { return control_->view().buffer(); }
    TextBufferView& view() const { return control_->view(); }
    // The recorded command's caption after prefix, or the command's own default caption.
    const char* caption_or_default(const char* prefix, const undo_caption& recorded, const value& args,
                                   const context_variable_map& context, inline_buffer* buffer) const {
        // text dies when this method returns, so the caption has to go through write_caption into
        // the caller's buffer. A recorded command that no longer resolves gives the command's
        // default caption instead.
        std::string text;
        if (recorded_caption(control_, prefix, recorded, context, text))
            return write_caption(text, buffer);
        return caption(args, buffer);
    }
    // An edit is still in progress while the depth is above zero; undo, redo and their soft forms
    // all refuse to act in that state.
    bool open() const { return history().edit_depth() > 0; }
    // Counts only groups that contain edits, so a history holding nothing but groups without edits
    // reads as false here although it is not empty. The soft commands test emptiness instead.
    bool undo_has_edits() const { return history().undo_history().groups_with_edits() > 0; }
    bool redo_has_edits() const { return history().redo_history().groups_with_edits() > 0; }
    void finish() {
        show_selection(view(), show_flag::animate);
        control_->invalidate();
    }

    skyline_text_control* control_;
};

// Needs at least one undo group with edits and no open edit. The work sits in the overload of run
// that takes a context.
class undo_command final : public history_command {
public:
    using history_command::history_command;
    const char* name() const override { return "undo"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override {
        return caption_or_default("Undo ", history().last_undo_edit_command(), args, context, buffer);
    }
    bool is_enabled(const value&) const override { return undo_has_edits() && !open(); }
    // Does nothing, because the status message needs a context to caption the recorded command;
    // undoing goes through the overload below.
    void run(const value&) override {}
    void run(const value&, const context_variable_map& context) override {
        std::string text;
        // Read before the undo, which changes the history that the recorded command comes from. A
        // recorded caption of Paste gives "Undo: Paste", and an unresolved one gives plain "Undo".
        // The message goes out even when the check below then returns.
        post_status(recorded_caption(control_, "Undo: ", history().last_undo_edit_command(), context, text)
                        ? text
                        : std::string("Undo"));
        // Same condition as is_enabled, tested again because run can be called without asking
        // is_enabled first.
        if (!undo_has_edits() || open())
            return;
        history().undo(&view());
        finish();
    }
};

// Mirror of undo_command on the redo history: the same split between the two run overloads, and
// the same order of message, check, change and scroll.
class redo_command final : public history_command {
public:
    using history_command::history_command;
    const char* name() const override { return "redo"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override {
        return caption_or_default("Redo ", history().last_redo_edit_command(), args, context, buffer);
    }
    bool is_enabled(const value&) const override { return redo_has_edits() && !open(); }
    void run(const value&) override {}
    void run(const value&, const context_variable_map& context) override {
        std::string text;
        // As in undo, the caption is taken while the redo history still has the command about to
        // be redone.
        post_status(recorded_caption(control_, "Redo: ", history().last_redo_edit_command(), context, text)
                        ? text
                        : std::string("Redo"));
        if (!redo_has_edits() || open())
            return;
        history().redo(&view());
        finish();
    }
};

// The using declaration for run is needed because overriding one overload hides the others
// inherited from command.
class soft_undo_command final : public history_command {
public:
    using command::run;
    using history_command::history_command;
    const char* name() const override { return "soft_undo"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override {
        return caption_or_default("Undo ", history().top_undo_command(), args, context, buffer);
    }
    bool is_enabled(const value&) const override {
        // A group without edits is enough here, and so is a non-empty parked history, so this can
        // be enabled while undo is not.
        return (!history().undo_history().empty() || !history().parked_history().empty()) && !open();
    }
    void run(const value& args) override {
        if (!is_enabled(args))
            return;
        history().soft_undo(&view());
        finish();
    }
};

// Unlike soft_undo, only one history counts: a non-empty redo history with no open edit.
class soft_redo_command final : public history_command {
public:
    using command::run;
    using history_command::history_command;
    const char* name() const override { return "soft_redo"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override {
        return caption_or_default("Redo ", history().top_redo_command(), args, context, buffer);
    }
    bool is_enabled(const value&) const override { return !history().redo_history().empty() && !open(); }
    void run(const value& args) override {
        if (!is_enabled(args))
            return;
        history().soft_redo(&view());
        finish();
    }
};

// Redoes while there is something to redo, otherwise repeats the newest recorded edit command, but
// never repeats directly after an undo.
class redo_or_repeat_command final : public history_command {
public:
    using command::run;
    using history_command::history_command;
    const char* name() const override { return "redo_or_repeat"; }
    const char* caption_in_context(const value&, const context_variable_map& context,
                                   inline_buffer* buffer) const override {
        std::string text;
        // after_undo counts as redoing even when no redo is possible, since a repeat is refused in
        // that state and a "Repeat" caption would promise something run does not do.
        const bool redoing = can_redo() || history().after_undo();
        const bool found =
            redoing
                ? recorded_caption(control_, "Redo ", history().last_redo_edit_command(), context, text)
                : recorded_caption(control_, "Repeat ", history().last_undo_edit_command(), context, text);
        return write_caption(found ? text : std::string("Redo"), buffer);
    }
    bool is_enabled(const value&) const override {
        return can_redo() || (undo_has_edits() && !open() && !history().after_undo());
    }
    void run(const value&) override {
        // Redo takes precedence. With nothing to redo after an undo, neither branch runs and the
        // call has no effect.
        if (can_redo()) {
            history().redo(&view());
            finish();
        } else if (!history().after_undo()) {
            control_->repeat_last_command();
        }
    }

private:
    bool can_redo() const { return redo_has_edits() && !open(); }
};

class repeat_command final : public history_command {
public:
    using command::run;
    using history_command::history_command;
    const char* name() const override { return "repeat"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override {
        return caption_or_default("Repeat ", history().last_undo_edit_command(), args, context, buffer);
    }
    bool is_enabled(const value&) const override {
        // Looks only at whether a command string was recorded; whether it still parses and names a
        // known command is found out in repeat_last_command.
        return !history().last_undo_edit_command().command.empty();
    }
    void run(const value&) override { control_->repeat_last_command(); }
};

} // namespace

void skyline_text_control::repeat_last_command() {
    TextBuffer& buffer = view().buffer();
    buffer.stop_merging();
    // Taken as a copy, because the commands run below can add to the history and so change what
    // the buffer reports as its last command.
    const undo_caption recorded = buffer.last_undo_edit_command();
    std::string name;
    value args;
    if (!split_command_string(substring(recorded.command), name, args)) {
        log_stream() << "Unable to parse command " << recorded.command;
        return;
    }
    command* found = find_command(substring(name));
    if (!found) {
        log_stream() << "Unknown command " << name;
        return;
    }
    const context_variable_map no_context;
    // Enablement is asked again on every pass, since each run can change the state it depends on.
    // With a count of 3 and a command enabled only for the first two passes, it runs twice and the
    // third pass is skipped.
    for (int32_t i = 0; i < recorded.repeat_count; ++i)
        if (found->is_enabled_in_context(args, no_context))
            found->run(args, no_context);
}

// In this and the factories below the caller owns the returned command, which keeps c as a plain
// pointer, so the control must outlive it.
std::unique_ptr<command> make_undo_command(skyline_text_control* c) {
    return std::make_unique<undo_command>(c);
}
std::unique_ptr<command> make_redo_command(skyline_text_control* c) {
    return std::make_unique<redo_command>(c);
}
std::unique_ptr<command> make_soft_undo_command(skyline_text_control* c) {
    return std::make_unique<soft_undo_command>(c);
}
std::unique_ptr<command> make_soft_redo_command(skyline_text_control* c) {
    return std::make_unique<soft_redo_command>(c);
}
std::unique_ptr<command> make_redo_or_repeat_command(skyline_text_control* c) {
    return std::make_unique<redo_or_repeat_command>(c);
}
std::unique_ptr<command> make_repeat_command(skyline_text_control* c) {
    return std::make_unique<repeat_command>(c);
}
