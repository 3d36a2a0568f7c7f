// The rules every builder shares: the reconcile rule and the containers' uses of it.
#include "ui/builders/protocol/control_builder.h"

#include "ui/builders/protocol/child_list.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/focus.h"

#include <unordered_set>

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

namespace {

// The existing child each builder takes, or null.
std::vector<control*> match_children(const std::vector<SP<control>>& existing,
                                     std::span<control_builder* const> builders) {
    std::vector<bool> claimed(existing.size(), false);
    std::vector<control*> match(builders.size(), nullptr);
    const auto claim = [&](size_t builder, size_t child) {
        claimed[child] = true;
        match[builder] = existing[child].get();
    };
    const auto takes = [&](control_builder& builder, size_t child) {
        return !claimed[child] && existing[child] && builder.can_update(existing[child].get());
    };
    // Keys first, so that a keyed control that moved is not taken by a position. A keyed child
    // still at its builder's place is found without a search.
    for (size_t i = 0; i < builders.size(); ++i) {
        control_builder* builder = builders[i];
        if (!builder || !builder->keyed())
            continue;
        if (i < existing.size() && takes(*builder, i)) {
            claim(i, i);
            continue;
        }
        for (size_t j = 0; j < existing.size(); ++j) {
            if (takes(*builder, j)) {
                claim(i, j);
                break;
            }
        }
    }
    for (size_t i = 0; i < builders.size() && i < existing.size(); ++i) {
        if (builders[i] && !builders[i]->keyed() && !claimed[i])
            claim(i, i);
    }
    return match;
}

} // namespace

std::vector<SP<control>> reconcile_children(const std::vector<SP<control>>& existing,
                                            std::span<control_builder* const> builders) {
    const std::vector<control*> match = match_children(existing, builders);
    std::vector<SP<control>> results;
    results.reserve(builders.size());
    for (size_t i = 0; i < builders.size(); ++i)
        results.push_back(create_or_update_child(builders[i], match[i]));
    return results;
}

std::vector<control_builder*> builder_pointers(const builder_list& builders) {
    std::vector<control_builder*> pointers;
    pointers.reserve(builders.size());
    for (const std::unique_ptr<control_builder>& b : builders)
        pointers.push_back(b.get());
    return pointers;
}

void remove_children_not_in(control& container, const std::vector<SP<control>>& existing,
                            const std::vector<SP<control>>& kept) {
    const std::unordered_set<const control*> keep = [&] {
        std::unordered_set<const control*> set;
        for (const SP<control>& c : kept)
            set.insert(c.get());
        return set;
    }();
    for (const SP<control>& c : existing) {
        if (c && !keep.contains(c.get()) && c->parent() == &container)
            container.remove_child(c.get());
    }
}

void reconcile_children(control& container, builder_list& builders) {
    std::vector<SP<control>> existing;
    for (control* c = container.first_child(); c; c = c->next_sibling())
        existing.emplace_back(c);
    const std::vector<SP<control>> results = reconcile_children(existing, builder_pointers(builders));
    // A claimed child that its builder could not update is replaced: it goes too.
    remove_children_not_in(container, existing, results);
    // The children already in order are left alone, so an unchanged list is not laid out again.
    size_t i = 0;
    for (control* at = container.first_child(); i < results.size(); ++i) {
        if (!results[i])
            continue;
        if (results[i].get() != at)
            break;
        at = at->next_sibling();
    }
    for (; i < results.size(); ++i) {
        const SP<control>& r = results[i];
        if (!r)
            continue;
        if (r->parent() == &container)
            container.move_child_to_end(r.get());
        else
            container.add_child(r.get());
    }
}
