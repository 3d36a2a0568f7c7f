// Objects drawn inside the text without being part of it (sheets, inline diffs, previews).
#pragma once

#include <cstdint>

struct phantom_size {
    double width = 0;
    double height = 0;
};

// The text view implements the drawing; the storage only measures, refreshes and destroys.
class PhantomObject {
public:
    virtual ~PhantomObject() = default;
    virtual phantom_size measure(double available_width) = 0;
    // True when the content changed, so that it must be measured again.
    virtual bool refresh() = 0;

    // Given by the text buffer, which numbers its phantoms from 1.
    uint64_t id = 0;
};
