// Rows and columns made or brought up to date by the keyed reconcile.
#include "ui/builders/containers/linear_container_builder.h"

#include <algorithm>
#include <vector>

#include "ui/builders/protocol/child_list.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/tree/focus.h"
#include "ui/widgets/toggles/radio_button_list_control.h"

// Collects child builders with two bit masks, one for sharing the spare length and one for
// centring, and turns them into a live container. The add variants all go through add_with, which
// sets the bits before appending, so a child's index is the list size at that moment. Creation
// runs the same update as a later refresh on an empty container: settings first, then old children
// are reconciled with the builders, unmatched ones removed and the rest put in order.
void linear_container_builder::add_with(std::unique_ptr<control_builder> child, bool expanding,
                                        bool centred) {
    // The masks hold 32 children, each read by the layout with the rule that wrote it: a centred
    // child from the 32nd on shares the last bit, an expanding one wraps round to bit 0.
    const size_t index = children.size();
    // With 33 children already added, an expanding child sets bit 33 % 32 = 1, while a centred one
    // sets bit min(33, 31) = 31.
    if (expanding)
        expand_mask |= int32_t(1u << (index % 32));
    if (centred)
        centre_mask |= int32_t(1u << std::min<size_t>(index, 31));
    children.push_back(std::move(child));
}

void linear_container_builder::add(std::unique_ptr<control_builder> child) {
    add_with(std::move(child), false, false);
}

void linear_container_builder::add_centred(std::unique_ptr<control_builder> child) {
    add_with(std::move(child), false, true);
}

void linear_container_builder::add_expanding(std::unique_ptr<control_builder> child) {
    add_with(std::move(child), true, false);
}

void linear_container_builder::add_expanding_centred(std::unique_ptr<control_builder> child) {
    add_with(std::move(child), true, true);
}

SP<control> linear_container_builder::make() {
    SP<linear_container_control> container(new linear_container_control(orientation));
    update(*container);
    const auto& ordered = container->ordered_children();
    if (focus_index >= 0 && size_t(focus_index) < ordered.size())
        focus(*ordered[size_t(focus_index)], container.get());
    return container;
}

void linear_container_builder::update(control& existing) {
    auto& container = static_cast<linear_container_control&>(existing);
    update_basic(container);
    container.set_fill_children(uint32_t(expand_mask));
    container.set_centred_children(uint32_t(centre_mask));
    container.set_fill_cross(fill_cross != 0);
    // Copied, because the removals, moves and insertions below change the container's own list.
    const std::vector<SP<control>> old = container.ordered_children();
    const std::vector<SP<control>> made = reconcile_children(old, builder_pointers(children));
    remove_children_not_in(container, old, made);
    // Counts only the children that exist: for made = {A, null, B}, A goes to 0 and B to 1, while
    // i still matches focus_index against the builder's place.
    int32_t position = 0;
    for (size_t i = 0; i < made.size(); ++i) {
        control* child = made[i].get();
        if (!child)
            continue;
        // A reused child is only moved. Focus is given to newly inserted children alone, so a
        // refresh does not pull it back to focus_index.
        if (child->parent() == &container) {
            container.move_child(child, position++);
            continue;
        }
        container.insert_child(child, position++);
        if (int32_t(i) == focus_index)
            focus(*child, &container);
    }
}

bool linear_container_builder::accepts(control* existing) {
    auto* container = dynamic_cast<linear_container_control*>(existing);
    return container && container->orientation() == orientation &&
           !dynamic_cast<radio_button_list_control*>(existing);
}
