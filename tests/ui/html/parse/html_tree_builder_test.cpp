// The parser end to end: golden trees and the log line each malformed input leaves.
#include "support/log_capture.h"
#include "ui/html/dom/document.h"
#include "ui/html/dom/html_atoms.h"
#include "ui/html/support/dom_dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zarirevu;

// Feeds whole documents to the parser and compares a text dump of the resulting tree, and the
// captured log, with what is written out here. Each case of the golden table goes through parse,
// which loads a fresh document under a log capture and hands back plain strings. The later tests
// keep the document and look at its nodes, for the nesting limit, the storage of joined values and
// the bound on a log line.
struct parse_case {
    const char* name;
    std::string input;
    std::string tree;
    // The one log line, or empty.
    std::string log;
};

// Owns copies of both results, which lets the document and the capture end inside parse.
struct parsed {
    std::string tree;
    std::vector<std::string> log;
};

parsed parse(const std::string& input) {
    test_support::log_capture capture;
    document doc(nullptr, nullptr);
    doc.load_html(substring(input));
    return {dump_dom(doc), capture.lines()};
}

// Opening and closing tags balance, so text placed after the result belongs to the body again,
// provided the parser keeps count of each level.
std::string nested_divs(int n, const std::string& inner) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "<div>";
    text += inner;
    for (int i = 0; i < n; ++i)
        text += "</div>";
    return text;
}

