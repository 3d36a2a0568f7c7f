// Drags under the headless backend: incoming drags from a pretend other program, and a scripted
// peer that answers outgoing drags. Main thread; only with the headless backend.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/geometry.h"

struct px_window_t;
class px_drag_drop_data;

// The pretend program drags data of these types, allowing source_effects (px_drop_effect_), to a
// client position (pixels) of a window with the keys (px_mod_ flags) held. Answers the effect the
// window would show. The first call after a leave or a drop starts a new drag.
uint32_t px_headless_drag_over(px_window_t* window, vec2 position, const std::vector<std::string>& types,
                               uint32_t source_effects, uint32_t modifiers = 0);
void px_headless_drag_leave();
// Drops text at the last position; answers the effect the drop took (none when refused).
uint32_t px_headless_drag_drop(const std::string& text, uint32_t modifiers = 0);

// Answers each px_start_drag with the effect the drop took; it may read the data. Without a peer
// outgoing drags are cancelled.
// A std::function: one answer per drag, given by a test's lambda.
void px_headless_set_drag_peer(std::function<uint32_t(px_drag_drop_data& data)> peer);
