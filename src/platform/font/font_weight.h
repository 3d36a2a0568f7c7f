// Splitting a face name such as "Foo Semibold" into its family and a trailing weight word.
#pragma once

#include <string>
#include <string_view>

struct font_weight_parts {
    std::string family;
    // The weight word as written in the face name; empty when there is none.
    std::string style;
    // 1 (thin) to 10 (heavy); 5 is regular, 8 bold.
    int weight_class = 5;
};

font_weight_parts split_font_weight(std::string_view face);
