// The rules every builder shares: the reconcile rule and the containers' uses of it.
#include "ui/builders/protocol/control_builder.h"

#include "ui/builders/protocol/child_list.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/focus.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

SP<control> control_builder::create() {
    SP<control> made = make();
    if (made)
        made->set_key(key);
    return made;
}

bool control_builder::can_update(control* existing) {
    if (existing && !(existing->key() == key))
        return false;
    return accepts(existing);
}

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

// The place in existing of the child each builder takes, or no_child: linear in the number of
// children. The children at both ends that still stand where their builders are (equal keys, none
// for an unkeyed pair) are matched without a lookup; only the keyed children between are found
// through a table of their keys. An unkeyed builder takes the unkeyed child at its own place. Of
// existing children sharing a key, the builders with that key take them in order; one left over
// goes.
std::vector<size_t> match_children(const std::vector<SP<control>>& existing,
                                   std::span<control_builder* const> builders) {
    std::vector<size_t> match(builders.size(), no_child);
    const auto key_of = [&](size_t child) -> const control_key* {
        return existing[child] ? &existing[child]->key() : nullptr;
    };
    // The front: every builder in order while its place holds a child of its key (or is empty on
    // both sides).
    size_t front = 0;
    for (; front < builders.size() && front < existing.size(); ++front) {
        control_builder* builder = builders[front];
        const control_key* child_key = key_of(front);
        if (!builder || !child_key) {
            if (builder || child_key)
                break;
            continue;
        }
        if (!(builder->key == *child_key))
            break;
        match[front] = front;
    }
    if (front == builders.size())
        return match;
    // The back: keyed pairs only, as unkeyed builders go by their place counted from the front.
    size_t builders_end = builders.size();
    size_t existing_end = existing.size();
    while (builders_end > front && existing_end > front) {
        control_builder* builder = builders[builders_end - 1];
        const control_key* child_key = key_of(existing_end - 1);
        if (!builder || !child_key || builder->key.empty() || !(builder->key == *child_key))
            break;
        match[--builders_end] = --existing_end;
    }
    // The middle: the keyed children by key (the first of each key, and after each the next with
    // the same key); the unkeyed ones by place.
    std::unordered_map<control_key, size_t, control_key_hasher> first;
    std::vector<size_t> next;
    for (size_t j = existing_end; j-- > front;) {
        const control_key* child_key = key_of(j);
        if (!child_key || child_key->empty())
            continue;
        if (next.empty())
            next.assign(existing_end, no_child);
        const auto [at, added] = first.try_emplace(*child_key, j);
        if (!added) {
            next[j] = at->second;
            at->second = j;
        }
    }
    for (size_t i = front; i < builders_end; ++i) {
        control_builder* builder = builders[i];
        if (!builder)
            continue;
        if (builder->key.empty()) {
            if (i < existing_end && key_of(i) && key_of(i)->empty())
                match[i] = i;
            continue;
        }
        const auto found = first.find(builder->key);
        if (found == first.end() || found->second == no_child)
            continue;
        match[i] = found->second;
        found->second = next[found->second];
    }
    return match;
}

std::vector<SP<control>> reconcile_children(const std::vector<SP<control>>& existing,
                                            std::span<control_builder* const> builders) {
    return reconcile_matched(existing, builders, match_children(existing, builders));
}

std::vector<SP<control>> reconcile_matched(const std::vector<SP<control>>& existing,
                                           std::span<control_builder* const> builders,
                                           const std::vector<size_t>& match) {
    std::vector<SP<control>> results;
    results.reserve(builders.size());
    for (size_t i = 0; i < builders.size(); ++i)
        results.push_back(
            create_or_update_child(builders[i], match[i] == no_child ? nullptr : existing[match[i]].get()));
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
