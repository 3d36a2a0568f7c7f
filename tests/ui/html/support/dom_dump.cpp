// Golden dumps of trees and computed styles.
#include "ui/html/support/dom_dump.h"

#include <cstdio>
#include <type_traits>
#include <utility>
#include <vector>

namespace zarirevu {

namespace {

void quoted(std::string& out, substring text) {
    out += '"';
    for (const char* p = text.begin; p != text.end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == '"' || c == '\\') {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        } else {
            out += char(c);
        }
    }
    out += '"';
}

// Pre-order with levels, without recursion.
template <class F>
void walk(const document& doc, F&& visit) {
    if (!doc.root())
        return;
    std::vector<std::pair<const dom_node*, int>> pending{{doc.root(), 0}};
    while (!pending.empty()) {
        auto [node, level] = pending.back();
        pending.pop_back();
        visit(*node, level);
        if (!node->is_element())
            continue;
        const auto& children = static_cast<const element_node*>(node)->children;
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.emplace_back(child->get(), level + 1);
    }
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

void field(std::string& out, const char* name, double value, double initial) {
    if (value != initial)
        out += std::string(" ") + name + "=" + number(value);
}

void color_field(std::string& out, const char* name, argb_color value, argb_color initial) {
    if (value == initial)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value.value);
    out += std::string(" ") + name + "=" + text;
}

template <class T>
void four_fields(std::string& out, const char* name, const T (&values)[4], const T (&initial)[4]) {
    if (values[0] == initial[0] && values[1] == initial[1] && values[2] == initial[2] &&
        values[3] == initial[3])
        return;
    out += std::string(" ") + name + "=";
    for (int i = 0; i < 4; ++i) {
        if constexpr (std::is_same_v<T, argb_color>) {
            char text[16];
            std::snprintf(text, sizeof text, "%08X", values[i].value);
            out += text;
        } else {
            out += number(values[i]);
        }
        if (i < 3)
            out += ',';
    }
}

} // namespace

std::string dump_dom(const document& doc) {
    std::string out;
    walk(doc, [&](const dom_node& node, int level) {
        out.append(std::size_t(level) * 2, ' ');
        if (node.is_element()) {
            const auto& element = static_cast<const element_node&>(node);
            out += element.tag->text().to_string();
            for (const auto& [name, value] : element.attributes) {
                out += ' ' + name->text().to_string() + '=';
                quoted(out, value);
            }
        } else {
            quoted(out, static_cast<const text_node&>(node).text);
        }
        out += '\n';
    });
    return out;
}

std::string dump_styles(const document& doc) {
    const computed_style initial;
    std::string out;
    walk(doc, [&](const dom_node& node, int level) {
        if (!node.is_element())
            return;
        const auto& element = static_cast<const element_node&>(node);
        const computed_style& s = element.style;
        out.append(std::size_t(level) * 2, ' ');
        out += element.tag->text().to_string() + ':';
        field(out, "display", s.display, initial.display);
        field(out, "position", s.position, initial.position);
        color_field(out, "background", s.background_color, initial.background_color);
        field(out, "nowrap", s.white_space, initial.white_space);
        field(out, "bold", s.font_weight, initial.font_weight);
        field(out, "italic", s.font_style, initial.font_style);
        field(out, "size", s.font_size, initial.font_size);
        field(out, "align", s.text_align, initial.text_align);
        field(out, "underline", s.text_decoration, initial.text_decoration);
        color_field(out, "color", s.color, initial.color);
        field(out, "list", s.list_style_type, initial.list_style_type);
        field(out, "top", s.top, initial.top);
        field(out, "right", s.right, initial.right);
        field(out, "bottom", s.bottom, initial.bottom);
        field(out, "left", s.left, initial.left);
        const float margin[4] = {s.margin_top, s.margin_right, s.margin_bottom, s.margin_left};
        const float padding[4] = {s.padding_top, s.padding_right, s.padding_bottom, s.padding_left};
        const float zero[4] = {0, 0, 0, 0};
        four_fields(out, "margin", margin, zero);
        four_fields(out, "padding", padding, zero);
        four_fields(out, "border-style", s.border_style, initial.border_style);
        four_fields(out, "border-width", s.border_width, initial.border_width);
        const argb_color text_color[4] = {s.color, s.color, s.color, s.color};
        four_fields(out, "border-color", s.border_color, text_color);
        four_fields(out, "radius", s.border_radius, initial.border_radius);
        field(out, "line", s.line_height, initial.line_height);
        field(out, "width", s.width, initial.width);
        field(out, "height", s.height, initial.height);
        out += '\n';
    });
    return out;
}

int tree_depth(const document& doc) {
    int deepest = 0;
    walk(doc, [&](const dom_node&, int level) { deepest = level > deepest ? level : deepest; });
    return deepest;
}

} // namespace zarirevu
