// The two serial forms of regions: a value array ([[a, b], ...]) and a compact binary form
// (a 32-bit count, then a, b and xpos for each region, little-endian).
#pragma once

#include "core/json/json_value.h"
#include "text/buffer/regions/region_set.h"

#include <vector>

class binary_input_stream;
class binary_output_stream;

value region_to_value(const text_region& r);
value region_set_to_value(const std::vector<text_region>& v);
// Only an array of exactly two numbers (doubles truncated toward zero); false otherwise.
bool region_from_value(const value& v, text_region& out);
// False (s untouched) unless v is an array; elements that are not valid pairs are skipped.
bool region_set_from_value(region_set& s, const value& v);

void region_vector_write(binary_output_stream& stream, const std::vector<text_region>& v);
// Missing bytes read as zeros; reading stops at the end of the data, so a damaged count allocates
// no more than the bytes left can hold.
void region_vector_read(binary_input_stream& stream, std::vector<text_region>& v);
void region_set_read(region_set& s, binary_input_stream& stream);
