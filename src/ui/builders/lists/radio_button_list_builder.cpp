// Radio button lists made or brought up to date.
#include "ui/builders/lists/radio_button_list_builder.h"

#include "ui/widgets/toggles/radio_button_list_control.h"

// Makes a radio list and then runs update on it, so new and reused lists get their labels,
// callback and selection the same way. accepts compares the number of boxes with count, which lets
// update relabel by index without adding or removing boxes.
SP<control> radio_button_list_builder::make() {
    SP<control> list(new radio_button_list_control(count, selected));
    update(*list);
    return list;
}

void radio_button_list_builder::update(control& existing) {
    update_basic(existing);
    auto& list = static_cast<radio_button_list_control&>(existing);
    list.on_select = on_change;
    const uint64_t boxes = list.ordered_children().size();
    if (label_function) {
        for (uint64_t i = 0; i < boxes; ++i)
            list.set_label(i, label_function(i));
    }
    list.select(selected);
}

bool radio_button_list_builder::accepts(control* existing) {
    auto* list = dynamic_cast<radio_button_list_control*>(existing);
    return list != nullptr && list->ordered_children().size() == count;
}
