// Painting a control tree into a render context: only what meets a damage rectangle is visited,
// children sequentially (first child painted last, in front), or sibling by sibling in batch scopes
// when the context groups drawing.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "platform/geometry.h"

class control;
class px_render_context;

// One child collected for batched painting. Clip and origin are in the coordinates of the control
// whose children started the batch.
struct batch_entry {
    rect clip;
    vec2 origin;
    control* target = nullptr;
};

// None when r misses b or every damage rectangle; the one damage rectangle r meets; or b when r
// meets two or more.
std::optional<rect> damage_clip(const rect& r, const rect& b, std::span<const rect> damage);

// clip: in the control's coordinates; offset: its origin in window coordinates; damage: window
// coordinates.
void paint_control_tree(px_render_context& context, control* c, const rect& clip, vec2 offset,
                        std::span<const rect> damage);
// Paints c into r as if r were the whole window (a control rendered into a texture of its own).
void paint_control(px_render_context& context, control& c, const rect& r);
// The sequential path.
void paint_children(px_render_context& context, control& c, const rect& clip, vec2 offset,
                    std::span<const rect> damage);
void collect_batch_children(control& c, const rect& clip, vec2 offset, vec2 delta,
                            std::span<const rect> damage, std::vector<batch_entry>& list);
void paint_batch(px_render_context& context, const std::vector<batch_entry>& list, vec2 offset,
                 std::span<const rect> damage);
