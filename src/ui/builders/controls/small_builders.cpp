// Progress bars and check boxes made or brought up to date.
#include "ui/builders/controls/small_builders.h"

#include "ui/widgets/progress/progress_bar_control.h"

SP<control> progress_bar_builder::make() {
    SP<control> bar(new progress_bar_control);
    // The constructor takes no progress, so the first value also arrives through update.
    update(*bar);
    return bar;
}

void progress_bar_builder::update(control& existing) {
    static_cast<progress_bar_control&>(existing).set_progress(progress);
}

bool progress_bar_builder::accepts(control* existing) {
    return dynamic_cast<progress_bar_control*>(existing) != nullptr;
}

SP<control> checkbox_builder::make() {
    SP<control> box(new checkbox_control(checked));
    update(*box);
    return box;
}

void checkbox_builder::update(control& existing) {
    auto& box = static_cast<checkbox_control&>(existing);
    // Replaced each time, so a reused box does not go on calling the callback of an earlier
    // builder.
    box.on_toggle = on_toggle;
    // The builder's state wins over what the box shows: after a toggle, the next update must carry
    // the new value or the box goes back.
    box.set_checked(checked);
    box.set_disabled(disabled);
}

bool checkbox_builder::accepts(control* existing) {
    return dynamic_cast<checkbox_control*>(existing) != nullptr;
}
