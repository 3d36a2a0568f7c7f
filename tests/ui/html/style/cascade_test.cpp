// Computed styles of whole documents: built-in look, sheet priority, properties and their edge cases,
// custom properties, and when fonts are asked for.
#include "ui/html/style/cascade.h"

#include "ui/html/dom/document.h"
#include "ui/html/support/dom_dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zarirevu;

// Runs documents through the built-in, host and document sheets and compares the computed styles
// with expected dump lines. All tests but the last go through styled, which loads, applies and
// dumps in that order, and line_of can then pick out one element's line. The stub faces report
// fixed metrics, which keeps real fonts out of the results, and the factory counts them so that
// the last test can follow each request and release.
struct counted_face : font_face {
    double ascent() override { return 12; }
    double descent() override { return 4; }
    double width(substring text) override { return double(text.size()) * 8; }
};

// Knows every family; counts and records each face it makes.
struct counting_factory : font_factory {
    // Family, size and style in the order they were asked for, such as "serif 16 1".
    std::vector<std::string> requests;
    // Faces made and not yet destroyed; it must be back at 0 once the document is gone.
    int live = 0;

    // The one refused name lets a test force the fallback to the next family in a list.
    bool font_exists(substring family) override { return family != substring("missing"); }
    font_face_ptr create_face(substring family, float size, std::int32_t style) override {
        requests.push_back(family.to_string() + " " + std::to_string(int(size)) + " " +
                           std::to_string(style));
        ++live;
        return own(new counted_face);
    }
    void destroy_face(font_face* face) override {
        --live;
        delete face;
    }
};

// The factory is declared before the document and so destroyed after it, which lets it take the
// faces back. Loading comes before the sheets are applied, because the document's own style
// elements and attributes take part in the cascade.
std::string styled(const std::string& html, const std::string& host = "") {
    counting_factory fonts;
    document doc(&fonts, nullptr);
    doc.load_html(substring(html));
    doc.apply_styles(substring(builtin_style_sheet), substring(host), style_state{});
    return dump_styles(doc);
}

// The dump line of the first element with this tag (without indentation).
std::string line_of(const std::string& dump, const std::string& tag) {
    std::size_t at = 0;
    while (at < dump.size()) {
        const std::size_t end = dump.find('\n', at);
        std::string line = dump.substr(at, end - at);
        line.erase(0, line.find_first_not_of(' '));
        // The colon is part of the match, so b finds the b element and not body.
        if (line.compare(0, tag.size() + 1, tag + ":") == 0)
            return line;
        at = end + 1;
    }
    return "<none>";
}

// The line value is 1.2 times the font size, here 16 × 1.2 = 19.2. The dump leaves out properties
// at their defaults and does not print the font family, so code and tt look plain here; the font
// test checks the monospace request for code.
TEST(cascade, built_in_look_without_style_elements) {
    EXPECT_EQ(styled("<p>x<b>y</b><strong>s</strong><a href=u>z</a><code>c</code><tt>t</tt><i>i</i></p>"
                     "<style>q{}</style>"),
              "html: display=2 background=FFFFFFFF line=19.2\n"
              "  body: display=2 margin=8,8,8,8 line=19.2\n"
              "    p: display=2 margin=16,0,16,0 line=19.2\n"
              "      b: bold=1 line=19.2\n"
              "      strong: bold=1 line=19.2\n"
              "      a: underline=1 color=FF0000FF line=19.2\n"
              "      code: line=19.2\n"
              "      tt: line=19.2\n"
              "      i: italic=1 line=19.2\n"
              "    style: display=4 line=19.2\n");
}

// The style element sits in a head whose display is 4, yet its sheet still counts: the paragraph's
// margin of 3 comes from there and replaces the built-in 16,0,16,0.
TEST(cascade, a_document_with_a_head_shows_its_body) {
    EXPECT_EQ(styled("<html><head><title>t</title><style>p {margin:3px}</style></head>\n"
                     "<body><p>a</p></body></html>"),
              "html: display=2 background=FFFFFFFF line=19.2\n"
              "  head: display=4 line=19.2\n"
              "    title: line=19.2\n"
              "    style: display=4 line=19.2\n"
              "  body: display=2 margin=8,8,8,8 line=19.2\n"
              "    p: display=2 margin=3,3,3,3 line=19.2\n");
}

// The host sheet may be empty. The tag picks the first element of that name, so the element under
// test must come before others like it.
struct style_case {
    const char* name;
    std::string html;
    std::string host;
    std::string tag;
    std::string line;
};

