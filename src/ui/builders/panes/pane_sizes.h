// Pane sizes as pages store them: unscaled numbers that come back unchanged at any UI scale.
#pragma once

#include <vector>

class value;

// A scaled length in the unscaled units pages store. Divides by the exact UI scale, so that
// ui_scaled brings back the same whole length at fractional scales too.
double unscaled_length(double scaled);

// The numbers of an array value, or false (out untouched) when it is not an array of numbers.
bool get_number_array(const value& v, std::vector<double>& out);
