// The copy routine cut, copy and the selection clipboard share.
#include "text/view/clipboard/text_copy.h"

#include "core/text/unicode.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_lines.h"
#include "text/view/clipboard/clipboard_extra.h"
#include "text/view/clipboard/status_text.h"
#include "ui/resources/settings/settings.h"

#include <algorithm>

namespace {

// Copies a selection as one text with a private record beside it. Carets alone stand for their
// lines, which full_line_regions widens and merges; as soon as one region holds text, the carets
// are left out instead. The record is built from the selection as it was before widening, and the
// returned count lets a caller tell a copy from a refusal.
bool every_region_empty(const region_set& selection) {
    return std::all_of(selection.regions.begin(), selection.regions.end(),
                       [](const text_region& r) { return r.a == r.b; });
}

// The blanks and tabs before a lone region on its line; empty for several regions or other text.
std::string indentation_before(TextBufferView& view, const region_set& selection) {
    if (selection.size() != 1)
        return {};
    // The region's lower end, so a selection made backwards gives the same prefix.
    const int64_t start = region_begin(selection[0]);
    const std::u32string prefix = view.buffer().substr(make_region(view_line_start(view, start), start));
    for (char32_t c : prefix)
        if (c != U' ' && c != U'\t')
            return {};
    return utf32_to_utf8(u32_range(prefix));
}

} // namespace

region_set full_line_regions(TextBufferView& view, const region_set& selection) {
    std::vector<text_region> widened;
    for (const text_region& r : selection.regions)
        widened.push_back(r.a == r.b ? view_full_line(view, r.b) : r);
    // The merge below compares a region only with the last one kept, so they must come in order of
    // their beginnings.
    std::sort(widened.begin(), widened.end(),
              [](const text_region& x, const text_region& y) { return region_begin(x) < region_begin(y); });
    region_set out;
    for (const text_region& r : widened) {
        // Two carets in line [0, 6) give that line once, and a caret in the next line [6, 10)
        // extends it to [0, 10).
        if (!out.regions.empty() && region_begin(r) <= region_end(out.regions.back())) {
            text_region& last = out.regions.back();
            last = make_region(region_begin(last), std::max(region_end(last), region_end(r)));
            continue;
        }
        out.regions.push_back(r);
    }
    return out;
}

int64_t copy_selection_to_clipboard(TextBufferView* view, px_clipboard_t which) {
    if (!view || view->selection()->regions().empty())
        return 0;
    const region_set& selection = view->selection()->regions();
    const bool whole_lines = every_region_empty(selection);
    const region_set copied = whole_lines ? full_line_regions(*view, selection) : region_set_copy(selection);
    TextBuffer& buffer = view->buffer();
    std::u32string text;
    for (const text_region& r : copied.regions) {
        // Reached by carets in a mixed selection; skipping them also avoids a separator for
        // nothing.
        if (r.a == r.b)
            continue;
        if (!text.empty())
            text += U'\n';
        text += buffer.substr(r);
    }
    // The buffer's last line may have no line feed, but a whole-line copy must end in one.
    if (whole_lines && (text.empty() || text.back() != U'\n'))
        text += U'\n';
    // Counted in code points before the UTF-8 conversion, with separators and an added line feed
    // included.
    const int64_t count = int64_t(text.size());

    clipboard_extra record;
    record.whole_lines = whole_lines;
    record.indentation = indentation_before(*view, selection);
    if (const SP<settings>& values = view->attached_settings())
        values->get_string("syntax", record.syntax);
    const std::string utf8 = utf32_to_utf8(u32_range(text));
    const std::string extra = write_clipboard_extra(record);
    // The 0 matters to cut, which deletes nothing after it.
    if (!px_copy_to_clipboard(which, substring(utf8), substring(), substring(clipboard_extra_format),
                              substring(extra)))
        return 0;
    if (which == px_clipboard_t::system)
        post_status(counted_text("Copied ", count, "character"));
    return count;
}
