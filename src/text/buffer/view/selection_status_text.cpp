// The status text a view shows for its selection: the caret's line and column, the size of a
// selection, the regions with their sum, the place among find results and the snippet field.
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/view/text_buffer_view.h"
#include "ui/resources/settings/settings.h"

#include <sstream>

namespace {

// The whole text reads as one number; leading white space is allowed.
bool read_number(const std::string& text, double& out) {
    std::istringstream in(text);
    in >> out;
    // Reaching the end of the text is what proves that nothing follows the number: "12" passes,
    // while "12 " and "12abc" stop early and are refused. Empty text fails the read itself.
    return !in.fail() && in.eof();
}

// A string value takes precedence; a boolean is tried when no string is found, and maps to
// "enabled" or "disabled". Without settings the answer is "enabled".
std::string show_line_column(const SP<settings>& values) {
    std::string mode = "enabled";
    bool on = true;
    if (values && !values->get_string("show_line_column", mode) && values->get_bool("show_line_column", on))
        mode = on ? "enabled" : "disabled";
    return mode;
}

// Gives the place of the selection among the results when its two ends equal a result's ends as
// stored, so the same span selected in the opposite direction gets the plain count. A lone result
// reads "1 match" even when selected.
std::string find_text(const region_set& found, const region_set& selection) {
    const size_t n = found.size();
    if (selection.size() == 1 && n >= 2)
        for (size_t i = 0; i < n; ++i)
            if (found[i].a == selection[0].a && found[i].b == selection[0].b)
                return std::to_string(i + 1) + " of " + std::to_string(n) + " matches";
    if (n == 1)
        return "1 match";
    return std::to_string(n) + " matches";
}

std::string caret_text(TextBufferView& view, int64_t p) {
    TextBuffer& buffer = view.buffer();
    const SP<settings>& values = view.attached_settings();
    int32_t row = 0, column = 0;
    buffer.row_col(p, row, column);
    std::string column_type = "virtual";
    if (values)
        values->get_string("selection_description_column_type", column_type);
    int64_t shown = column;
    // The virtual column is found by walking the line from its start, so past 16383 code points
    // the plain column is shown instead of paying for the walk.
    if (column_type == "virtual" && column <= 16383) {
        // At least 1, because the tab step below divides by it.
        const int64_t tab = std::max(buffer.settings.tab_size, 1);
        shown = 0;
        // A tab moves on to the next multiple of the tab size. With size 4 and the caret after "a"
        // and a tab, shown goes 0, 1, 4, and the text says column 5.
        for (int64_t q = p - column; q < p; ++q)
            shown = buffer.char_at(q) == U'\t' ? shown + tab - shown % tab : shown + 1;
    }
    const std::string mode = show_line_column(values);
    if (mode == "enabled")
        return "Line " + std::to_string(row + 1) + ", Column " + std::to_string(shown + 1);
    if (mode == "compact")
        return std::to_string(row + 1) + ", " + std::to_string(shown + 1);
    return {};
}

std::string regions_text(TextBuffer& buffer, const region_set& selection) {
    const size_t n = selection.size();
    std::string out = std::to_string(n) + " selection regions";
    if (n < 2 || n > 999)
        return out;
    double sum = 0;
    for (const text_region& r : selection.regions) {
        const int64_t length = region_length(r);
        double number = 0;
        // One region that is empty, long or not a number drops the whole sum, so a partial total
        // is not shown. The length is tested first, which keeps long regions from being copied out
        // as text.
        if (length == 0 || length >= 128 || !read_number(buffer.region_text(r), number))
            return out;
        sum += number;
    }
    std::ostringstream written;
    written << sum;
    return out + " (sum=" + written.str() + ")";
}

} // namespace

// Find results come first whenever the "find" key exists, even if there is just a caret; then come
// a lone caret, a single selection and several regions. The snippet field is appended to whichever
// text was chosen, or stands alone.
std::string TextBufferView::selection_description() {
    TextBuffer& buffer = *buffer_;
    const region_set& selection = selection_->regions();
    keyed_region_map& keyed = selection_->keyed_regions();
    std::string text;
    const auto find = keyed.find(region_key(substring("find")));
    if (find != keyed.end()) {
        text = find_text(find->second.regions, selection);
    } else if (selection.size() == 1 && region_empty(selection[0])) {
        text = caret_text(*this, selection[0].b);
    } else if (selection.size() == 1) {
        const int64_t breaks =
            buffer.line_breaks_in(make_region(region_begin(selection[0]), region_end(selection[0])));
        // Lines are counted as breaks plus one, so a selection with one break reads "2 lines, "
        // even when it ends right after that break.
        if (breaks > 0)
            text = std::to_string(breaks + 1) + " lines, ";
        const int64_t length = region_length(selection[0]);
        text += length == 1 ? std::string("1 character selected")
                            : std::to_string(length) + " characters selected";
    } else if (selection.size() > 1) {
        text = regions_text(buffer, selection);
    }
    const snippet_field_set& fields = selection_->fields();
    if (fields.fields.size() > 1) {
        if (!text.empty())
            text += " - ";
        // current counts from 0, so the first of three fields reads "Field 1 of 3".
        text += "Field " + std::to_string(fields.current + 1) + " of " + std::to_string(fields.fields.size());
    }
    return text;
}
