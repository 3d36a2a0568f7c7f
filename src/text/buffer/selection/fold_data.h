// FoldData: the folded regions that the views sharing a selection share. Replaced as a whole,
// except that edits move its regions and drop the ones that become empty.
#pragma once

#include "core/memory/ref_counted.h"
#include "text/buffer/regions/region_set.h"

class FoldData : public ref_counted {
public:
    FoldData() = default;
    explicit FoldData(region_set folded) : regions(std::move(folded)) {}

    region_set regions;
};
