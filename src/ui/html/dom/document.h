// One small HTML document: its tree, its names, an arena for the few copied texts, and the fonts it
// asked its host for.
#pragma once

#include "core/memory/atom_table.h"
#include "core/memory/memory_arena.h"
#include "ui/html/dom/dom_node.h"
#include "ui/html/dom/font_factory.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zarirevu {

struct style_state;

class document {
public:
    // Neither is owned; both outlive the document.
    document(font_factory* fonts, image_loader* images);
    document(const document&) = delete;
    document& operator=(const document&) = delete;
    // Gives every face back to the factory first.
    ~document();

    // Created on first call.
    memory_arena& arena();
    atom_table& atoms() { return atoms_; }
    element_node* root() const { return root_.get(); }
    // The previous tree is freed.
    void set_root(std::unique_ptr<element_node> root);
    font_factory* fonts() const { return font_factory_; }
    image_loader* images() const { return image_loader_; }

    // Builds the tree from HTML; the text must outlive the document. Always leaves an html root.
    void load_html(substring text);
    // The whole text as one text node, no markup or reference read.
    void load_text(substring text);

    // Styles every element from the built-in sheet, the host sheet, the document's style elements and
    // style attributes; the root inherits from host_state. Both texts must live through the call.
    void apply_styles(substring builtin_sheet, substring host_sheet, const style_state& host_state);

    // The first family the factory knows, else "serif". weight 1 is bold, style 1 italic. The face
    // lives as long as the document; null only when even "serif" gives none.
    font_face* get_font(std::span<const substring> families, float size, std::int32_t weight,
                        std::int32_t style);
    // The first child of the root whose tag is "body".
    element_node* find_body() const;
    // In document order, an element before its descendants.
    std::vector<element_node*> elements_by_tag(const atom* tag) const;

private:
    std::unique_ptr<element_node> root_;
    atom_table atoms_;
    std::unique_ptr<memory_arena> arena_;
    std::vector<font_face_ptr> faces_;
    font_factory* font_factory_;
    image_loader* image_loader_;
};

} // namespace zarirevu
