// Finding and erasing trailing white space.
#include "text/buffer/commands/trailing_whitespace.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/storage/model/regex_error.h"

// Finds runs of tabs and blanks at line ends with a regex search and erases them as one named
// edit. The search yields a region set, the view trim may first cut those regions back at carets,
// and the eraser then takes what is left. The trim before a save reads the buffer's settings and
// chooses between the view path and the plain buffer path.
region_set trailing_whitespace_regions(TextBuffer& buffer, bool only_modified) {
    region_set ranges;
    if (only_modified)
        buffer.modified_hunks(make_region(0, buffer.size()), ranges, nullptr);
    else
        region_set_add(ranges, make_region(0, buffer.size()));
    std::vector<text_region> found;
    try {
        buffer.storage().find(U"[\\t ]+$", 0, ranges.regions, found);
    } catch (const RegexError&) {
        // A failed search counts as nothing to trim, so the callers go on with the text unchanged.
        return {};
    }
    region_set out;
    region_set_add_all(out, found);
    return out;
}

void erase_trailing_whitespace(TextBuffer& buffer, const region_set& regions) {
    buffer.begin_edit("trim_trailing_white_space");
    // Last to first: erasing a region shifts only the text after it, so the offsets still to be
    // used stay right.
    for (size_t i = regions.size(); i-- > 0;) {
        text_region r = regions[i];
        if (!region_empty(r))
            buffer.eraseCharacters(r);
    }
    buffer.end_edit();
}

void trim_buffer_trailing_whitespace(TextBuffer& buffer, bool only_modified) {
    erase_trailing_whitespace(buffer, trailing_whitespace_regions(buffer, only_modified));
}

void trim_view_trailing_whitespace(TextBufferView& view, bool trim_on_caret, bool only_modified) {
    region_set found = trailing_whitespace_regions(view.buffer(), only_modified);
    if (!trim_on_caret) {
        const region_set& selection = view.selection()->regions();
        size_t next = 0;
        for (text_region& r : region_set_elements(found)) {
            while (next < selection.size() && region_end(selection[next]) < r.a)
                ++next;
            if (next == selection.size())
                break;
            const int64_t d = region_end(selection[next]);
            // With blanks in [10, 14), a caret at 12 leaves [12, 14) to erase, and one at 14
            // leaves an empty region, which the eraser skips.
            if (r.b >= d)
                r.a = d;
        }
    }
    erase_trailing_whitespace(view.buffer(), found);
}

void trim_on_save(TextBuffer& buffer, TextBufferView* view) {
    const buffer_settings& settings = buffer.settings;
    if (settings.trim_on_save == trim_on_save_mode::none)
        return;
    const bool only_modified = settings.trim_only_modified_white_space && buffer.tracking_active();
    if (view)
        trim_view_trailing_whitespace(*view, settings.trim_on_save != trim_on_save_mode::not_on_caret,
                                      only_modified);
    else
        trim_buffer_trailing_whitespace(buffer, only_modified);
}
