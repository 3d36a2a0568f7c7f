// Folding in a view: folds change copy-on-write, and a change rebuilds the layouts of every view
// that shares the selection.
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/folding/fold_manager.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/text_buffer_view.h"

#include <algorithm>

namespace {

// The forward region clamped to the text; empty when nothing of it is left.
text_region clamped_forward(const text_region& r, int64_t size) {
    return make_region(std::clamp(region_begin(r), int64_t(0), size),
                       std::clamp(region_end(r), int64_t(0), size));
}

} // namespace

const region_set& TextBufferView::folds() const {
    return selection_->folds()->regions;
}

bool TextBufferView::fold(text_region& r) {
    r = clamped_forward(r, buffer_->size());
    if (region_empty(r))
        return false;
    return fold_all({r});
}

bool TextBufferView::fold_all(const std::vector<text_region>& regions) {
    SP<FoldData> copy = make_sp<FoldData>(region_set_copy(folds()));
    for (const text_region& r : regions) {
        const text_region clamped = clamped_forward(r, buffer_->size());
        if (!region_empty(clamped))
            region_set_add(copy->regions, clamped);
    }
    if (region_set_equal(copy->regions, folds()))
        return false;
    set_folds(std::move(copy));
    return true;
}

bool TextBufferView::unfold(const text_region& r, std::vector<text_region>* removed) {
    SP<FoldData> copy = make_sp<FoldData>(region_set_copy(folds()));
    region_set_remove_intersecting(copy->regions, r, removed);
    if (region_set_equal(copy->regions, folds()))
        return false;
    set_folds(std::move(copy));
    return true;
}

void TextBufferView::set_folds(SP<FoldData> folds) {
    SP<TextBufferSelection> shared = selection_;
    shared->set_folds(std::move(folds));
    // Copied: a layout callback may make or drop views.
    const std::vector<TextBufferView*> views = buffer_->views();
    // Every old layout goes first, so that no view shares one made with the old folds.
    for (TextBufferView* view : views)
        if (view->selection_ == shared)
            view->release_renderer();
    for (TextBufferView* view : views)
        if (view->selection_ == shared)
            view->make_renderer();
    for (TextBufferView* view : views)
        if (view->selection_ == shared)
            view->run_layout_callbacks();
}

std::vector<text_region> TextBufferView::list_folds(const text_region& r) {
    std::vector<text_region> out;
    for (const fold_record& record : buffer_->folding().list_folds(
             buffer_->settings.tab_size, buffer_->storage(), region_begin(r), region_end(r), folds()))
        out.push_back(record.region);
    return out;
}

std::vector<text_region> TextBufferView::fold_buttons() {
    return list_folds(visible_text_region());
}

int64_t TextBufferView::fold_end_at(int64_t pos) {
    return buffer_->folding().fold_end(buffer_->settings.tab_size, buffer_->storage(), pos);
}

int64_t TextBufferView::enclosing_fold_start(const text_region& r) {
    return buffer_->folding().enclosing_fold_start(buffer_->settings.tab_size, buffer_->storage(), r);
}
