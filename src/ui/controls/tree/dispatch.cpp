// The dispatchers over the controls under a point, the focus chain and the hover path.
#include "ui/controls/tree/dispatch.h"

#include "ui/controls/tree/control_message.h"

namespace {

// The root has no parent of its own, so it is recognised by address; for any other control a null
// parent means that it was taken out.
bool still_in_tree(const control& c, const control& root) {
    return &c == &root || c.parent() != nullptr;
}

control* preview_deepest_first(message_kind kind, control_message& message, const control_list& chain) {
    // The test reads i before lowering it, so an empty chain ends at once and the unsigned index
    // never wraps. Three entries are visited as 2, 1, 0.
    for (size_t i = chain.size(); i-- > 0;) {
        if (chain[i]->preview_message(kind, message))
            return chain[i].get();
    }
    return nullptr;
}

control* dispatch_deepest_first(message_kind kind, control_message& message, const control_list& chain) {
    for (size_t i = chain.size(); i-- > 0;) {
        if (chain[i]->dispatch_message(kind, message))
            return chain[i].get();
    }
    return nullptr;
}

control_list focus_chain(control& root) {
    control_list chain;
    root.append_self_and_focus_chain(chain);
    return chain;
}

} // namespace

// The controls are gathered once, and the list's references keep each one alive even if a handler
// removes it from its parent. The first handler to answer true ends both passes, so a message
// taken in preview is not dispatched.
control* dispatch_pointer_message(message_kind kind, control_message& message, control& root, vec2 point) {
    root.update_layout();
    control_list under;
    root.controls_at_point(point, under);
    for (const SP<control>& c : under) {
        // Checked right before each call and not once up front, because the previous handler may
        // just have changed the tree.
        if (still_in_tree(*c, root) && c->preview_message(kind, message))
            return c.get();
    }
    for (size_t i = under.size(); i-- > 0;) {
        control& c = *under[i];
        if (still_in_tree(c, root) && c.dispatch_message(kind, message))
            return &c;
    }
    return nullptr;
}

control* preview_focus_chain(message_kind kind, control_message& message, control& root) {
    return preview_deepest_first(kind, message, focus_chain(root));
}

control* dispatch_focus_chain(message_kind kind, control_message& message, control& root) {
    return dispatch_deepest_first(kind, message, focus_chain(root));
}

// Both passes walk the same chain, collected before the first handler runs, so a preview that
// moves the focus does not change who is offered the dispatch.
control* dispatch_focus_message(message_kind kind, control_message& message, control& root) {
    const control_list chain = focus_chain(root);
    if (control* c = preview_deepest_first(kind, message, chain))
        return c;
    return dispatch_deepest_first(kind, message, chain);
}

// Appends to list without clearing it, and the root goes in without a visibility or hit test.
void hover_path(control& root, vec2 point, control_list& list) {
    root.update_layout();
    control* current = &root;
    while (current) {
        list.emplace_back(current);
        control* next = nullptr;
        for (control* child = current->first_child(); child; child = child->next_sibling()) {
            if (!child->visible() || !child->bounds().contains(point))
                continue;
            // Bounds are relative to the parent, so the point is rebased at each level: (50, 30)
            // over a child whose corner is at (40, 10) becomes (10, 20).
            vec2 inner{point.x - child->bounds().x0, point.y - child->bounds().y0};
            if (child->hit_test(inner)) {
                next = child;
                // Only a hit replaces the point; siblings after a miss still need it in the
                // parent's coordinates.
                point = inner;
                break;
            }
        }
        current = next;
    }
}

context_variable_map context_of_focus_chain(control& root) {
    // Variables only read state; what is still queued for the state pass goes in first.
    root.update_state();
    context_variable_map map;
    for (const SP<control>& c : focus_chain(root))
        c->add_context_variables(map, nullptr);
    return map;
}

context_variable_map context_at_point(control& root, vec2 point) {
    root.update_state();
    control_list under;
    root.controls_at_point(point, under);
    context_variable_map map;
    // Every control hears the same point, in the root's coordinates; one that needs its own
    // position takes its window position off.
    for (const SP<control>& c : under)
        c->add_context_variables(map, &point);
    return map;
}
