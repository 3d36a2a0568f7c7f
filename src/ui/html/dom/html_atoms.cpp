// The static table of built-in names.
#include "ui/html/dom/html_atoms.h"

namespace zarirevu {

namespace {

constexpr int element_count = 20;
constexpr int attribute_count = 7;

// In the order of the fields of html_atoms, which is the order documents receive them.
const char* const names[element_count + attribute_count] = {
    "a",    "body", "b",     "br",     "code", "!doctype", "em",     "head",  "hr",
    "html", "i",    "img",   "input",  "link", "meta",     "strong", "style", "tt",
    "u",    "wbr",  "class", "height", "href", "id",       "src",    "title", "width",
};

struct atom_set {
    atom_table table;
    const atom* atoms[element_count + attribute_count];
    html_atoms named;

    atom_set() {
        for (int i = 0; i < element_count + attribute_count; ++i)
            atoms[i] = table.intern(substring(names[i]));
        const atom* const* n = atoms;
        named = {n[0],  n[1],  n[2],  n[3],  n[4],  n[5],  n[6],  n[7],  n[8],
                 n[9],  n[10], n[11], n[12], n[13], n[14], n[15], n[16], n[17],
                 n[18], n[19], n[20], n[21], n[22], n[23], n[24], n[25], n[26]};
    }
};

const atom_set& atoms() {
    // Leaked on purpose: documents may outlive static destruction order.
    static const atom_set* set = new atom_set;
    return *set;
}

} // namespace

const html_atoms& predefined_atoms() {
    return atoms().named;
}

void insert_predefined_atoms(atom_table& table) {
    for (const atom* a : atoms().atoms)
        table.insert(a);
}

bool is_void_element(const atom* tag) {
    const html_atoms& n = predefined_atoms();
    return tag == n.br || tag == n.hr || tag == n.img || tag == n.input || tag == n.link || tag == n.meta ||
           tag == n.wbr;
}

} // namespace zarirevu
