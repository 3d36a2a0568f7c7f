// The rules every builder shares: the reconcile rule and the containers' uses of it.
#include "ui/builders/protocol/control_builder.h"

#include "ui/controls/tree/control.h"
#include "ui/controls/tree/focus.h"

void basic_control_builder::update_basic(control& c) const {
    c.set_class(theme_class);
    if (visibility != visibility_unchanged)
        c.set_visible(visibility == visibility_shown);
}

SP<control> create_or_update_child(control_builder* builder, control* existing) {
    if (!builder)
        return nullptr;
    if (!existing || !builder->can_update(existing))
        return builder->create();
    builder->update(*existing);
    return existing;
}

void add_and_focus_child(control& container, control* child) {
    if (!child)
        return;
    container.add_child(child);
    focus(*child, &container);
}

void reconcile_single_child(control& container, control_builder& builder, bool focus_new) {
    control* child = container.first_child();
    const SP<control> made = create_or_update_child(&builder, child);
    if (made.get() == child)
        return;
    if (child)
        container.remove_child(child);
    if (!made)
        return;
    if (focus_new)
        add_and_focus_child(container, made.get());
    else
        container.add_child(made.get());
}

void reconcile_children(control& container, builder_list& builders) {
    std::vector<SP<control>> existing;
    for (control* c = container.first_child(); c; c = c->next_sibling())
        existing.emplace_back(c);
    std::vector<bool> claimed(existing.size(), false);
    std::vector<control*> match(builders.size(), nullptr);
    // Keys first, so that a keyed control that moved is not taken by a position.
    for (size_t i = 0; i < builders.size(); ++i) {
        if (!builders[i] || !builders[i]->keyed())
            continue;
        for (size_t j = 0; j < existing.size(); ++j) {
            if (!claimed[j] && builders[i]->can_update(existing[j].get())) {
                claimed[j] = true;
                match[i] = existing[j].get();
                break;
            }
        }
    }
    for (size_t i = 0; i < builders.size() && i < existing.size(); ++i) {
        if (builders[i] && !builders[i]->keyed() && !claimed[i]) {
            claimed[i] = true;
            match[i] = existing[i].get();
        }
    }
    std::vector<SP<control>> results;
    for (size_t i = 0; i < builders.size(); ++i)
        results.push_back(create_or_update_child(builders[i].get(), match[i]));
    // A claimed child that its builder could not update is replaced: it goes too.
    for (size_t j = 0; j < existing.size(); ++j) {
        bool kept = false;
        for (const SP<control>& r : results)
            kept = kept || r == existing[j];
        if (!kept && existing[j]->parent() == &container)
            container.remove_child(existing[j].get());
    }
    for (const SP<control>& r : results) {
        if (!r)
            continue;
        if (r->parent() == &container)
            container.move_child_to_end(r.get());
        else
            container.add_child(r.get());
    }
}
