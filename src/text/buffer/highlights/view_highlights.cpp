// Gathering a view's highlights, caret lines, gutter icons and modification marks for a paint.
#include "text/buffer/highlights/view_highlights.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/commands/markup_tags.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/view/boundary_flags.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/snippets/regex/regex_transforms.h"
#include "text/syntax/schemes/scope_style.h"
#include "ui/resources/volumes/resource_path.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// Turns a view's selection, keyed region sets and settings into plain lists that a paint can draw
// from. The list builders do not call one another: each takes the view and reads the selection and
// settings afresh. Keyed entries pass a visibility test and then a colour choice, while bracket,
// tag and word matches are worked out from the selection itself. The order of calls matters in one
// place, where the word pattern is stored in the selection before its matches are asked for.
color mix(color x, color y, float wx) {
    const float wy = 1 - wx;
    return color{x.r * wx + y.r * wy, x.g * wx + y.g * wy, x.b * wx + y.b * wy, x.a * wx + y.a * wy};
}

// One kind wins when several flags are set, in the order stippled, squiggly, solid: flags 0x800
// and 0x200 together give 2.
int32_t underline_of(int32_t flags) {
    if (flags & highlight_flag::stippled_underline)
        return 2;
    if (flags & highlight_flag::squiggly_underline)
        return 3;
    if (flags & highlight_flag::solid_underline)
        return 1;
    return 0;
}

bool keyed_entry_drawn(const region_entry& entry, bool zoomed) {
    if (!entry.scope || (entry.flags & highlight_flag::hidden) || entry.regions.empty())
        return false;
    // An empty scope has no style to look up, so such an entry is drawn only if highlight_colour
    // is set.
    if (entry.scope->text().size() == 0 && !(entry.flags & highlight_flag::highlight_colour))
        return false;
    return !((entry.flags & highlight_flag::hide_on_minimap) && zoomed);
}

// The entry must have passed keyed_entry_drawn, because the last branch reads entry.scope without
// a null test. find_area takes precedence over highlight_colour, and both take precedence over the
// scope's style.
region_highlight keyed_highlight(TextBufferView& view, const region_entry& entry, bool zoomed) {
    const scheme_globals& globals = view.settings_record.globals;
    region_highlight h;
    color fill{0, 0, 0, 1}, outline{0, 0, 0, 1};
    bool filled = false;
    if (entry.flags & highlight_flag::find_area) {
        fill = outline = globals.find_area_style.foreground;
        filled = true;
    } else if (entry.flags & highlight_flag::highlight_colour) {
        fill = outline = globals.highlight_style.background;
        filled = true;
    } else {
        const substring scope = entry.scope->text();
        const scope_style* style = view.style_for_scope(scope);
        h.style = style;
        const color foreground = style ? style->foreground : globals.foreground;
        // A background with zero alpha counts as no background, so the foreground is used for
        // outline and fill instead.
        const bool has_background = style && style->background.a > 0;
        const color background = has_background ? style->background : globals.background;
        const color modified = view.settings_record.background_modifier.apply(background);
        // The length test has to come first, since the view reads seven characters from
        // scope.begin. Scopes with this prefix leave filled false and use the foreground for both
        // colours, even if their style has a background.
        if (scope.size() >= 7 && std::string_view(scope.begin, 7) == "region.") {
            fill = outline = foreground;
        } else {
            fill = outline = has_background ? modified : foreground;
            filled = true;
            // Softens the fill towards the global background while the outline keeps the full
            // modified colour. With a style red of 1.0 over a global red of 0.2, the fill's red is
            // 0.75 + 0.05 = 0.8.
            if (!(entry.flags & highlight_flag::no_fill) && has_background)
                fill = mix(style->background, globals.background, 0.75f);
        }
    }
    // Another scale than 1 overrides no_fill, so an entry that is only outlined at normal size may
    // be filled when zoomed. Entries whose filled is false stay unfilled either way.
    h.fill_allowed = zoomed || !(entry.flags & highlight_flag::no_fill);
    h.filled = filled && h.fill_allowed;
    // Either flag turns on drawing of empty regions, so draw_empty_as_bar works without draw_empty
    // being set too.
    h.draw_empty = (entry.flags & (highlight_flag::draw_empty | highlight_flag::draw_empty_as_bar)) != 0;
    h.empty_as_bar = (entry.flags & highlight_flag::draw_empty_as_bar) != 0;
    h.outlined = !(entry.flags & highlight_flag::no_outline);
    h.fill_colour = fill.to_rgba8();
    h.outline_colour = outline.to_rgba8();
    h.underline = underline_of(entry.flags);
    h.regions = region_set_copy(entry.regions);
    return h;
}

} // namespace

