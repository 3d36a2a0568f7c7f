/*
 * Drags a view's selected text out as plain text. The start of a drag opens an edit and copies the
 * selection into the view's "drag_area" regions, which both the supplied text and the erasure
 * after a move are read from, whatever the selection does meanwhile. Destroying the drag data
 * removes those regions and closes the edit, so that edit spans the whole drag.
 */
#include "text/view/control/selected_text_drag_data.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/view/text_buffer_view.h"

#include <memory>
#include <utility>

namespace {

constexpr const char* dragged_text_format = "text/plain";

region_set& drag_area(TextBufferView& view) {
    return view.selection()->keyed_regions()[region_key("drag_area")].regions;
}

} // namespace

selected_text_drag_data::selected_text_drag_data(SP<TextBufferView> view) : view_(std::move(view)) {}

selected_text_drag_data::~selected_text_drag_data() {
    view_->selection()->keyed_regions().erase(region_key("drag_area"));
    view_->buffer().end_edit();
}

std::vector<substring> selected_text_drag_data::types() {
    return {substring(dragged_text_format)};
}

bool selected_text_drag_data::get_data(substring type, std::string& out) {
    // Other types are refused with out untouched.
    if (!type.starts_with(substring("text/")))
        return false;
    const region_set& regions = drag_area(*view_);
    for (size_t i = 0; i < regions.size(); ++i) {
        // Newlines go between regions only: "foo" and "bar" give "foo\nbar".
        if (i > 0)
            out += '\n';
        out += view_->buffer().region_text(regions[i]);
    }
    return true;
}

void selected_text_drag_data::moved(substring) {
    TextBuffer& buffer = view_->buffer();
    buffer.begin_edit("");
    // The copy fixes the number of rounds while erasing alters the live set.
    const std::vector<text_region> regions = drag_area(*view_).regions;
    for (size_t i = regions.size(); i-- > 0;) {
        // The set follows each erasure; the earlier regions stay where they were.
        text_region r = drag_area(*view_).regions.size() > i ? drag_area(*view_).regions[i] : regions[i];
        if (region_empty(r))
            continue;
        buffer.eraseCharacters(r);
    }
    buffer.end_edit(view_.get(), false, false);
}

void start_text_drag(TextBufferView& view) {
    view.buffer().begin_edit("");
    drag_area(view) = region_set_copy(view.selection()->regions());
    px_start_drag(std::make_unique<selected_text_drag_data>(SP<TextBufferView>(&view)));
}
