// Writing a view's runs as styled HTML.
#include "text/view/clipboard/view_to_html.h"

#include "core/text/unicode.h"
#include "render/color_math.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_fonts.h"
#include "text/syntax/schemes/selector_styler.h"
#include "text/view/render/palette_colour.h"
#include "ui/resources/settings/settings.h"

#include <algorithm>
#include <cstdio>

namespace {

// Walks the chunks under each region and writes them as escaped text, wrapped in a span where a
// run's style departs from the view's plain look. One html_writer gathers the whole output and
// carries the column that tab expansion needs. With the enclosing flag, open_div goes first and
// states the font, colours and tab size that the spans inherit. The regions then follow in the
// order given, and the closing tag comes last.
void append_css_color(color c, std::string& out) {
    char hex[10];
    color_to_hex(c, hex);
    out += hex;
}

// Text inside a double-quoted attribute: a face name must not end the style or open markup.
void append_attribute_text(const std::string& text, std::string& out) {
    for (char c : text) {
        if (c == '"')
            out += "&quot;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
}

// Filled by position in view_to_html, so the first five fields must keep their order. The tab size
// must be at least 1, because it is used as a divisor.
struct html_writer {
    TextBufferView& view;
    uint32_t flags;
    color foreground;
    color background;
    int64_t tab_size;
    int64_t column = 0;
    std::string out;

    void open_div() {
        out += "<div style=\"";
        // Both values keep blanks and line feeds as written; pre-wrap also lets long lines wrap,
        // as they do in a view with word wrap.
        out += view.settings_record.layout.word_wrap ? "white-space:pre-wrap;" : "white-space:pre;";
        font_request font;
        // Without attached settings the request keeps its default face and size.
        if (const SP<settings>& values = view.attached_settings())
            font = read_font_request(*values);
        if (!(flags & html_copy_flags::no_font_size)) {
            char size[64];
            std::snprintf(size, sizeof size, "%f", double(font.size));
            out += "font-size:";
            out += size;
            out += "px;";
        }
        if (!(flags & html_copy_flags::no_font_family)) {
            out += "font-family:";
            append_attribute_text(font.face, out);
            out += ';';
        }
        out += "color:";
        append_css_color(foreground, out);
        out += ";background-color:";
        append_css_color(background, out);
        out +=
            ";-moz-tab-size:" + std::to_string(tab_size) + ";tab-size:" + std::to_string(tab_size) + ";\">";
    }

    // Opens the run's span when it differs from the view's plain text; true when it did.
    bool open_span(const scope_style& style, color run_color) {
        // Compared with the view's foreground, which the div already sets, so plain runs need no
        // span.
        const bool own_color = !same_color(run_color, foreground);
        // An alpha of 0 means no background of its own, whatever the other channels hold.
        const bool own_background = style.background.a != 0 && !same_color(style.background, background);
        if (!own_color && !own_background && style.underline == underline_kind::none && !style.bold &&
            !style.italic && !style.glow)
            return false;
        out += "<span style=\"";
        if (own_color) {
            out += "color:";
            append_css_color(run_color, out);
            out += ';';
        }
        if (own_background) {
            out += "background-color:";
            append_css_color(style.background, out);
            out += ';';
        }
        if (style.underline != underline_kind::none) {
            out += "text-decoration:underline;";
            // CSS draws the underline in the text's colour by default, so a colour is named only
            // when the style's two foregrounds differ.
            if (!same_color(style.base_foreground, style.foreground)) {
                out += "text-decoration-color:";
                append_css_color(style.base_foreground, out);
                out += ';';
            }
            if (style.underline == underline_kind::squiggly)
                out += "text-decoration-style:wavy;";
            else if (style.underline == underline_kind::stippled)
                out += "text-decoration-style:dashed;";
        }
        if (style.bold)
            out += "font-weight:bold;";
        if (style.italic)
            out += "font-style:italic;";
        if (style.glow) {
            out += "text-shadow:0 0 .5em ";
            append_css_color(style.foreground, out);
            out += ';';
        }
        out += "\">";
        return true;
    }

    void write_characters(const char32_t* begin, const char32_t* end) {
        for (const char32_t* p = begin; p != end; ++p) {
            const char32_t c = *p;
            if (c == U'\t' && (flags & html_copy_flags::zarirevu)) {
                // Fills up to the next stop: with a tab size of 4, column 5 gives 4 - 1 = 3
                // blanks, and column 4 gives a full 4.
                const int64_t n = tab_size - column % tab_size;
                for (int64_t i = 0; i < n; ++i)
                    out += "&nbsp;";
                column += n;
                continue;
            }
            // One column per code point, however wide the character is shown.
            ++column;
            if (c == U'&')
                out += "&amp;";
            else if (c == U'<')
                out += "&lt;";
            else if (c == U' ' && (flags & html_copy_flags::zarirevu))
                out += "&nbsp;";
            else
                out += utf32_to_utf8(u32_range(p, p + 1));
        }
    }

    // from and to are offsets inside the chunk, so that a region can begin or end in the middle of
    // a run.
    void write_run(const chunk& c, uint32_t from, uint32_t to) {
        if (c.is_line_break()) {
            out += "<br>";
            // Tab stops are measured from the line's start.
            column = 0;
            return;
        }
        // Stands in when there is no styler or it knows no style for the scope, so the code below
        // needs no null checks.
        static const scope_style plain;
        const scope_style* found = view.styler ? view.styler->style_for_scope(c.scope) : nullptr;
        const scope_style& style = found ? *found : plain;
        // A palette picks its colour from the characters of the whole chunk, not just the selected
        // part, so a run cut by the region keeps the colour it has in the view. Without a style
        // the view's foreground is used, which open_span treats as plain.
        const color run_color =
            style.palette ? color::from_rgba8(palette_colour(
                                *style.palette, u32_range(c.characters(), c.characters() + c.count)))
            : found       ? style.foreground
                          : foreground;
        const bool span = open_span(style, run_color);
        write_characters(c.characters() + from, c.characters() + to);
        if (span)
            out += "</span>";
    }

    void write_region(const text_region& region) {
        TokenStorage& storage = view.buffer().storage();
        // Regions may reach past the text; after clamping, one that lies wholly outside is empty
        // and writes nothing.
        const int64_t begin = std::clamp<int64_t>(region_begin(region), 0, storage.size());
        const int64_t end = std::clamp<int64_t>(region_end(region), 0, storage.size());
        if (begin >= end)
            return;
        // Styles come from the chunks' scopes, so the text is tokenised up to the region's end
        // before a cursor is taken into the tree.
        storage.tokenise_to(end);
        chunk_tree& tree = storage.tree();
        chunk_cursor at = storage.locate(begin);
        int64_t position = begin;
        while (position < end && !tree.is_end(at)) {
            const chunk* c = tree.chunk_at(at);
            // Phantom chunks are not part of the region's text, so they are passed over without
            // moving position. The second test skips a cursor that stands at its chunk's end.
            if (!c->is_phantom() && c->count > at.offset) {
                // In a chunk of 10 entered at offset 3 with 4 characters left in the region, this
                // takes min(7, 4) = 4 and writes offsets 3 to 7.
                const uint32_t take = uint32_t(std::min<int64_t>(c->count - at.offset, end - position));
                write_run(*c, at.offset, at.offset + take);
                position += take;
            }
            at = tree.next_text_chunk(at);
        }
    }
};

} // namespace

std::string view_to_html(TextBufferView& view, const region_set& regions, uint32_t flags) {
    // The tab size is raised to at least 1, since a setting of 0 would divide by zero in the tab
    // expansion.
    html_writer writer{view, flags, view.settings_record.globals.foreground,
                       view.settings_record.globals.background,
                       std::max<int64_t>(view.buffer().settings.tab_size, 1)};
    if (flags & html_copy_flags::enclosing_tags)
        writer.open_div();
    for (const text_region& r : regions.regions)
        writer.write_region(r);
    if (flags & html_copy_flags::enclosing_tags)
        writer.out += "</div>";
    // A member is not moved implicitly on return, so without the move the whole text would be
    // copied.
    return std::move(writer.out);
}
