// Painting any document through the HTML control into a recording context.
#include "ui/widgets/html/html_paint_exercise.h"

#include "render/support/recording_render_context.h"
#include "ui/widgets/html/html_control.h"

#include <string>

// Measures and paints the input in two modes at widths 0, 23 and 320, returning the first recorded
// call whose arguments contain "nan", or an empty string.
std::string paint_html(substring input) {
    for (const std::int32_t mode : {0, 1}) {
        const SP<html_control> control(new html_control);
        control->set_html(input.to_string(), mode);
        for (const double width : {0.0, 23.0, 320.0}) {
            // The measured height becomes the bounds, so the content sets the painted area.
            const vec2 size = control->measure({width, 1e6}).preferred;
            control->set_bounds({0, 0, width, size.y});
            // Each width gets its own context, so a reported call belongs to that pass.
            test_support::recording_render_context context;
            control->draw(context, {0, 0, width, size.y});
            for (const test_support::recorded_call& call : context.calls())
                if (call.arguments.find("nan") != std::string::npos)
                    return "painted " + call.operation + " " + call.arguments;
        }
    }
    return "";
}
