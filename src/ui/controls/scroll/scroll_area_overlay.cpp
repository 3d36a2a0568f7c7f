// The fading of overlay bars and the hover counts the bars report.
#include "ui/controls/scroll/scroll_area_control.h"

void scroll_area_control::overlay_press(bool) {}

void scroll_area_control::reveal_bars() {}

bool scroll_area_control::update_overlay_opacity(double) {
    return false;
}

void scroll_area_control::bar_hover_changed(scroll_bar_control*, bool) {}
