// A tree laid out as a flat list of items in pre-order, each knowing its depth, its parent and how
// many descendants follow it: what the expandable tree source shows as rows.
#pragma once

#include <cstdint>

#include "core/memory/ref_counted.h"
#include "platform/px_event.h"

class control;
class expandable_tree_data_source;

// Items are 0-based pre-order indexes. Main thread.
class flat_tree_data_source : public ref_counted {
public:
    // The source the model reports its changes to; null detaches.
    virtual void set_subscriber(expandable_tree_data_source* source) = 0;
    // The control that shows the item (is_new: for a row that just came in); none when there is
    // nothing to show.
    virtual SP<control> create_control(int32_t item, bool is_new) = 0;
    virtual int32_t row_count() = 0;
    virtual bool is_selectable(int32_t item) = 0;
    // The model's own reaction to a click on the item; answers whether it took the event.
    virtual bool node_clicked(int32_t item, const px_mouse_button_event_t& event) = 0;
    // 0 for top-level items.
    virtual int32_t depth(int32_t item) = 0;
    // The number of items that follow the item inside its subtree.
    virtual int32_t descendant_count(int32_t item) = 0;
    // Negative for a top-level item.
    virtual int32_t parent(int32_t item) = 0;
    virtual bool has_children(int32_t item) = 0;
    // Told after the item was expanded (true) or collapsed (false).
    virtual void expanded_changed(int32_t item, bool expanded) = 0;

protected:
    ~flat_tree_data_source() override = default;
};
