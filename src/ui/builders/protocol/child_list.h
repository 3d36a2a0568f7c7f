// The reconcile of a list of children for containers that keep the list themselves (in a layout
// order or in cells) rather than in the tree's order: reconcile_children's rule, with the container
// putting the answer in place.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ui/builders/protocol/control_builder.h"

// The one reconcile of a list of children, linear in their number: a keyed builder takes the
// existing child made under an equal key wherever it stands (of several with that key, the first
// not taken), an unkeyed builder the unkeyed child at its own position (existing may hold nulls:
// empty places); each is then updated or replaced by create_or_update_child's rule. The children
// still in place at both ends are matched without a lookup, the keyed ones between through a hash
// table of their keys. Answers one control per builder, null where the builder is null or made
// nothing. A new control has no parent yet; an existing child the answer lacks is for the
// container to drop.
std::vector<SP<control>> reconcile_children(const std::vector<SP<control>>& existing,
                                            std::span<control_builder* const> builders);

// reconcile_children in two steps, for a container that prepares each builder for the child it
// takes: the place in existing of the child each builder takes (no_child for none), then the
// answer of reconcile_children for that match.
constexpr size_t no_child = SIZE_MAX;
std::vector<size_t> match_children(const std::vector<SP<control>>& existing,
                                   std::span<control_builder* const> builders);
std::vector<SP<control>> reconcile_matched(const std::vector<SP<control>>& existing,
                                           std::span<control_builder* const> builders,
                                           const std::vector<size_t>& match);

// The builders of a list as reconcile_children takes them.
std::vector<control_builder*> builder_pointers(const builder_list& builders);

// Removes from the container each of its children in existing that kept lacks.
void remove_children_not_in(control& container, const std::vector<SP<control>>& existing,
                            const std::vector<SP<control>>& kept);
