// The kind shown beside a palette row: an id that picks its colour, one letter and a name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct item_kind {
    uint8_t id = 0;
    char letter = 0;
    std::string name;

    bool operator==(const item_kind&) const = default;
};

// The kinds of a list's rows, parallel to the rows; shown only when `show` is set.
struct item_kind_list {
    bool show = false;
    std::vector<item_kind> kinds;
};
