// Element and text nodes.
#include "ui/html/dom/dom_node.h"

namespace zarirevu {

dom_node::~dom_node() = default;

element_node::~element_node() {
    // Descendants are taken apart one by one, so a deep tree never recurses through destructors.
    std::vector<std::unique_ptr<dom_node>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<dom_node> node = std::move(pending.back());
        pending.pop_back();
        if (node->is_element()) {
            auto& grandchildren = static_cast<element_node*>(node.get())->children;
            for (auto& child : grandchildren)
                pending.push_back(std::move(child));
            grandchildren.clear();
        }
    }
}

void element_node::set_attribute(const atom* name, substring value) {
    for (auto& attribute : attributes) {
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    }
    attributes.emplace_back(name, value);
}

const substring* element_node::attribute(const atom* name) const {
    for (const auto& attribute : attributes)
        if (attribute.first == name)
            return &attribute.second;
    return nullptr;
}

void append_child(element_node* parent, std::unique_ptr<dom_node> node) {
    node->parent = parent;
    parent->children.push_back(std::move(node));
}

const element_node* find_ancestor_by_tag(const dom_node* node, const atom* tag) {
    // No node (a point outside every box, an empty layout) has no ancestors.
    if (!node)
        return nullptr;
    // A text node is never the answer; its parent is where the search starts.
    const element_node* element = node->is_element() ? static_cast<const element_node*>(node) : node->parent;
    while (element && element->tag != tag)
        element = element->parent;
    return element;
}

} // namespace zarirevu