// An unbound variable that is the whole value voids the declaration; among margin values it just
// drops out, so 1px beside one gives 1 on all sides. A bound one is spliced in before the sides
// are shared out: 1px with 2px 3px gives 1,2,3,2. Source counts before specificity: the built-in
// sheet loses to the host, the host's id rule to a plain p rule in the document, and both of those
// sheets to the style attribute.
TEST(cascade, property_goldens) {
    const style_case cases[] = {
        // Side rule.
        {"margin two values", "<div style='margin:1px 2px'>", "", "div",
         "div: display=2 margin=1,2,1,2 line=19.2"},
        {"margin three values", "<div style='margin:1px 2px 3px'>", "", "div",
         "div: display=2 margin=1,2,3,2 line=19.2"},
        {"margin four values", "<div style='margin:1px 2px 3px 4px'>", "", "div",
         "div: display=2 margin=1,2,3,4 line=19.2"},
        {"margin five values", "<p style='margin:1px 2px 3px 4px 5px'>", "", "p",
         "p: display=2 margin=16,0,16,0 line=19.2"},
        {"radius by corners", "<div style='border-radius:1px 2px 3px'>", "", "div",
         "div: display=2 radius=1,2,3,2 line=19.2"},
        // The border family.
        {"border", "<div style='border:1px solid red'>", "", "div",
         "div: display=2 border-style=1,1,1,1 border-width=1,1,1,1 "
         "border-color=FFFF0000,FFFF0000,FFFF0000,FFFF0000 "
         "line=19.2"},
        {"border style first", "<div style='border:solid 1px'>", "", "div", "div: display=2 line=19.2"},
        {"border without style", "<div style='border:1px red'>", "", "div", "div: display=2 line=19.2"},
        {"border bare number", "<div style='border:0'>", "", "div", "div: display=2 line=19.2"},
        {"border-top width only", "<div style='border-top:2px'>", "", "div",
         "div: display=2 border-width=2,0,0,0 line=19.2"},
        {"border side parts",
         "<div style='border-left-style:solid;border-right-width:3px;border-bottom-color:lime'>", "", "div",
         "div: display=2 border-style=0,0,0,1 border-width=0,3,0,0 "
         "border-color=FF000000,FF000000,FF00FF00,FF000000 "
         "line=19.2"},
        {"border-color valid and invalid", "<div style='border-color:red nonsense'>", "", "div",
         "div: display=2 border-color=FFFF0000,FF000000,FFFF0000,FF000000 line=19.2"},
        // Fonts and lengths.
        {"weight 700 changes nothing", "<b style='font-weight:700'>", "", "b", "b: bold=1 line=19.2"},
        {"weight bolder is normal", "<b style='font-weight:bolder'>", "", "b", "b: line=19.2"},
        {"em size", "<div style='font-size:10px'><span style='font-size:2em'>", "", "span",
         "span: size=20 line=24"},
        {"rem size", "<div style='font-size:10px'><span style='font-size:2rem'>", "", "span",
         "span: size=32 line=38.4"},
        {"pt size", "<span style='font-size:12pt'>", "", "span", "span: line=19.2"},
        {"percent size", "<span style='font-size:150%'>", "", "span", "span: size=150 line=180"},
        {"em padding", "<div style='font-size:20px;padding:1em'>", "", "div",
         "div: display=2 size=20 padding=20,20,20,20 line=24"},
        {"rem uses the html size", "<html style='font-size:20px'><div style='margin-left:2rem'>", "", "div",
         "div: display=2 size=20 margin=0,0,0,40 line=24"},
        {"capital property name", "<div style='Color:red'>", "", "div", "div: display=2 line=19.2"},
        {"keywords",
         "<div style='display:inline-block;position:relative;white-space:nowrap;text-align:center;"
         "list-style-type:square;top:1px;left:2em'>",
         "", "div", "div: display=1 position=1 nowrap=1 align=2 list=2 top=1 left=32 line=19.2"},
        {"unknown display keeps", "<div style='display:flex'>", "", "div", "div: display=2 line=19.2"},
        // inherit.
        {"inherit colour", "<div style='color:red'><a style='color:inherit'>", "", "a",
         "a: underline=1 color=FFFF0000 line=19.2"},
        {"inherit margin", "<div style='margin:1em 2px'><p style='margin:inherit'>", "", "p",
         "p: display=2 margin=16,2,16,2 line=19.2"},
        {"inherit line-height keeps its unit",
         "<div style='line-height:2'><span style='font-size:10px'>"
         "<i style='line-height:inherit'>",
         "", "i", "i: italic=1 size=10 line=20"},
        // var().
        {"var as the whole value", "<div style='--gap:4px;margin:var(--gap)'>", "", "div",
         "div: display=2 margin=4,4,4,4 line=19.2"},
        {"unbound var changes nothing", "<p style='margin:var(--none)'>", "", "p",
         "p: display=2 margin=16,0,16,0 line=19.2"},
        {"unbound var among values", "<p style='margin:1px var(--none)'>", "", "p",
         "p: display=2 margin=1,1,1,1 line=19.2"},
        {"var spliced among values", "<div style='--x:2px 3px;margin:1px var(--x)'>", "", "div",
         "div: display=2 margin=1,2,3,2 line=19.2"},
        {"var inside a colour function", "<div style='--c:red;color:color(var(--c) alpha(0.5))'>", "", "div",
         "div: display=2 color=80FF0000 line=19.2"},
        {"a binding ends with its subtree",
         "<div style='--c:red;--m:2px'></div>"
         "<u style='color:var(--c);border-top-color:color(var(--c) alpha(0.5));margin:1px var(--m)'>",
         "", "u", "u: underline=1 margin=1,1,1,1 line=19.2"},
        {"host variable", "<div style='color:var(--fg)'>", "html {--fg: lime}", "div",
         "div: display=2 color=FF00FF00 line=19.2"},
        // img attributes.
        {"img attributes", "<img width=20 height=10px>", "", "img", "img: line=19.2 width=20 height=10"},
        {"img css width wins", "<img width=20 height=x style='width:30px'>", "", "img",
         "img: line=19.2 width=30 height=0"},
        // Sheet priority.
        {"host beats built-in", "<p>", "p {margin:0}", "p", "p: display=2 line=19.2"},
        {"document beats a host id rule", "<style>p {margin:3px}</style><p id=x>", "#x {margin:5px}", "p",
         "p: display=2 margin=3,3,3,3 line=19.2"},
        {"attribute beats every sheet", "<style>#x {margin:3px}</style><p id=x style='margin:1px'>",
         "p#x {margin:5px}", "p", "p: display=2 margin=1,1,1,1 line=19.2"},
        {"two style elements in order", "<style>p {margin:3px}</style><style>p {margin:4px}</style><p>", "",
         "p", "p: display=2 margin=4,4,4,4 line=19.2"},
    };
    for (const style_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(line_of(styled(c.html, c.host), c.tag), c.line);
    }
}

