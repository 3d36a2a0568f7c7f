// The owner of the selection clipboard: one control at a time, asked for its text when a reader
// wants it.
#include <utility>

#include "platform/clipboard/clipboard_backend.h"

namespace {

px_selection_callback* current_owner = nullptr;

} // namespace

px_selection_callback* primary_owner() {
    return current_owner;
}

clipboard_contents primary_owner_contents() {
    if (!current_owner)
        return {};
    std::string text;
    current_owner->primary_text(text);
    return make_clipboard_contents(text, {}, {}, {});
}

void primary_owner_lost() {
    // Forgotten first: the owner may announce again, or be destroyed, while it is told.
    if (px_selection_callback* old = std::exchange(current_owner, nullptr))
        old->lose_primary();
}

void px_announce_primary_selection(px_selection_callback* owner) {
    if (!owner || owner == current_owner)
        return;
    owner->retain();
    px_selection_callback* old = std::exchange(current_owner, owner);
    const bool claimed = current_clipboard().claim_primary();
    if (old)
        old->lose_primary();
    if (!claimed && current_owner == owner)
        primary_owner_lost();
}

bool px_withdraw_primary_selection(px_selection_callback* owner) {
    if (!owner || owner != current_owner)
        return false;
    current_owner = nullptr;
    current_clipboard().release_primary();
    return true;
}
