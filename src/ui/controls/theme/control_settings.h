// The process-wide settings controls read, set when the settings load. Main thread.
#pragma once

struct control_settings {
    // "animation_enabled": false turns off the change animations of tables and tab sets and the
    // animated scrolling.
    bool animation_enabled = true;
    // "tree_animation_enabled": keyboard and disclosure-button expansion of trees animates.
    bool tree_animation_enabled = true;
    // "smooth_scroll"
    bool smooth_scroll = true;
    // "scroll_speed"
    double scroll_speed = 1.0;
};

extern control_settings ui_control_settings;
