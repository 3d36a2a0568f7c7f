// Drag and drop between programs (and between our own windows): the data a drag carries and the call
// that drags it out of a window. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/text/substring.h"

// Effect sets: what a drop may do with the dragged data.
enum : uint32_t {
    px_drop_effect_none = 0,
    px_drop_effect_copy = 1,
    px_drop_effect_move = 2,
};

// Drag data as the toolkit sees it. A source implements it for an outgoing drag; a drop target
// receives one for the data of an incoming drop, valid only during the drop call.
class px_drag_drop_data {
public:
    virtual ~px_drag_drop_data() = default;
    // The offered type names, for example "text/plain". The views stay valid while the data lives.
    virtual std::vector<substring> types() = 0;
    // px_drop_effect_copy and/or px_drop_effect_move.
    virtual uint32_t allowed_effects() = 0;
    // Appends the data of a type (UTF-8) to out; false when the type is not offered.
    virtual bool get_data(substring type, std::string& out) = 0;
    // Kept for sources that would answer differently; every data here answers false.
    virtual bool query() { return false; }
    // An outgoing drag ended with a move of this type: the source removes what was moved.
    virtual void moved(substring type) = 0;
};

// Runs an outgoing drag until the drop or its cancellation, then deletes the data. Any mouse capture
// is released first. A drop that moves calls the data's moved before it returns. Always true.
bool px_start_drag(std::unique_ptr<px_drag_drop_data> data);
