// Keeping one wrapper control per visible phantom, in step with the layout.
#include "text/view/control/skyline_text_control.h"

#include "text/buffer/view/text_buffer_view.h"
#include "text/view/phantoms/control_phantom.h"
#include "text/view/render/token_renderer.h"

#include <algorithm>

// Matches the control's children to the phantoms the renderer places in the visible rectangle.
// Wrappers are kept by phantom id: a known id keeps its wrapper and gets new bounds, a new one has
// its control made and added, and the wrappers whose phantoms were not placed are removed.
void skyline_text_control::update_phantoms() {
    std::vector<phantom_place> places;
    if (auto* renderer = dynamic_cast<TokenRenderer*>(view_->renderer().get()))
        renderer->phantom_places(view_->visible_rect(), places);
    // Having no places is not enough to stop: wrappers from the last pass may still have to be
    // removed.
    if (places.empty() && phantom_controls_.empty())
        return;
    const double g = gutter_width();
    const rect t = centred_text_rect(*view_, float(g), local_rect());
    const bool wrap = view_->settings_record.layout.word_wrap;
    std::unordered_map<uint64_t, SP<phantom_wrapper_control>> fresh;
    for (const phantom_place& place : places) {
        auto* phantom = dynamic_cast<control_phantom*>(place.object);
        if (!phantom)
            continue;
        rect box{place.box.x0 + t.x0, place.box.y0, place.box.x1 + t.x0, place.box.y1};
        if (phantom->wants_full_width())
            box.x1 = wrap ? box.x0 + view_->layout_width() : std::max(box.x1, width());
        SP<phantom_wrapper_control> wrapper;
        // A reused wrapper leaves the old map, so what remains there after the loop is exactly
        // what has to go.
        if (auto old = phantom_controls_.find(phantom->id); old != phantom_controls_.end()) {
            wrapper = std::move(old->second);
            phantom_controls_.erase(old);
        } else {
            wrapper = make_sp<phantom_wrapper_control>();
            wrapper->set_layer(1);
            SP<control> shown = phantom->make_control();
            wrapper->add_child(shown.get());
            add_child(wrapper.get());
        }
        wrapper->set_bounds(box);
        wrapper->left_limit = g;
        fresh.emplace(phantom->id, std::move(wrapper));
    }
    for (auto& [id, gone] : phantom_controls_)
        remove_child(gone.get());
    phantom_controls_ = std::move(fresh);
}
