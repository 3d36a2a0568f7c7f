// Reading the XSETTINGS block that desktop settings daemons publish (theme name, double-click time
// and distance, cursor blink), without Xlib: the caller fetches the property's bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

struct xsettings_value {
    enum kind_t { integer, text, color } kind = integer;
    int32_t number = 0;
    std::string string;
    uint16_t rgba[4] = {0, 0, 0, 0};
};

// The settings by name; empty when the block is malformed or truncated.
std::map<std::string, xsettings_value> parse_xsettings(std::string_view data);
