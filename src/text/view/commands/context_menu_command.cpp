// The "context_menu" command: the control's menu at the pointer of its event, or under the caret
// when it was asked for from the keyboard.
#include "platform/window/command_string.h"
#include "text/view/commands/text_command_table.h"
#include "text/view/control/skyline_text_control.h"

namespace {

class context_menu_command final : public command {
public:
    explicit context_menu_command(skyline_text_control* control) : control_(control) {}
    const char* name() const override { return "context_menu"; }
    using command::run;
    void run(const value& args) override {
        vec2 point{-1, -1};
        if (args.is_object()) {
            const auto event = args.members().find("event");
            if (event != args.members().end() && event->second.is_object())
                get_event_position_args(event->second, point.x, point.y);
        }
        control_->show_context_menu(point);
    }

private:
    skyline_text_control* control_;
};

} // namespace

std::unique_ptr<command> make_context_menu_command(skyline_text_control* control) {
    return std::make_unique<context_menu_command>(control);
}
