// Turning a command's pointer event into a text position of the control's view.
#include "text/view/commands/pointer_position.h"

#include "platform/window/command_string.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/skyline_text_control.h"

// Converts a pointer event into a text offset, and from that into a line. Both functions return
// false without setting their output when the event is missing or is not an object.
bool event_text_position(skyline_text_control& control, const value& args, int64_t& position) {
    if (!args.is_object())
        return false;
    const auto event = args.members().find("event");
    if (event == args.members().end() || !event->second.is_object())
        return false;
    double x = 0;
    double y = 0;
    get_event_position_args(event->second, x, y);
    const rect bounds = control.bounds_in_window();
    const vec2 origin = control.text_origin();
    // Window coordinates become view coordinates by removing the control's corner and the text
    // origin: x 250 with a corner at 200 and an origin of 10 gives 40.
    position = control.view().window_to_text({x - bounds.x0 - origin.x, y - bounds.y0 - origin.y});
    return true;
}

bool event_line(skyline_text_control& control, const value& args, text_region& line) {
    int64_t position = 0;
    if (!event_text_position(control, args, position))
        return false;
    // Takes the full line around the offset, so callers can use line.a as the line's start.
    line = control.view().buffer().full_line(position);
    return true;
}
