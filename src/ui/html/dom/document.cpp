// The document: tree, names, arena and fonts.
#include "ui/html/dom/document.h"

#include "ui/html/dom/html_atoms.h"

namespace zarirevu {

font_face::~font_face() = default;
font_factory::~font_factory() = default;
image_loader::~image_loader() = default;

void font_face_deleter::operator()(font_face* face) const {
    if (face)
        factory->destroy_face(face);
}

document::document(font_factory* fonts, image_loader* images)
    : atoms_(4096, 4096), font_factory_(fonts), image_loader_(images) {
    insert_predefined_atoms(atoms_);
}

document::~document() {
    // Faces go back to the factory first; then the arena, the atom table and the tree.
    faces_.clear();
}

memory_arena& document::arena() {
    if (!arena_)
        arena_ = std::make_unique<memory_arena>(4096, 4096);
    return *arena_;
}

void document::set_root(std::unique_ptr<element_node> root) {
    root_ = std::move(root);
}

font_face* document::get_font(std::span<const substring> families, float size, std::int32_t weight,
                              std::int32_t style) {
    const std::int32_t bits = (weight == 1 ? font_style_bold : 0) | (style == 1 ? font_style_italic : 0);
    font_face_ptr face;
    for (const substring family : families) {
        if (font_factory_->font_exists(family)) {
            // The first family the factory knows decides, even when it then makes no face.
            face = font_factory_->create_face(family, size, bits);
            break;
        }
    }
    if (!face)
        face = font_factory_->create_face(substring("serif"), size, bits);
    if (!face)
        return nullptr;
    faces_.push_back(std::move(face));
    return faces_.back().get();
}

element_node* document::find_body() const {
    if (!root_)
        return nullptr;
    const atom* body = predefined_atoms().body;
    for (const auto& child : root_->children)
        if (child->is_element() && static_cast<element_node*>(child.get())->tag == body)
            return static_cast<element_node*>(child.get());
    return nullptr;
}

std::vector<element_node*> document::elements_by_tag(const atom* tag) const {
    std::vector<element_node*> found;
    if (!root_)
        return found;
    // Pre-order without recursion: children pushed last to first come off first to last.
    std::vector<element_node*> pending{root_.get()};
    while (!pending.empty()) {
        element_node* element = pending.back();
        pending.pop_back();
        if (element->tag == tag)
            found.push_back(element);
        for (auto child = element->children.rbegin(); child != element->children.rend(); ++child)
            if ((*child)->is_element())
                pending.push_back(static_cast<element_node*>(child->get()));
    }
    return found;
}

} // namespace zarirevu