// Both class rules match the inner div; div.inner is later and more specific, so its lime hides
// the red, and also the blue bound on html, from the span.
TEST(cascade, custom_properties_are_scoped_to_the_subtree) {
    const std::string dump =
        styled("<div class=outer><div class=inner><span>a</span></div><em>b</em></div><u>c</u>",
               "html {--c: blue} .inner {--c: red} div.inner {--c: lime} span, em, u {color: var(--c)}");
    EXPECT_EQ(line_of(dump, "span"), "span: color=FF00FF00 line=19.2");
    // The sibling after the subtree, and the element after the outer one, see the earlier binding.
    EXPECT_EQ(line_of(dump, "em"), "em: italic=1 color=FF0000FF line=19.2");
    EXPECT_EQ(line_of(dump, "u"), "u: underline=1 color=FF0000FF line=19.2");
}

TEST(cascade, fonts_are_asked_for_only_when_font_properties_change) {
    // Declared outside the inner block, so that it can still be asked how many faces are left
    // after the document has ended.
    counting_factory fonts;
    {
        document doc(&fonts, nullptr);
        const std::string html = "<p>a<span style='color:red'>b</span><b>c<i>d</i></b><code>e</code>"
                                 "<span style='font-family: missing, sans-serif'>f</span></p>";
        doc.load_html(substring(html));
        doc.apply_styles(substring(builtin_style_sheet), substring(""), style_state{});
        // The requests follow document order: the root, b with style 1, i inside it with 3 (bold 1
        // plus italic 2), code, and the last span, where "missing" is passed over for sans-serif.
        // The paragraph and the red span add none.
        EXPECT_EQ(fonts.requests, (std::vector<std::string>{"serif 16 0", "serif 16 1", "serif 16 3",
                                                            "monospace 16 0", "sans-serif 16 0"}));
        const element_node* body = doc.find_body();
        const auto* p = static_cast<const element_node*>(body->children[0].get());
        // Child 0 of the paragraph is the text before it, so the red span is child 1.
        const auto* span = static_cast<const element_node*>(p->children[1].get());
        // The pointers must be the same, not just the fonts equal: a change of colour must not
        // cost a new face.
        EXPECT_EQ(span->style.font, p->style.font);
        EXPECT_EQ(p->style.font, doc.root()->style.font);
        // Without this, the two comparisons above would also hold if no face had been set at all.
        EXPECT_NE(p->style.font, nullptr);
    }
    EXPECT_EQ(fonts.live, 0);
}

} // namespace
