// The layout tests' face, images, styled documents and dump.
#include "ui/html/support/layout_support.h"

#include "ui/html/style/cascade.h"
#include "ui/html/style/style_state.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zarirevu {

double fixed_face::width(substring text) {
    std::size_t code_points = 0;
    for (const char* c = text.begin; c != text.end; ++c)
        if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80)
            ++code_points;
    return double(code_points) * size_ / 2;
}

image_extent sized_images::image_size(substring source) {
    const std::string text = source.to_string();
    int width = 0, height = 0;
    if (std::sscanf(text.c_str(), "%dx%d", &width, &height) == 2)
        return {double(width), double(height)};
    return {};
}

styled_document::styled_document(std::string html, const std::string& host_css)
    : source_(std::move(html)), host_css_(host_css), images_(new sized_images) {
    doc_ = std::make_unique<document>(&fonts_, images_.get());
    doc_->load_html(substring(source_));
    style_state host;
    host.line_height = {1, css_unit::em};
    doc_->apply_styles(substring(builtin_style_sheet), substring(host_css_), host);
}

namespace {

std::string layout_number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string corners(const document_rect& r) {
    return layout_number(r.x0) + "," + layout_number(r.y0) + " " + layout_number(r.x1) + "," +
           layout_number(r.y1);
}

std::string tag_of(const dom_node* node) {
    if (!node)
        return "(none)";
    if (!node->is_element())
        return "#text";
    return static_cast<const element_node*>(node)->tag->text().to_string();
}

} // namespace

std::string dump_layout(const layout_result& result) {
    std::string out;
    for (const layout_line& line : result.lines) {
        out += "line " + corners(line.bounds) + " base " + layout_number(line.baseline) + "\n";
        for (const layout_run& run : line.runs) {
            out +=
                "  " + (run.text.empty() ? "<" + tag_of(run.node) + ">" : "'" + run.text.to_string() + "'");
            out += " " + corners(run.box) + "\n";
        }
    }
    for (const paint_box& box : result.boxes) {
        char background[16];
        std::snprintf(background, sizeof background, "%08X", box.background.value);
        out += "box " + tag_of(box.element) + " " + corners(box.box) + " bg " + background;
        static const char* const sides = "trbl";
        std::string border;
        for (int side = 0; side < 4; ++side)
            if (box.border.widths[side] > 0)
                border += sides[side];
        if (!border.empty())
            out += " border " + border;
        std::string rounded;
        for (int corner = 0; corner < 4; ++corner)
            rounded += box.radii[corner] > 0 ? "r" : "-";
        if (rounded != "----")
            out += " radii " + rounded;
        out += "\n";
    }
    out += "size " + layout_number(result.size.x) + "," + layout_number(result.size.y) + "\n";
    return out;
}

} // namespace zarirevu
