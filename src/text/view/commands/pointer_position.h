// Where the "event" argument of a pointer-driven command points in the text.
#pragma once

#include "core/json/json_value.h"
#include "text/storage/records/text_region.h"

#include <cstdint>

class skyline_text_control;

// The text position under the "event" point (window units, scaled); false without an event.
bool event_text_position(skyline_text_control& control, const value& args, int64_t& position);
// The whole line (with its line feed) under the event point.
bool event_line(skyline_text_control& control, const value& args, text_region& line);