// The tolerance absorbs float rounding: a zoom of 1.0005 still counts as unscaled, 0.5 does not.
bool view_zoomed(const TextBufferView& view) {
    return std::fabs(double(view.zoom) - 1.0) > 0.001;
}

std::u32string match_selection_pattern(TextBufferView& view) {
    const region_set& selection = view.selection()->regions();
    if (selection.size() != 1)
        return {};
    const text_region& r = selection[0];
    const int64_t begin = region_begin(r), end = region_end(r);
    // Rejects a bare caret and also bounds the text that is copied and escaped below.
    if (end - begin < 1 || end - begin > 4000)
        return {};
    if (!(boundary_class(view, begin) & boundary::word_begin))
        return {};
    const text_region word = view_word(view, begin);
    // Both ends must agree with the word found at begin. Selecting "foo" inside "foobar" passes
    // the word_begin test but fails here, because the word ends three characters later.
    if (word.a != begin || word.b != end)
        return {};
    const std::u32string text = view.buffer().substr(make_region(begin, end));
    // Escaping makes the word's characters match literally, and the \b on both sides keeps it from
    // matching inside longer words.
    return U"\\b" + regex_escape(u32_range(text)) + U"\\b";
}

view_highlights build_view_highlights(TextBufferView& view, text_region visible) {
    view_highlights out;
    TextBuffer& buffer = view.buffer();
    TextBufferSelection& selection = *view.selection();
    const view_settings& s = view.settings_record;
    const region_set& regions = selection.regions();
    const bool one_caret = regions.size() == 1 && region_empty(regions[0]);
    const bool zoomed = view_zoomed(view);

    if (s.match_brackets && one_caret) {
        const int64_t p = regions[0].b;
        const text_region pair = buffer.find_enclosing_brackets(p, uint32_t(buffer.bracket_flags), 4000);
        // Equal ends mean that no pair was found. This has to be tested separately, as the
        // position test below could hold for such a pair too.
        const bool found = pair.a != pair.b;
        // The caret touches a bracket on either side of it: for a pair from 10 to 20 these are
        // positions 10, 11, 19 and 20. With match_brackets_content, a caret anywhere within the
        // pair will do.
        const bool at_bracket = p == pair.a || p == pair.a + 1 || p == pair.b - 1 || p == pair.b;
        if (found && (s.match_brackets_content || at_bracket))
            out.brackets = pair;
    }

    // The scope test comes before the tag search, so the search runs only for a caret inside a
    // tag.
    if (s.match_tags && one_caret && buffer.match_selector(regions[0].b, "meta.tag")) {
        tag_info open, close;
        if (find_enclosing_tags(buffer, regions[0].b, 40000, open, close, false)) {
            out.open_tag = open.whole;
            out.close_tag = close.whole;
        }
    }

    for (const auto& [key, entry] : selection.keyed_regions())
        if (keyed_entry_drawn(entry, zoomed))
            out.regions.push_back(keyed_highlight(view, entry, zoomed));

    // While a "find" region set exists, the selected word's matches are not shown, and the
    // selection's match pattern is left as it was.
    const bool find_shown = selection.keyed_regions().count(region_key(substring("find"))) != 0;
    if (!find_shown && s.match_selection) {
        const std::u32string pattern = match_selection_pattern(view);
        // Set even when empty, so that an earlier word's pattern does not linger. It must precede
        // match_regions, which takes no pattern argument.
        selection.set_match_pattern(pattern);
        if (!pattern.empty()) {
            region_highlight h;
            // Matches already held by a selected region are left out, so only the other
            // occurrences get an outline. If none remain, no entry is added.
            for (const text_region& r : selection.match_regions(visible).regions)
                if (!region_set_find_containing(regions, r))
                    region_set_push_back(h.regions, r);
            if (!h.regions.empty()) {
                h.fill_colour = h.outline_colour = s.globals.highlight_style.background.to_rgba8();
                h.outlined = 1;
                out.regions.push_back(std::move(h));
            }
        }
    }
    return out;
}

// A bare name such as "dot" becomes "dot.png" in the shipped common folder; a name with a slash is
// used as it stands, extension included. The path check runs on the joined result, so both forms
// pass through it, and gutter_icon_requests skips an icon whose path comes back empty.
std::string gutter_icon_path(substring icon) {
    const std::string name(icon.begin, icon.size());
    const std::string path =
        name.find('/') != std::string::npos ? name : "Packages/Duduz - Uvozuzu/common/" + name + ".png";
    if (!is_plain_resource_path(substring(path)))
        return {};
    return "res://" + path;
}

