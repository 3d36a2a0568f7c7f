// The document: predefined names, fonts through the host's factory, tree walks and escaping.
#include "ui/html/dom/document.h"

#include "ui/html/dom/html_atoms.h"
#include "ui/html/dom/html_escape.h"
#include "ui/html/support/element_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace zarirevu;

// Checks the document object and the helpers around it, with a font host made of fakes.
// fake_factory hands out fake_face objects and keeps a log of requests and a set of living faces,
// which the font tests read after calling get_font(). A factory has to outlive the document using
// it, because faces go back through destroy_face() when the document is destroyed. The tests on
// names, tree walks and attributes ask for no font and pass null for the factory.
struct fake_face : font_face {
    explicit fake_face(std::string family) : family(std::move(family)) {}
    double ascent() override { return 10; }
    double descent() override { return 3; }
    double width(substring text) override { return double(text.length()); }
    std::string family;
};

// Knows the families it was given; "broken" exists but makes no face. Records every request.
struct fake_factory : font_factory {
    std::set<std::string> known{"serif", "sans", "broken"};
    std::vector<std::string> requests;
    std::vector<std::int32_t> styles;
    // Faces created and not yet destroyed; an empty set after the document is gone means that none
    // leaked.
    std::set<font_face*> live;

    // Leaves no trace in requests, so a family that was merely looked up and not found, like
    // "missing", does not appear in the expected lists.
    bool font_exists(substring family) override { return known.count(family.to_string()) != 0; }
    font_face_ptr create_face(substring family, float, std::int32_t style) override {
        // Logged before the check for "broken", so that a request that yields no face is still
        // seen.
        requests.push_back(family.to_string());
        styles.push_back(style);
        if (family == substring("broken"))
            return nullptr;
        font_face* face = new fake_face(family.to_string());
        live.insert(face);
        return own(face);
    }
    void destroy_face(font_face* face) override {
        live.erase(face);
        delete face;
    }
};

std::string family_of(font_face* face) {
    // The cast holds because the faces in these tests come from fake_factory, which makes nothing
    // but fake_face.
    return face ? static_cast<fake_face*>(face)->family : "(none)";
}

TEST(document, get_font_takes_the_first_known_family_and_falls_back_to_serif) {
    struct row {
        std::vector<std::string> families;
        std::string face;
        std::vector<std::string> requests;
    };
    // In the first row "missing" is unknown and "sans" gives a face, so "serif" is never
    // requested. In the last row "broken" is known but yields null; the search does not move on to
    // "sans" but goes straight to the fallback.
    const row rows[] = {
        {{"missing", "sans", "serif"}, "sans", {"sans"}},
        {{"missing", "other"}, "serif", {"serif"}},
        {{}, "serif", {"serif"}},
        // The first known family decides even when it then makes no face.
        {{"broken", "sans"}, "serif", {"broken", "serif"}},
    };
    for (const row& r : rows) {
        fake_factory factory;
        {
            // The inner block ends the document's life before the check on live, while the factory
            // still exists.
            document doc(&factory, nullptr);
            std::vector<substring> families(r.families.begin(), r.families.end());
            font_face* face = doc.get_font(families, 12, 0, 0);
            EXPECT_EQ(family_of(face), r.face);
            EXPECT_EQ(factory.requests, r.requests);
        }
        EXPECT_TRUE(factory.live.empty()) << "faces are given back when the document goes";
    }
}

TEST(document, get_font_style_bits_and_faces_are_not_shared) {
    fake_factory factory;
    document doc(&factory, nullptr);
    const std::vector<substring> families{substring("sans")};
    font_face* a = doc.get_font(families, 12, 1, 0);
    font_face* b = doc.get_font(families, 12, 0, 1);
    font_face* c = doc.get_font(families, 12, 1, 1);
    font_face* d = doc.get_font(families, 12, 0, 0);
    // The last two arguments of get_font become bits 1 and 2 of the style: (1, 0) gives 1, (0, 1)
    // gives 2, (1, 1) gives 3 and (0, 0) gives 0.
    EXPECT_EQ(factory.styles, (std::vector<std::int32_t>{1, 2, 3, 0}));
    EXPECT_EQ(std::set<font_face*>({a, b, c, d}).size(), 4u);
    EXPECT_EQ(factory.live.size(), 4u);
}

