// Building the render tree: blocks, inline items of decorated and plain inline elements, list markers.
#include "ui/html/layout/render_tree.h"

#include "ui/html/dom/computed_style.h"
#include "ui/html/dom/document.h"
#include "ui/html/dom/html_atoms.h"
#include "ui/html/layout/layout_result.h"

namespace zarirevu {

// Turns an element's subtree into blocks that hold child blocks and runs of inline items.
// build_block_context walks the children and recurses for blocks, list items and inline blocks,
// while the append functions flatten plain inline elements into the run around them. A decorated
// inline element becomes a box item with children of its own. A list marker goes in once its
// item's block is complete, because its place depends on the finished content. The tree keeps raw
// pointers to nodes and styles, so the document must outlive it.
render_node::~render_node() = default;

namespace {

// The glyph and a no-break space, so the marker keeps its gap to the content.
constexpr const char* marker_texts[] = {"\xE2\x80\xA2\xC2\xA0", "\xE2\x97\xA6\xC2\xA0",
                                        "\xE2\x96\xAA\xC2\xA0"};

// Decides whether an inline element needs a box of its own. One of these properties is enough; an
// element with none of them dissolves into its parent's run.
bool is_decorated(const computed_style& s) {
    // Written as negations so that a padding that is not a number counts as set.
    const bool padded = !(s.padding_top == 0) || !(s.padding_right == 0) || !(s.padding_bottom == 0) ||
                        !(s.padding_left == 0);
    return padded || !is_transparent(s.background_color) || border_of(s).visible() || s.position == 1 ||
           s.white_space == 1;
}

inline_item text_item(substring text, const computed_style* style, const dom_node* node) {
    inline_item item;
    item.kind = inline_item_kind::text;
    item.text = text;
    item.style = style;
    item.node = node;
    return item;
}

// Builds a whole block tree under the item, so the surrounding run sees a single item however much
// the element contains.
inline_item inline_block_item(document& doc, const element_node& element) {
    inline_item item;
    item.kind = inline_item_kind::inline_block;
    item.style = &element.style;
    item.node = &element;
    item.block = build_block_context(doc, element);
    return item;
}

inline_item image_item(document& doc, const element_node& element) {
    inline_item item;
    item.kind = inline_item_kind::image;
    item.style = &element.style;
    item.node = &element;
    item.image_size = {element.style.width, element.style.height};
    const substring* source = element.attribute(predefined_atoms().src);
    // Only a negative dimension is filled in, each on its own and without scaling: a style of 100
    // by -1 and a natural size of 40 by 30 give 100 by 30. Without a src attribute or an image
    // source the negative value stays.
    if (source && (item.image_size.width < 0 || item.image_size.height < 0) && doc.images()) {
        const image_extent natural = doc.images()->image_size(*source);
        if (item.image_size.width < 0)
            item.image_size.width = natural.width;
        if (item.image_size.height < 0)
            item.image_size.height = natural.height;
    }
    return item;
}

void append_inline_element(document& doc, const element_node& element, std::vector<inline_item>& items);

void append_inline_children(document& doc, const element_node& element, std::vector<inline_item>& items) {
    for (const auto& child : element.children) {
        if (!child->is_element()) {
            // Text takes the style of the element directly around it, which is how a flattened
            // element still affects its words.
            items.push_back(
                text_item(static_cast<const text_node&>(*child).text, &element.style, child.get()));
            continue;
        }
        const auto& child_element = static_cast<const element_node&>(*child);
        if (child_element.style.display == display_inline_block)
            items.push_back(inline_block_item(doc, child_element));
        else if (child_element.style.display == display_inline)
            append_inline_element(doc, child_element, items);
    }
}

void append_inline_element(document& doc, const element_node& element, std::vector<inline_item>& items) {
    const html_atoms& names = predefined_atoms();
    // The tag is tested before the decoration, so an image with padding or a border still becomes
    // an image item and not a box.
    if (element.tag == names.br || element.tag == names.wbr) {
        inline_item item;
        item.kind = element.tag == names.br ? inline_item_kind::line_break : inline_item_kind::word_break;
        item.style = &element.style;
        item.node = &element;
        items.push_back(std::move(item));
        return;
    }
    if (element.tag == names.img) {
        items.push_back(image_item(doc, element));
        return;
    }
    if (!is_decorated(element.style)) {
        append_inline_children(doc, element, items);
        return;
    }
    inline_item box;
    box.kind = inline_item_kind::inline_box;
    box.style = &element.style;
    box.node = &element;
    append_inline_children(doc, element, box.children);
    // inline_item owns a unique_ptr and therefore can only be moved.
    items.push_back(std::move(box));
}

// An item of another kind counts at once, even an empty box. A text counts from its first byte
// that does not collapse, so a line feed and two spaces are no content, while a marker inserted
// earlier is.
bool has_content(const inline_context& context) {
    for (const inline_item& item : context.items) {
        if (item.kind != inline_item_kind::text)
            return true;
        for (const char* c = item.text.begin; c != item.text.end; ++c)
            if (!is_collapsible_space(*c))
                return true;
    }
    return false;
}

// The first inline context with content, in order and descending into child blocks; the first inline
// context at all is kept in `first` for when none has content.
inline_context* first_inline_with_content(block_context& block, inline_context*& first) {
    for (auto& child : block.children) {
        if (auto* context = dynamic_cast<inline_context*>(child.get())) {
            if (!first)
                first = context;
            if (has_content(*context))
                return context;
        } else if (auto* nested = dynamic_cast<block_context*>(child.get())) {
            // The same `first` is handed down, and it is set only while null, so it stays the
            // earliest context in document order.
            if (inline_context* found = first_inline_with_content(*nested, first))
                return found;
        }
    }
    return nullptr;
}

// For an item holding a line feed and then a paragraph, the marker lands in the paragraph's run,
// beside its words, and not in the blank run before it. An item without any run gets no marker.
void insert_list_marker(block_context& block, const element_node& element) {
    inline_context* first = nullptr;
    inline_context* target = first_inline_with_content(block, first);
    if (!target)
        target = first;
    if (!target)
        return;
    const std::int32_t type = element.style.list_style_type;
    // Types 0 to 2 pick their own entry; any other value, such as -1 or 7, uses entry 0, which
    // keeps the index in range.
    const substring marker(marker_texts[type >= 0 && type <= 2 ? type : 0]);
    target->items.insert(target->items.begin(), text_item(marker, &element.style, &element));
    target->marker_width = element.style.font ? element.style.font->width(marker) : 0;
}

} // namespace

// Neighbouring inline children share one run, and a block or list item ends it: text, a paragraph
// and more text give a run, a block and a run.
std::unique_ptr<block_context> build_block_context(document& doc, const element_node& element) {
    auto block = std::make_unique<block_context>();
    block->style = &element.style;
    block->element = &element;
    inline_context* current = nullptr;
    // Opens a run only when one is needed, so block children next to each other get no empty run
    // between them. `current` stays valid while the vector grows, because the vector moves the
    // owning pointers and not the contexts.
    auto current_inline = [&]() -> inline_context& {
        if (!current) {
            auto context = std::make_unique<inline_context>();
            current = context.get();
            block->children.push_back(std::move(context));
        }
        return *current;
    };
    for (const auto& child : element.children) {
        if (!child->is_element()) {
            current_inline().items.push_back(
                text_item(static_cast<const text_node&>(*child).text, &element.style, &element));
            continue;
        }
        const auto& child_element = static_cast<const element_node&>(*child);
        switch (child_element.style.display) {
        case display_inline:
            append_inline_element(doc, child_element, current_inline().items);
            break;
        case display_inline_block:
            current_inline().items.push_back(inline_block_item(doc, child_element));
            break;
        case display_block:
            block->children.push_back(build_block_context(doc, child_element));
            // Without this reset, later inline content would join the run before the block and
            // lose its place in the order.
            current = nullptr;
            break;
        case display_list_item: {
            std::unique_ptr<block_context> item = build_block_context(doc, child_element);
            insert_list_marker(*item, child_element);
            block->children.push_back(std::move(item));
            current = nullptr;
            break;
        }
        // Any other display value adds nothing and leaves `current` alone, so the content on both
        // sides shares a run.
        default:
            break;
        }
    }
    return block;
}

} // namespace zarirevu
