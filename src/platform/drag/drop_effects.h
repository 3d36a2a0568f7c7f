// The effect rules of drag and drop: what an incoming drag allows under the held keys, and which
// single effect a target's chosen set reports.
#pragma once

#include <cstdint>

// The source's effects reduced by the keys (px_mod_ flags): Ctrl keeps only copy, else Shift keeps
// only move; always within copy and move.
uint32_t incoming_allowed_effects(uint32_t source_effects, uint32_t modifiers);
// One effect of a chosen set: move when it holds move but not copy, copy when it holds copy but not
// move; with both, move, or copy while Ctrl is held; none without either.
uint32_t reported_drop_effect(uint32_t chosen, uint32_t modifiers);
// The effect an outgoing drag asks for: copy with Ctrl, move with Shift, else move when it may move.
uint32_t requested_drag_effect(uint32_t allowed, uint32_t modifiers);
