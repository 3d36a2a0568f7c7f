// The built-in element and attribute names. They live in one static table and are entered into every
// document's table before parsing, so the parser hands out these very pointers.
#pragma once

#include "core/memory/atom_table.h"

namespace zarirevu {

struct html_atoms {
    // Element names.
    const atom* a;
    const atom* body;
    const atom* b;
    const atom* br;
    const atom* code;
    const atom* doctype; // "!doctype"
    const atom* em;
    const atom* head;
    const atom* hr;
    const atom* html;
    const atom* i;
    const atom* img;
    const atom* input;
    const atom* link;
    const atom* meta;
    const atom* strong;
    const atom* style; // also the attribute name
    const atom* tt;
    const atom* u;
    const atom* wbr;
    // Attribute names.
    const atom* class_name; // "class"
    const atom* height;
    const atom* href;
    const atom* id;
    const atom* src;
    const atom* title;
    const atom* width;
};

// Built on first use (thread-safe) and never freed.
const html_atoms& predefined_atoms();
// The 20 element atoms, then the 7 attribute atoms.
void insert_predefined_atoms(atom_table& table);
// br, hr, img, input, link, meta and wbr: elements that never hold content or take an end tag.
bool is_void_element(const atom* tag);

} // namespace zarirevu
