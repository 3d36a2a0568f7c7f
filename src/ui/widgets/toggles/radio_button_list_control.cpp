// Radio button lists.
#include "ui/widgets/toggles/radio_button_list_control.h"

#include "ui/controls/registry/control_class_info.h"
#include "ui/widgets/toggles/checkbox_control.h"

radio_button_list_control::radio_button_list_control(uint64_t count, uint64_t selected)
    : linear_container_control(column), selected_(selected) {
    // A selected index at or past count leaves every box unchecked. No on_select call is made
    // here, as the initial state is given to the boxes directly.
    for (uint64_t i = 0; i < count; ++i) {
        const SP<checkbox_control> box(new checkbox_control(i == selected));
        add_managed_child(box.get());
    }
}

const control_class_info& radio_button_list_control::class_record() {
    static const control_class_info record = make_class_record("radio_button_list_control", property_table(),
                                                               &linear_container_control::class_record());
    return record;
}

const control_class_info& radio_button_list_control::get_class_record() const {
    return class_record();
}

void radio_button_list_control::add_managed_child(checkbox_control* checkbox) {
    // The index is fixed when the box is added, so it stays right only while the children keep
    // their order.
    const uint64_t index = ordered_children().size();
    // The list owns the check box, so the box is asked only while it is still this list's child.
    checkbox->on_toggle = [this, checkbox, index](bool checked) {
        // A box that has moved to another parent toggles like a plain check box.
        if (checkbox->parent() != this)
            return !checked;
        if (on_select) {
            // The copy lets the callback replace on_select while it runs. During the call
            // selected() still gives the previous index, as select comes after it.
            const std::function<void(uint64_t)> run = on_select;
            run(index);
        }
        // set_checked does not run on_toggle, so selecting does not come back into this closure.
        select(index);
        return true;
    };
    insert_child(checkbox, int32_t(index));
}

void radio_button_list_control::select(uint64_t index) {
    const auto& children = ordered_children();
    // The cast relies on each child being a check box, which add_managed_child ensures by its
    // parameter type.
    for (uint64_t i = 0; i < children.size(); ++i)
        static_cast<checkbox_control*>(children[i].get())->set_checked(i == index);
    selected_ = index;
}

void radio_button_list_control::set_label(uint64_t index, const std::string& text) {
    const auto& children = ordered_children();
    if (index >= children.size())
        return;
    static_cast<checkbox_control*>(children[index].get())->set_label(text);
}
