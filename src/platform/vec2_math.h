// Small arithmetic on vec2 for the platform layer's own use.
#pragma once

#include "platform/geometry.h"

inline vec2 vec2_add(vec2 a, vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline vec2 vec2_sub(vec2 a, vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline vec2 vec2_scale(vec2 a, double s) {
    return {a.x * s, a.y * s};
}
