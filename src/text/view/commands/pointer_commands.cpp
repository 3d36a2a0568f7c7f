// The pointer command that starts a selection: "drag_select" with the press's "event" and its mode.
#include "platform/window/command_string.h"
#include "text/view/commands/text_command.h"
#include "text/view/commands/text_command_table.h"
#include "text/view/control/skyline_text_control.h"

#include <string>

namespace {

// Starts a mouse selection from the press recorded in "event". The arguments are checked first,
// then the event's window point and button go to one of the control's drag functions, chosen by
// "by". Bad arguments end the command without touching the selection.
class drag_select_command final : public command {
public:
    explicit drag_select_command(skyline_text_control* control) : control_(control) {}
    const char* name() const override { return "drag_select"; }
    using command::run;
    void run(const value& args) override {
        const bool additive = arg_bool(args, "additive", false);
        const bool subtractive = arg_bool(args, "subtractive", false);
        // Adding to and subtracting from the selection exclude each other, so a request for both
        // is dropped.
        if (additive && subtractive)
            return;
        if (!args.is_object())
            return;
        const auto event = args.members().find("event");
        if (event == args.members().end() || !event->second.is_object())
            return;
        vec2 point;
        get_event_position_args(event->second, point.x, point.y);
        // A press without a button number is taken as button 0.
        const int32_t button = int32_t(arg_number(event->second, "button", 0));
        std::string by;
        arg_string(args, "by", by);
        // A missing mode means a normal drag. "lines" shares that call and differs only in its
        // last flag; "extend" is read for these modes alone, and an unknown mode does nothing.
        if (by.empty() || by == "normal" || by == "lines")
            control_->drag_select_normal(point, button, additive, subtractive,
                                         arg_bool(args, "extend", false), by == "lines");
        else if (by == "words")
            control_->drag_select_words(point, button, additive, subtractive);
        else if (by == "columns")
            control_->drag_select_columns(point, button, additive, subtractive);
    }

private:
    // Not owned; the control must outlive the command.
    skyline_text_control* control_;
};

} // namespace

std::unique_ptr<command> make_drag_select_command(skyline_text_control* control) {
    return std::make_unique<drag_select_command>(control);
}
