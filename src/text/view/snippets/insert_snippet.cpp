// Snippet insertion: expansion per selection, whitespace rules, marks and nested fields.
#include "text/view/snippets/insert_snippet.h"

#include "core/fs/path.h"
#include "text/buffer/buffer/edit_scope.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/auto_whitespace.h"
#include "text/buffer/view/boundary_flags.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_lines.h"
#include "text/buffer/view/view_scrolling.h"
#include "text/syntax/discovery/meta_info_manager.h"

#include <string>

namespace {

// Inserts a snippet at each selected region in turn. The variables are gathered, the content is
// expanded to text with marks, the old text is erased, and tabs and indentation are adjusted
// before the insertion. Marks start as offsets in the expanded text, move with each adjustment,
// become buffer positions and end as points held by the selection. The fields of all regions are
// pooled by index and handed to the selection once, after the last region.
std::u32string to_u32(const std::string& text) {
    return utf8_to_utf32(substring(text.data(), text.size()));
}

std::u32string to_u32(substring text) {
    return utf8_to_utf32(text);
}

std::u32string decimal(int64_t value) {
    return to_u32(std::to_string(value));
}

// The search goes on behind the inserted text, so a replacement containing the pattern is not
// replaced again. The pattern must not be empty, or the loop would not end.
void replace_all(std::u32string& text, std::u32string_view from, std::u32string_view to) {
    for (size_t at = text.find(from); at != std::u32string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Moves every mark after a text change at `at` that inserted `grown` characters.
void shift_marks(std::vector<int64_t>& marks, int64_t at, int64_t grown, bool at_included) {
    for (int64_t& mark : marks)
        if (mark > at || (at_included && mark == at))
            mark += grown;
}

// Soft tabs: each tab becomes tab_size spaces (a fixed count, not aligned to stops).
void expand_tabs(snippet_expansion& expansion, int32_t tab_size) {
    // A negative size is raised to 0, as it would turn into a huge count in size_t; tabs then
    // simply vanish.
    const std::u32string spaces(size_t(std::max(tab_size, 0)), U' ');
    for (size_t at = expansion.text.find(U'\t'); at != std::u32string::npos;
         at = expansion.text.find(U'\t', at + spaces.size())) {
        expansion.text.replace(at, 1, spaces);
        // With four spaces, a tab at 1 grows the text by 3: a mark at 1, before the tab, stays,
        // and one at 2 moves to 5.
        shift_marks(expansion.marks, int64_t(at), int64_t(spaces.size()) - 1, false);
    }
}

// Every line after the first starts with the indentation of the line the snippet goes into.
void indent_lines(snippet_expansion& expansion, const std::u32string& indent) {
    if (indent.empty())
        return;
    for (size_t at = expansion.text.find(U'\n'); at != std::u32string::npos;
         at = expansion.text.find(U'\n', at + 1 + indent.size())) {
        expansion.text.insert(at + 1, indent);
        // A mark right at the start of the line moves too, so a field there begins after the
        // indentation.
        shift_marks(expansion.marks, int64_t(at) + 1, int64_t(indent.size()), true);
    }
}

// Text a transform writes later follows the same whitespace rules.
void adjust_mirror_formats(snippet_expansion& expansion, const buffer_settings& settings,
                           const std::u32string& indent) {
    const std::u32string spaces(size_t(std::max(settings.tab_size, 0)), U' ');
    const std::u32string newline_indent = U"\n" + indent;
    for (snippet_field& field : expansion.fields)
        for (field_mirror& mirror : field.mirrors) {
            // The format still spells the escape as two characters, a backslash and a t, so that
            // pair is searched for and not a real tab.
            if (settings.translate_tabs_to_spaces)
                replace_all(mirror.transform.format, U"\\t", spaces);
            replace_all(mirror.transform.format, U"\\n", newline_indent);
        }
}

} // namespace

snippet_variables snippet_region_variables(TextBufferView& view, const text_region& region,
                                           const snippet_variables& variables, const MetaInfoManager* meta) {
    TextBuffer& buffer = view.buffer();
    const int64_t start = region_begin(region);
    // The caller's variables are the base and are overwritten below, with those from the metadata
    // last and so winning over both. Without a path, the file variables keep whatever the caller
    // gave.
    snippet_variables out = variables;
    const std::u32string selected = buffer.substr(region);
    out[U"SELECTION"] = selected;
    out[U"TM_SELECTED_TEXT"] = selected;
    int32_t row = 0;
    int32_t column = 0;
    buffer.row_col(start, row, column);
    out[U"TM_LINE_INDEX"] = decimal(column);
    out[U"TM_LINE_NUMBER"] = decimal(int64_t(row) + 1);
    const std::string path = buffer.source() ? buffer.source()->path() : std::string();
    if (!path.empty()) {
        const substring whole(path.data(), path.size());
        out[U"TM_DIRECTORY"] = to_u32(path_directory(whole));
        out[U"TM_FILEPATH"] = to_u32(path);
        out[U"TM_FILENAME"] = to_u32(path_file_name(whole));
    }
    out[U"TM_CURRENT_WORD"] = buffer.substr(view_word(view, start));
    out[U"TM_CURRENT_LINE"] = buffer.substr(view_line(view, start));
    out[U"TM_TAB_SIZE"] = decimal(buffer.settings.tab_size);
    out[U"TM_SOFT_TABS"] = buffer.settings.translate_tabs_to_spaces ? U"YES" : U"NO";
    out[U"TM_SCOPE"] = to_u32(buffer.storage().scope_name(start));
    if (meta) {
        // Looked up at region.b, which may be either end of the region, whereas TM_SCOPE is taken
        // at its start.
        const scope_name* scope = buffer.scope_at(region.b);
        const substring scope_text = scope ? scope->text() : substring();
        for (const auto& [name, value] : meta->shell_variables("shellVariables", scope_text))
            out[to_u32(name)] = to_u32(value);
    }
    return out;
}

void insert_snippet(const SP<TextBufferView>& view, int32_t erase_before, u32_range content,
                    const snippet_variables& variables, const MetaInfoManager* meta) {
    snippet_node parsed;
    // Parsing up front makes a snippet with bad syntax return before anything in the buffer
    // changes.
    if (parse_snippet(content, parsed) != snippet_parse_ok)
        return;
    TextBuffer& buffer = view->buffer();
    TextBufferSelection& selection = *view->selection();
    {
        edit_scope edit("Insert Snippet", SP<TextBuffer>(&buffer), false, false);
        // The loop works on a copy of the regions and moves those still to come itself, at its
        // foot.
        std::vector<text_region> regions = selection.regions().regions;
        snippet_field_set new_fields;
        region_set field_area;
        for (size_t i = 0; i < regions.size(); ++i) {
            const text_region region = regions[i];
            const int64_t start = region_begin(region);
            const int64_t end = region_end(region);
            // Must come before the erase, which removes the selected text that some of these
            // variables hold.
            const snippet_variables vars = snippet_region_variables(*view, region, variables, meta);
            snippet_expansion expansion;
            if (!expand_snippet_content(content, vars, expansion))
                return;

            const int64_t pos = std::max<int64_t>(start - erase_before, 0);
            text_region erased{pos, end, -1.0};
            buffer.eraseCharacters(erased);

            // Tabs are expanded before the indentation is added, so tabs copied from the line's
            // own indentation stay as they are.
            if (buffer.settings.translate_tabs_to_spaces)
                expand_tabs(expansion, buffer.settings.tab_size);
            const int64_t line = view_line_start(*view, pos);
            // Read between the erase and the insertion, so the indentation is that of the line the
            // erase leaves behind.
            const std::u32string line_text = buffer.substr({line, view_line_end(*view, pos), -1.0});
            const u32_range lead = leading_whitespace(u32_range(line_text));
            const std::u32string indent(lead.begin, lead.end);
            indent_lines(expansion, indent);
            adjust_mirror_formats(expansion, buffer.settings, indent);
            for (int64_t& mark : expansion.marks)
                mark += pos;

            const int64_t n = buffer.insertCharacters(pos, u32_range(expansion.text), false, true);
            // The last field is left out of the area. Writing the test as j + 1 also suits an
            // empty list, where size() - 1 would wrap round.
            for (size_t j = 0; j + 1 < expansion.fields.size(); ++j)
                for (const auto& [a, b] : expansion.fields[j].regions)
                    region_set_add(field_area, text_region{expansion.marks[a], expansion.marks[b], -1.0});
            show_position(*view, pos + n, show_flag::animate);
            show_position(*view, pos, show_flag::animate);

            // The mark with index m becomes point base + m: with a base of 6, the pair 2 and 3 is
            // stored as 8 and 9.
            const uint32_t base = selection.points().add_points(expansion.marks);
            for (size_t j = 0; j < expansion.fields.size(); ++j) {
                const snippet_field& field = expansion.fields[j];
                // The same j for every selected region gathers the matching parts under one field,
                // which can so cover all carets.
                for (const auto& [a, b] : field.regions)
                    new_fields.add_region(j, base + a, base + b);
                for (const field_mirror& mirror : field.mirrors)
                    new_fields.add_transform(
                        j, snippet_point_transform{base + mirror.source_start, base + mirror.source_end,
                                                   base + mirror.target_start, base + mirror.target_end,
                                                   mirror.transform.regex, mirror.transform.format,
                                                   mirror.transform.flags});
            }

            // The later regions of the copy move as the text before them changed.
            const int64_t delta = n - (end - start) - erase_before;
            for (size_t k = i + 1; k < regions.size(); ++k) {
                text_region& later = regions[k];
                // Growth pushes positions on, those at pos included; shrinking pulls them back,
                // but never before pos. With pos 7 and delta 5, 20 becomes 25; with delta -2, 20
                // becomes 18 and 8 becomes 7.
                auto shift = [&](int64_t& p) {
                    if (delta > 0 && p >= pos)
                        p += delta;
                    else if (delta < 0 && p > pos)
                        p = p < pos - delta ? pos : p + delta;
                };
                shift(later.a);
                shift(later.b);
                later.xpos = -1.0;
            }
        }
        // Set only after the loop, because new_fields fills up region by region, and before the
        // selection call below, which works on the fields put in place here.
        selection.fields().replace_current(new_fields);
        selection.fields().mark_current_points(selection.points());
        selection.select_current_field();
        ++selection.snippet_area().counter;
        selection.snippet_area().regions = field_area.regions;
        // An automatic line the snippet wrote on follows its rules first (a "}" loses a level),
        // then the records of lines the carets left go.
        reindent_auto_whitespace(*view);
        erase_auto_whitespace(*view);
    }
}
