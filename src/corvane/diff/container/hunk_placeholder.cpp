// The hunk box stand-in's measure and its hand-over of the focus.
#include "corvane/diff/container/hunk_placeholder.h"

#include "corvane/diff/container/diff_container.h"

measure_result hunk_placeholder::measure(vec2) {
    measure_result result;
    result.minimum = result.preferred = {0, height_};
    return result;
}

void hunk_placeholder::on_focus_gained() {
    if (auto* container = dynamic_cast<diff_container_control*>(parent()))
        container->focus_built_hunk(*this);
}
