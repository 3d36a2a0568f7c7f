/*
 * Plain bit arithmetic on sets of px_drop_effect_ flags: the held keys narrow a set or break a tie
 * in it, and every result stays within copy and move.
 */
#include "platform/drag/drop_effects.h"

#include "platform/px_drag.h"
#include "platform/px_event.h"

uint32_t incoming_allowed_effects(uint32_t source_effects, uint32_t modifiers) {
    uint32_t allowed = source_effects;
    if (modifiers & px_mod_ctrl)
        allowed &= px_drop_effect_copy;
    else if (modifiers & px_mod_shift)
        allowed &= px_drop_effect_move;
    // The mask is what drops other source bits when no key is held. Ctrl is tested first, so Ctrl
    // and Shift together count as Ctrl, and Ctrl over a move-only source leaves 0.
    return allowed & (px_drop_effect_copy | px_drop_effect_move);
}

uint32_t reported_drop_effect(uint32_t chosen, uint32_t modifiers) {
    const bool copy = chosen & px_drop_effect_copy;
    const bool move = chosen & px_drop_effect_move;
    if (copy && move)
        return (modifiers & px_mod_ctrl) ? px_drop_effect_copy : px_drop_effect_move;
    if (move)
        return px_drop_effect_move;
    if (copy)
        return px_drop_effect_copy;
    return px_drop_effect_none;
}

uint32_t requested_drag_effect(uint32_t allowed, uint32_t modifiers) {
    if ((modifiers & px_mod_ctrl) && (allowed & px_drop_effect_copy))
        return px_drop_effect_copy;
    if ((modifiers & px_mod_shift) && (allowed & px_drop_effect_move))
        return px_drop_effect_move;
    if (allowed & px_drop_effect_move)
        return px_drop_effect_move;
    return allowed & px_drop_effect_copy;
}
