// Mapping between text positions and layout points, answered from the node records.
#include "text/storage/layout/line_layout.h"
#include "text/storage/model/token_storage.h"

#include <algorithm>

layout_point TokenStorage::layout_extent(int32_t index) {
    if (index < 0 || size_t(index) >= layouts_.layouts.size())
        return {};
    lay_out_dirty();
    chunk_node* root = tree_.root();
    update_layout_aggregates(root);
    const layout_record& r = root->layouts[size_t(index)];
    const double last = r.subtree_trailing_height != 0 ? r.subtree_trailing_height : r.trailing_height;
    return {std::max(r.width, r.subtree_width), r.height + r.subtree_height + last};
}
