// The bodies of the folding commands: fold the selection or the blocks around it, unfold what
// the selection touches, fold every block at a nesting depth; and the test behind "is_javadoc".
#pragma once

#include "text/buffer/regions/region_set.h"

#include <cstdint>
#include <vector>

class TextBufferView;

// A non-empty region that folds as it is stays; otherwise the innermost foldable block around it
// is folded and replaces it. Regions that fold nothing come back unchanged.
region_set fold_selection(TextBufferView& view, const region_set& regions);
// Every fold a region touches (an empty region at p: p - 1 to p + 1, else its lines) is removed
// and comes back in its place; regions that touch none come back unchanged.
region_set unfold_selection(TextBufferView& view, const region_set& regions);
// Folds the multi-line foldable blocks nested at least level deep (1: outermost) that touch no
// region.
void fold_to_level(TextBufferView& view, const region_set& regions, int64_t level);
// The foldable regions of the whole text, nested and touching ones merged into the outermost.
std::vector<text_region> outermost_folds(TextBufferView& view);
// Inside a block comment opened by "/**" or "/*!".
bool doc_comment_context(TextBufferView& view, int64_t pos);
