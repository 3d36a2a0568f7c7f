// The document tree: element and text nodes. Names are atoms of the document's table, so elements
// and attributes compare by pointer.
#pragma once

#include "core/memory/atom_table.h"
#include "core/text/substring.h"
#include "ui/html/dom/computed_style.h"

#include <memory>
#include <utility>
#include <vector>

namespace zarirevu {

class element_node;

class dom_node {
public:
    virtual ~dom_node();

    bool is_element() const { return element_; }
    // Null for the root.
    element_node* parent = nullptr;

protected:
    explicit dom_node(bool element) : element_(element) {}

private:
    bool element_;
};

class element_node : public dom_node {
public:
    // tag: a lower-case atom of the document's table.
    explicit element_node(const atom* tag) : dom_node(true), tag(tag) {}
    ~element_node() override;

    // A later value for the same name replaces the earlier one in its place.
    void set_attribute(const atom* name, substring value);
    // Null when the element has no such attribute.
    const substring* attribute(const atom* name) const;

    const atom* tag;
    // In the order first set. Values view the source text or the document's arena.
    std::vector<std::pair<const atom*, substring>> attributes;
    std::vector<std::unique_ptr<dom_node>> children;
    // Initial values until the cascade writes it.
    computed_style style;
};

class text_node : public dom_node {
public:
    // Views the source text, the static table of character references or the document's arena.
    explicit text_node(substring text) : dom_node(false), text(text) {}

    substring text;
};

// Sets the node's parent and hands it to the parent's children.
void append_child(element_node* parent, std::unique_ptr<dom_node> node);
// The node itself or its nearest ancestor that is an element with this tag; null when none is.
const element_node* find_ancestor_by_tag(const dom_node* node, const atom* tag);

} // namespace zarirevu
