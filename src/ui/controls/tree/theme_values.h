// Setting a theme match result's values on a control, as every theme does: plain values at once,
// animated values moving to their target, keyframed values stepping through their frames.
#pragma once

class control;
class theme_match_result;

// Entry values by kind: plain and computed (already evaluated) values as they are; animated ones as
// {"target", "speed", "interpolation" (1 smoothstep, else linear)}; keyframed ones as {"keyframes",
// "loop", "frame_time"}. Animations of one call start at one time, read once from the animation
// clock. Without animate, animated values jump to their target and non-looping keyframes show their
// last frame; looping keyframes run either way.
void apply_theme_values(control& c, const theme_match_result& result, bool animate);
