// The transient render tree one layout pass builds from the element tree: blocks holding blocks and
// runs of inline content.
#pragma once

#include "core/text/substring.h"
#include "ui/html/dom/font_factory.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zarirevu {

class document;
class dom_node;
class element_node;
struct computed_style;

class render_node {
public:
    virtual ~render_node();
};

class block_context;

enum class inline_item_kind : std::int32_t {
    text,
    line_break,
    word_break,
    image,
    inline_box,
    inline_block,
};

struct inline_item {
    inline_item_kind kind = inline_item_kind::text;
    // Views a text node of the document or a constant (kind text only).
    substring text;
    const computed_style* style = nullptr;
    const dom_node* node = nullptr;
    image_extent image_size;
    // Kind inline_box only.
    std::vector<inline_item> children;
    // Kind inline_block only.
    std::unique_ptr<block_context> block;
};

class inline_context : public render_node {
public:
    std::vector<inline_item> items;
    // The width of the list marker at the start, which hangs left of the content.
    double marker_width = 0;
};

class block_context : public render_node {
public:
    const computed_style* style = nullptr;
    std::vector<std::unique_ptr<render_node>> children;
    const element_node* element = nullptr;
};

// The render tree of an element and its subtree, list markers inserted.
std::unique_ptr<block_context> build_block_context(document& doc, const element_node& element);

// White space that collapses in normal flow: space, tab, line feed, carriage return.
inline bool is_collapsible_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace zarirevu
