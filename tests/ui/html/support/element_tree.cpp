// Building element trees for tests.
#include "ui/html/support/element_tree.h"

#include <memory>

namespace zarirevu {

element_node* add_element(document& doc, element_node* parent, const std::string& tag,
                          std::initializer_list<std::pair<std::string, std::string>> attributes) {
    auto element = std::make_unique<element_node>(doc.atoms().intern(substring(tag)));
    for (const auto& [name, value] : attributes)
        element->set_attribute(doc.atoms().intern(substring(name)), doc.arena().copy(substring(value)));
    element_node* raw = element.get();
    if (parent)
        append_child(parent, std::move(element));
    else
        doc.set_root(std::move(element));
    return raw;
}

} // namespace zarirevu