// Gives one entry per region, in selection order and without merging, so two carets on one line
// yield the same entry twice.
line_list caret_lines(TextBufferView& view, bool blink) {
    TextBuffer& buffer = view.buffer();
    const view_settings& s = view.settings_record;
    line_list out;
    for (const text_region& r : view.selection()->regions().regions) {
        if (region_empty(r)) {
            if (s.layout.word_wrap) {
                const text_region line = buffer.full_line(r.b);
                out.emplace_back(line.a, line.b);
            } else {
                const int64_t start = buffer.line_start(r.b);
                out.emplace_back(start, start);
            }
            continue;
        }
        int64_t p = r.b;
        // A forward region ending at a line start shows the point: for 5 to 10 with a line
        // starting at 10, stepping back to 9 marks the line before. As a < b, the step never goes
        // below the region's start.
        if (r.a < r.b && (s.inverse_caret != blink))
            p = r.b - 1;
        const text_region line = buffer.full_line(p);
        out.emplace_back(line.a, line.b);
    }
    return out;
}

std::vector<gutter_icon_request> gutter_icon_requests(TextBufferView& view, text_region visible) {
    TextBuffer& buffer = view.buffer();
    std::vector<gutter_icon_request> out;
    for (const auto& [key, entry] : view.selection()->keyed_regions()) {
        if (!entry.scope || !entry.icon)
            continue;
        const std::string path = gutter_icon_path(entry.icon->text());
        if (path.empty())
            continue;
        const scope_style* style = view.style_for_scope(entry.scope->text());
        const rgba8 tint = (style ? style->foreground : view.settings_record.globals.foreground).to_rgba8();
        const std::vector<text_region>& list = entry.regions.regions;
        // Both binary searches rely on the region set being sorted by region_less, and they keep
        // the cost low when a set has many regions outside the visible text.
        auto first = std::lower_bound(list.begin(), list.end(),
                                      make_region(region_begin(visible), region_begin(visible)), region_less);
        auto last = std::upper_bound(list.begin(), list.end(),
                                     make_region(region_end(visible), region_end(visible)), region_less);
        for (auto it = first; it < last; ++it)
            out.push_back({buffer.line_start(region_begin(*it)), path, tint});
    }
    // Line order; at one line the earlier entry first.
    std::stable_sort(out.begin(), out.end(), [](const gutter_icon_request& x, const gutter_icon_request& y) {
        return x.line_start < y.line_start;
    });
    return out;
}

std::vector<uint32_t> modification_marks(TextBufferView& view, text_region visible, int64_t& first_row) {
    TextBuffer& buffer = view.buffer();
    const uint8_t mode = view.settings_record.mini_diff;
    // Set before the early return, so the caller gets a valid row even when there are no marks.
    first_row = buffer.storage().row_at(region_begin(visible));
    if (!buffer.tracking_active() || mode == 1)
        return {};
    std::vector<text_region> lines;
    const int64_t first = buffer.line_start(region_begin(visible));
    const int64_t last_start = buffer.line_start(region_end(visible));
    // The hunk reaching into the view from above, as one context region.
    const text_region above = buffer.modified_region(make_region(first, first));
    // With first at 100 and a hunk starting at 60, the extra region runs from 60 to 99, stopping
    // before the first visible line.
    const bool lead = first > 0 && above.a < first;
    if (lead)
        lines.push_back(make_region(above.a, first - 1));
    for (int64_t p = first;;) {
        lines.push_back(make_region(p, buffer.line_end(p)));
        const int64_t next = buffer.full_line_end(p);
        // Stops after the last visible line, when the position no longer advances, or at the end
        // of the buffer. A buffer ending in a line feed has one more, empty line at its end, which
        // is why reaching the size stops the loop only if that position is not a line start.
        if (p >= last_start || next <= p || next > buffer.size() ||
            (next == buffer.size() && !buffer.at_line_start(next)))
            break;
        p = next;
    }
    // And the one reaching below.
    const int64_t after = buffer.full_line_end(lines.back().b);
    if (after < buffer.size()) {
        const text_region below = buffer.modified_region(make_region(after, after));
        if (below.b > after)
            lines.push_back(make_region(after, below.b));
    }
    // Makes sure that a visible range reaching the buffer's end has a region ending there, if need
    // be an empty one.
    if (region_end(visible) == buffer.size() && lines.back().b != buffer.size())
        lines.push_back(make_region(buffer.size(), buffer.size()));
    const std::vector<int32_t> kinds = buffer.tracker().line_kinds(lines);
    // The mark of the leading context region is dropped so that marks[0] belongs to first_row.
    // This relies on line_kinds giving one kind per region, in order. Marks of regions added after
    // the visible lines stay at the tail, so the result can be longer than the number of visible
    // lines.
    std::vector<uint32_t> marks(kinds.begin() + (lead ? 1 : 0), kinds.end());
    return marks;
}
