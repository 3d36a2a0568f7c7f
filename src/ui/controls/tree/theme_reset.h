// Putting themed values back to their defaults when a control's theme or class changes, so that
// values of the old rules do not stay behind.
#pragma once

class control;
class theme_match_result;

// Every property of the control's class chain that the control accepts from themes and that the
// new match does not set goes back to its default.
void reset_themed_properties_outside(control& c, const theme_match_result& keep);