TEST(document, predefined_atoms_are_the_pointers_every_document_returns) {
    const html_atoms& names = predefined_atoms();
    document one(nullptr, nullptr), two(nullptr, nullptr);
    EXPECT_EQ(one.atoms().intern(substring("body")), names.body);
    EXPECT_EQ(two.atoms().intern(substring("body")), names.body);
    EXPECT_EQ(one.atoms().find(substring("!doctype")), names.doctype);
    EXPECT_EQ(one.atoms().find(substring("class")), names.class_name);
    EXPECT_EQ(two.atoms().find(substring("style")), names.style);
    // Counted before "p" is interned below, which would add an entry; interning "body" above found
    // the predefined one and added none.
    EXPECT_EQ(one.atoms().size(), 27u);
    // A name outside the vocabulary is the document's own.
    EXPECT_NE(one.atoms().intern(substring("p")), two.atoms().intern(substring("p")));
}

TEST(document, tree_walks) {
    document doc(nullptr, nullptr);
    element_node* html = add_element(doc, nullptr, "html");
    EXPECT_EQ(doc.find_body(), nullptr);
    add_element(doc, html, "head");
    element_node* body = add_element(doc, html, "body");
    element_node* para = add_element(doc, body, "p");
    element_node* link = add_element(doc, para, "a");
    element_node* inner = add_element(doc, link, "p");
    auto text = std::make_unique<text_node>(substring("click"));
    // The raw pointer is taken first, because the unique_ptr is empty once it has been moved into
    // the tree.
    text_node* click = text.get();
    append_child(link, std::move(text));
    element_node* after = add_element(doc, body, "p");

    EXPECT_EQ(doc.find_body(), body);
    EXPECT_EQ(click->parent, link);
    // find() does not add names, so this lookup relies on the "p" elements created above.
    const atom* p_atom = doc.atoms().find(substring("p"));
    // The order is that of the document: a parent, then what is nested in it, then later siblings.
    EXPECT_EQ(doc.elements_by_tag(p_atom), (std::vector<element_node*>{para, inner, after}));
    EXPECT_EQ(doc.elements_by_tag(predefined_atoms().html), (std::vector<element_node*>{html}));
    EXPECT_TRUE(doc.elements_by_tag(predefined_atoms().img).empty());

    EXPECT_EQ(find_ancestor_by_tag(click, predefined_atoms().a), link);
    // The search starts at the node itself, so a link is its own nearest link.
    EXPECT_EQ(find_ancestor_by_tag(link, predefined_atoms().a), link);
    EXPECT_EQ(find_ancestor_by_tag(click, p_atom), para);
    EXPECT_EQ(find_ancestor_by_tag(inner, predefined_atoms().a), link);
    EXPECT_EQ(find_ancestor_by_tag(para, predefined_atoms().a), nullptr);
    // No node under the pointer: no link either.
    EXPECT_EQ(find_ancestor_by_tag(nullptr, predefined_atoms().a), nullptr);
}

TEST(document, later_attribute_replaces_the_earlier_in_place) {
    document doc(nullptr, nullptr);
    element_node* e = add_element(doc, nullptr, "p", {{"id", "one"}, {"class", "c"}, {"id", "two"}});
    // The second id overwrites the value in the first slot, so two entries remain and id stays
    // ahead of class.
    ASSERT_EQ(e->attributes.size(), 2u);
    EXPECT_EQ(e->attributes[0].first, predefined_atoms().id);
    EXPECT_EQ(*e->attribute(predefined_atoms().id), substring("two"));
    EXPECT_EQ(e->attribute(predefined_atoms().href), nullptr);
}

TEST(document, html_escape_table) {
    struct row {
        const char* in;
        const char* want;
    };
    // Quotes pass through unchanged. An ampersand is escaped even when it already begins an
    // entity, so escaping twice changes the text twice.
    const row rows[] = {
        {"plain text", "plain text"},
        {"<>&", "&lt;&gt;&amp;"},
        {"a \"q\" 'r' &amp;", "a \"q\" 'r' &amp;amp;"},
        {"", ""},
    };
    for (const row& r : rows)
        EXPECT_EQ(html_escape(substring(r.in)), r.want) << r.in;
}

} // namespace