TEST(html_parser, golden_trees_and_log_lines) {
    // Two spaces of indent mark a level, and text nodes are quoted. A reference splits text into
    // separate nodes, so one between two letters gives three, but inside an attribute value the
    // pieces are joined. A blank that ends a known reference is swallowed, while after an unknown
    // name it stays with the text that follows. Empty or blank input leaves the bare html root.
    // The NUL case passes its length, because a string built from the literal alone would end at
    // the NUL.
    const parse_case cases[] = {
        {"empty", "", "html\n", ""},
        {"whitespace only", " \n\t ", "html\n", ""},
        {"implied body", "<p>a</p>", "html\n  body\n    p\n      \"a\"\n", ""},
        {"explicit body", "<html><body><p>a</p></body></html>", "html\n  body\n    p\n      \"a\"\n", ""},
        {"doctype ignored", "<!DOCTYPE html><p>a</p>", "html\n  body\n    p\n      \"a\"\n", ""},
        {"void br", "<br>x", "html\n  body\n    br\n    \"x\"\n", ""},
        {"self-closed br", "<br/>x", "html\n  body\n    br\n    \"x\"\n", ""},
        {"self-closed span stays open", "<span/>x", "html\n  body\n    span\n      \"x\"\n", ""},
        {"lone less-than", "a < b", "html\n  body\n    \"a \"\n",
         "Parse Error:  b code: Unexpected character"},
        {"amp", "a&amp;b", "html\n  body\n    \"a\"\n    \"&\"\n    \"b\"\n", ""},
        {"decimal", "&#65;", "html\n  body\n    \"A\"\n", ""},
        {"hexadecimal", "&#x1F600;", "html\n  body\n    \"\xF0\x9F\x98\x80\"\n", ""},
        // References that do not decode stay as written and the document goes on.
        {"surrogate", "a&#xD800;b", "html\n  body\n    \"a\"\n    \"&#xD800;\"\n    \"b\"\n", ""},
        {"beyond the last code point", "a&#1114112;b&#x110000;c",
         "html\n  body\n    \"a\"\n    \"&#1114112;\"\n    \"b\"\n    \"&#x110000;\"\n    \"c\"\n", ""},
        {"upper-case X", "a&#X41;b", "html\n  body\n    \"a\"\n    \"&#X41;\"\n    \"b\"\n", ""},
        {"unknown name", "a&nosuch;b", "html\n  body\n    \"a\"\n    \"&nosuch;\"\n    \"b\"\n", ""},
        {"name sharing a key", "a&dnd;b", "html\n  body\n    \"a\"\n    \"&dnd;\"\n    \"b\"\n", ""},
        {"unknown name and more", "R&D; and more",
         "html\n  body\n    \"R\"\n    \"&D;\"\n    \" and more\"\n", ""},
        {"unterminated unknown name keeps its blank", "R&D and more",
         "html\n  body\n    \"R\"\n    \"&D\"\n    \" and more\"\n", ""},
        {"unterminated unknown name before a tag", "R&D<b>x</b>",
         "html\n  body\n    \"R\"\n    \"&D\"\n    b\n      \"x\"\n", ""},
        {"unterminated name before punctuation", "a&lt, b",
         "html\n  body\n    \"a\"\n    \"<\"\n    \", b\"\n", ""},
        {"unknown name at the end", "R&D", "html\n  body\n    \"R\"\n    \"&D\"\n", ""},
        {"unknown name in a value", "<p title=\"R&D;x\" id=R&D>y",
         "html\n  body\n    p title=\"R&D;x\" id=\"R&D\"\n      \"y\"\n", ""},
        {"literal ampersand", "a & b", "html\n  body\n    \"a \"\n    \"&\"\n    \" b\"\n", ""},
        {"lone ampersand at the end", "a&", "html\n  body\n    \"a\"\n    \"&\"\n", ""},
        {"blank ends a reference", "&amp b", "html\n  body\n    \"&\"\n    \"b\"\n", ""},
        {"quot joins a value", "<p title=\"a&quot;b\">", "html\n  body\n    p title=\"a\\x22b\"\n", ""},
        {"capital attribute name", "<p TITLE=x>", "html\n  body\n    p TITLE=\"x\"\n", ""},
        {"later attribute replaces", "<p id=a class=c id=b>", "html\n  body\n    p id=\"b\" class=\"c\"\n",
         ""},
        {"html attributes go to the root", "<html id=r>x", "html id=\"r\"\n  body\n    \"x\"\n", ""},
        {"head before the body",
         "<html><head><title>t</title><style>p{}</style><meta charset=utf-8></head>\n"
         "<body><p>a</p></body></html>",
         "html\n  head\n    title\n      \"t\"\n    style\n      \"p{}\"\n    meta charset=\"utf-8\"\n"
         "  body\n    p\n      \"a\"\n",
         ""},
        {"body implied after the head", "<head><title>t</title></head>a",
         "html\n  head\n    title\n      \"t\"\n  body\n    \"a\"\n", ""},
        {"text in a head left open", "<head>t<p>a", "html\n  head\n    \"t\"\n    p\n      \"a\"\n", ""},
        {"body tag inside an open head", "<head><body>a</head>b", "html\n  head\n    body\n      \"a\"\n",
         ""},
        {"end tag not open", "<p>a</div>b", "html\n  body\n    p\n      \"a\"\n", ""},
        {"end tag of the root", "<html>a</body></html>b", "html\n  body\n    \"a\"\n", ""},
        {"comment opener", "a<!-- c -->", "html\n  body\n    \"a\"\n",
         "Parse Error: !-- c --> code: Unexpected character"},
        {"end of input in a tag", "a<p class=", "html\n  body\n    \"a\"\n    p\n",
         "Parse Error:  code: Unexpected EOF"},
        {"end of input in a reference", "a&amp", "html\n  body\n    \"a\"\n    \"&\"\n", ""},
        {"NUL", std::string("a\0b", 3), "html\n", std::string("Parse Error: \\x00b code: Unexpected NULL")},
        {"quote in an attribute name", "<p a\"b>x", "html\n  body\n    p\n",
         "Parse Error: \"b>x code: Unexpected character"},
        {"other character ends a reference", "&a$b;", "html\n  body\n    \"&a\"\n    \"$b;\"\n", ""},
        {"tag names are lower-cased", "<P>x</p>", "html\n  body\n    p\n      \"x\"\n", ""},
    };
    for (const parse_case& c : cases) {
        SCOPED_TRACE(c.name);
        const parsed result = parse(c.input);
        EXPECT_EQ(result.tree, c.tree);
        // The message reads front() only when the check fails, which is when the log has a line;
        // for an empty log it is not evaluated.
        if (c.log.empty())
            EXPECT_TRUE(result.log.empty()) << result.log.front();
        else
            EXPECT_EQ(result.log, std::vector<std::string>{c.log});
    }
}

TEST(html_parser, quoted_value_with_a_reference_is_joined_into_the_document_arena) {
    const std::string input = "<p title='x&lt;y'>";
    document doc(nullptr, nullptr);
    doc.load_html(substring(input));
    const element_node* p = static_cast<const element_node*>(doc.find_body()->children[0].get());
    const substring* title = p->attribute(predefined_atoms().title);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->to_string(), "x<y");
    // The joined value stands nowhere in the input, which spells its middle character as a
    // reference, so it cannot be a view of those bytes and must lie in other storage.
    EXPECT_FALSE(title->begin >= input.data() && title->end <= input.data() + input.size());
    // The capital form is another name, not the predefined one.
    const std::string upper = "<p TITLE=x>";
    document other(nullptr, nullptr);
    other.load_html(substring(upper));
    const element_node* q = static_cast<const element_node*>(other.find_body()->children[0].get());
    EXPECT_EQ(q->attribute(predefined_atoms().title), nullptr);
}

