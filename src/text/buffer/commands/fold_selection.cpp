// Folding commands over a view's selection, by the folding rules of its buffer.
#include "text/buffer/commands/fold_selection.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_lines.h"

#include <algorithm>

region_set fold_selection(TextBufferView& view, const region_set& regions) {
    region_set out;
    for (const text_region& r : regions.regions) {
        const int64_t lo = region_begin(r);
        const int64_t hi = region_end(r);
        if (lo != hi) {
            // fold takes a changeable region, so it gets a copy and r itself goes into the result.
            text_region as_is = r;
            if (view.fold(as_is)) {
                region_set_add(out, r);
                continue;
            }
        }
        int64_t c = view.enclosing_fold_start(r);
        // No block encloses the region, or the region starts before the block does, so it is
        // returned as it came.
        if (c == -1 || lo < c) {
            region_set_add(out, r);
            continue;
        }
        int64_t d = view.fold_end_at(c);
        if (hi >= d) {
            // The region reaches the block's end: the block around it one character back.
            const int64_t e = view.enclosing_fold_start({lo - 1, hi, -1.0});
            if (e != -1 && e < lo) {
                c = e;
                d = view.fold_end_at(e);
            }
        }
        text_region block{c, d, -1.0};
        // The block needs a known end, must reach the region's start and must not be empty; fold
        // runs last, once these tests hold.
        if (d != -1 && d >= lo && c < d && view.fold(block))
            region_set_add(out, block);
        else
            region_set_add(out, r);
    }
    return out;
}

region_set unfold_selection(TextBufferView& view, const region_set& regions) {
    region_set out;
    for (const text_region& r : regions.regions) {
        text_region probe = region_empty(r) ? text_region{r.a - 1, r.a + 1, -1.0} : r;
        std::vector<text_region> removed;
        if (!view.unfold(probe, &removed)) {
            // A second try with the whole lines of r, for non-empty regions too, finds folds
            // elsewhere on those lines.
            probe = view_lines(view, r);
            if (!view.unfold(probe, &removed)) {
                region_set_add(out, r);
                continue;
            }
        }
        // One region can touch several folds and then comes back as several regions.
        for (const text_region& fold : removed)
            region_set_add(out, fold);
    }
    return out;
}

void fold_to_level(TextBufferView& view, const region_set& regions, int64_t level) {
    TextBuffer& buffer = view.buffer();
    const int64_t size = buffer.size();
    // Holds the blocks open around the current one, outermost at the bottom, so its size is the
    // nesting depth.
    std::vector<text_region> stack;
    auto close_top = [&] {
        text_region top = stack.back();
        // The depth is read before the pop. At level 2, with {20, 40} inside {10, 90}, the inner
        // block closes at size 2 and folds, while the outer closes at size 1 and stays open.
        if (int64_t(stack.size()) >= level && !region_set_any_touching(regions, top))
            view.fold(top);
        stack.pop_back();
    };
    for (text_region f : view.list_folds({0, size, -1.0})) {
        if (f.b == -1)
            f.b = size;
        int32_t start_row = 0, end_row = 0, column = 0;
        buffer.row_col(f.a, start_row, column);
        buffer.row_col(f.b, end_row, column);
        // Blocks on a single row are never pushed, so they do not deepen the blocks inside them
        // either.
        if (start_row == end_row)
            continue;
        // Blocks that end at or before this start cannot contain it. This relies on list_folds
        // giving blocks by ascending start, outer before inner.
        while (!stack.empty() && f.a >= stack.back().b)
            close_top();
        stack.push_back(f);
    }
    // Blocks still open after the last start are closed innermost first, each at its own depth.
    while (!stack.empty())
        close_top();
}

std::vector<text_region> outermost_folds(TextBufferView& view) {
    const int64_t size = view.buffer().size();
    std::vector<text_region> found = view.list_folds({0, size, -1.0});
    for (text_region& f : found)
        if (f.b == -1)
            f.b = size;
    // The merge below compares with the last result only, which works when starts ascend.
    std::sort(found.begin(), found.end(),
              [](const text_region& x, const text_region& y) { return x.a < y.a; });
    std::vector<text_region> out;
    for (const text_region& f : found) {
        if (f.b <= f.a)
            continue;
        // {5, 20}, {8, 12} and {20, 30} become {5, 30}; the max keeps the nested {8, 12} from
        // shortening the result.
        if (!out.empty() && f.a <= out.back().b)
            out.back().b = std::max(out.back().b, f.b);
        else
            out.push_back({f.a, f.b, -1.0});
    }
    return out;
}

bool doc_comment_context(TextBufferView& view, int64_t pos) {
    TextBuffer& buffer = view.buffer();
    // Positions outside block comments leave here, before the extent of the comment is looked up.
    if (!buffer.match_selector(pos, "comment.block"))
        return false;
    text_region comment;
    if (!buffer.selector_region(pos, "comment.block", comment))
        return false;
    const int64_t s = region_begin(comment);
    const char32_t third = buffer.char_at(s + 2);
    // The scope covers plain block comments as well, so the opening characters decide.
    return buffer.char_at(s) == U'/' && buffer.match_selector(s, "punctuation.definition.comment") &&
           buffer.char_at(s + 1) == U'*' && (third == U'*' || third == U'!');
}
