// FoldData: the folded regions that the views sharing a selection share. Replaced as a whole,
// except that edits move its regions and drop the ones that become empty.
#pragma once

#include "text/buffer/regions/region_set.h"
#include "text/storage/records/layout_params.h"

// Layouts read the folds through layout_fold_data, from this same object.
class FoldData : public layout_fold_data {
public:
    FoldData() = default;
    explicit FoldData(region_set folded) : regions(std::move(folded)) {}

    const std::vector<text_region>& folded_regions() const override { return regions.regions; }

    region_set regions;
};
