/*
 * Derives the kind of an effect from the alternative its payload holds, by using the variant's
 * index as the position in a constant table, so no separate kind can disagree with the payload.
 */
#include "corvane/browse/effects/app_effect.h"

namespace {

// Payload index to kind: the kinds skip 12.
constexpr app_effect_kind kinds_by_index[] = {
    app_effect_kind::show_dialog,
    app_effect_kind::repository,
    app_effect_kind::clone,
    app_effect_kind::prompt_open_repository,
    app_effect_kind::quick_open_repository,
    app_effect_kind::clone_completed,
    app_effect_kind::open_repository_at,
    app_effect_kind::prompt_new_repository,
    app_effect_kind::timeout,
    app_effect_kind::control,
    app_effect_kind::git_user_dialog,
    app_effect_kind::gitflow_dialog,
    app_effect_kind::close_window,
};
// Compares only the counts: alternatives that swap places in the variant must swap in the table
// too, by hand.
static_assert(std::size(kinds_by_index) == std::variant_size_v<app_effect_payload>);

} // namespace

app_effect_kind app_effect::kind() const {
    return kinds_by_index[payload.index()];
}