TEST(html_parser, nesting_stops_below_512_levels_and_resumes_after) {
    // Of the 600 divs 510 are built, and the other 90 are dropped along with the text inside them.
    // Their end tags are still used up, so the final text lands in the body, beside the outermost
    // div.
    const std::string input = nested_divs(600, "deep") + "after";
    test_support::log_capture capture;
    document doc(nullptr, nullptr);
    doc.load_html(substring(input));
    EXPECT_TRUE(capture.lines().empty());
    // Levels below html: body 1, divs 2 to 511.
    EXPECT_EQ(tree_depth(doc), 511);
    const std::string tree = dump_dom(doc);
    EXPECT_EQ(tree.find("deep"), std::string::npos);
    const element_node* body = doc.find_body();
    // A single child here would mean that a div was still open when the last text came.
    ASSERT_EQ(body->children.size(), 2u);
    EXPECT_EQ(static_cast<const text_node*>(body->children[1].get())->text.to_string(), "after");
}

// The 510 divs fill levels 2 to 511, so the span would be at 512 and is not built either. If the
// img's level stayed counted, the span's end tag would use it up, the innermost div's end tag
// would use up the span's, and one div would be left open to catch the final text.
TEST(html_parser, an_over_deep_void_element_gives_its_level_back) {
    // At the cap, an img is never built and takes no end tag; the divs still close in order.
    const std::string input = nested_divs(510, "<span><img src=x></span>in") + "after";
    document doc(nullptr, nullptr);
    doc.load_html(substring(input));
    const element_node* body = doc.find_body();
    ASSERT_EQ(body->children.size(), 2u);
    EXPECT_EQ(static_cast<const text_node*>(body->children[1].get())->text.to_string(), "after");
    EXPECT_EQ(dump_dom(doc).find("img"), std::string::npos);
    // This text follows the span's end tag, so it is back in the innermost div, which does exist,
    // and must be kept.
    EXPECT_NE(dump_dom(doc).find("\"in\""), std::string::npos);
}

// Each four-byte reference becomes one byte, so 800,000 bytes of references give a value of
// 200,000.
TEST(html_parser, a_value_of_many_references_is_joined_in_one_pass) {
    // 200,000 pieces: joining each onto a fresh copy of the value so far would take gigabytes.
    std::string input = "<p title=\"";
    for (int i = 0; i < 200000; ++i)
        input += "&lt;";
    input += "\">";
    document doc(nullptr, nullptr);
    doc.load_html(substring(input));
    const element_node* p = static_cast<const element_node*>(doc.find_body()->children[0].get());
    const substring* title = p->attribute(predefined_atoms().title);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->to_string(), std::string(200000, '<'));
}

// The whole string becomes one text node: neither the tags nor the reference in it are read, yet
// the html and body elements are still made around it.
TEST(html_parser, load_text_reads_no_markup) {
    document doc(nullptr, nullptr);
    doc.load_text(substring("<b>&amp;</b>"));
    EXPECT_EQ(dump_dom(doc), "html\n  body\n    \"<b>&amp;</b>\"\n");
}

TEST(html_parser, error_line_is_bounded_escaped_and_cut_on_a_character) {
    std::string input = "x<!";
    // The log quotes the input from the exclamation mark on, so these six bytes come next: two
    // with short escapes, three other control bytes and one that is not valid UTF-8.
    input += "\n\t\x01\x02\x7f\xff";
    // 2-byte characters from here: byte 80 would split one.
    for (int i = 0; i < 100; ++i)
        input += "\xC3\xA9";
    test_support::log_capture capture;
    document doc(nullptr, nullptr);
    doc.load_html(substring(input));
    ASSERT_EQ(capture.lines().size(), 1u);
    // The limit of 80 counts bytes of input and not their escapes: these 7 bytes take 21
    // characters in the line.
    std::string expected = "Parse Error: !\\n\\t\\x01\\x02\\x7F\\xFF";
    // 7 bytes used; 73 remain, room for 36 whole characters.
    for (int i = 0; i < 36; ++i)
        expected += "\xC3\xA9";
    // The 36 characters bring the count to 79 and one more would make 81, so the quote ends there,
    // and the ellipsis shows that input was left out.
    expected += "\xE2\x80\xA6 code: Unexpected character";
    EXPECT_EQ(capture.lines()[0], expected);
}

} // namespace
