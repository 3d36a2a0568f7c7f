// Markup tags found through syntax scopes: close_tag at carets, growing a region to tags and
// folding tag attributes, over two small markup syntaxes (one scoped as HTML, one not).
#include "platform/support/platform_test_support.h"
#include "text/buffer/commands/markup_tags.h"
#include "text/support/fixture_syntax_packages.h"
#include "text/view/support/editing_script.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using test_support::editing_case;
using test_support::editing_fixture;
using test_support::run_editing_table;

// The fixture package is mounted through the platform's main queue, so each test runs headless.
class tag_commands : public headless_platform {
protected:
    // The platform comes first because mounting the package needs its main queue. Each syntax is
    // then given a lexer loaded from that package.
    void SetUp() override {
        headless_platform::SetUp();
        packages = std::make_unique<test_support::fixture_syntax_packages>();
        html = make_sp<Syntax>(nullptr);
        html->set_lexer(packages->load_lexer("tags_html.velvane-syntax"));
        xml = make_sp<Syntax>(nullptr);
        xml->set_lexer(packages->load_lexer("tags_xml.velvane-syntax"));
    }
    // Undoes SetUp in reverse: the syntaxes with their lexers go before the package they were
    // loaded from, and the platform goes last.
    void TearDown() override {
        html = nullptr;
        xml = nullptr;
        packages.reset();
        headless_platform::TearDown();
    }

    // Makes a fresh editor for one syntax. The syntax is set before any text is loaded, because
    // tags are found through its scopes. Automatic indentation is off, so the text expected after
    // a command holds only what that command inserted.
    static std::unique_ptr<editing_fixture> fixture(const SP<Syntax>& syntax) {
        auto f = std::make_unique<editing_fixture>();
        f->buffer->set_syntax(syntax);
        f->buffer->settings.auto_indent = false;
        return f;
    }

    std::unique_ptr<test_support::fixture_syntax_packages> packages;
    SP<Syntax> html;
    SP<Syntax> xml;
};

// The search goes back from the caret and skips whatever is already closed. In "<p><br>" the void
// br needs no end, so p is closed. After a typed "<" or "</" only the missing rest of the closing
// tag is added. With insert_slash, a caret that has no tag to close gets a plain slash instead.
TEST_F(tag_commands, close_tag_closes_the_innermost_open_tag) {
    auto f = fixture(html);
    run_editing_table(
        *f,
        {
            {"a void element is passed over", "<p><br>|", {"close_tag"}, "<p><br></p>|", "close_tag"},
            {"a stray closing tag is discarded", "<div><p></span>|", {"close_tag"}, "<div><p></span></p>|"},
            {"after a typed <", "<div><|", {"close_tag"}, "<div></div>|"},
            {"after a typed </", "<div></|", {"close_tag"}, "<div></div>|"},
            {"attributes", "<a href=\"x\">|", {"close_tag"}, "<a href=\"x\"></a>|"},
            {"a closed element", "<b><i></i>|", {"close_tag"}, "<b><i></i></b>|"},
            {"a self-closing tag", "<b><i/>|", {"close_tag"}, "<b><i/></b>|"},
            {"every caret", "<b>|\n<i>|", {"close_tag"}, "<b></b>|\n<i></i>|"},
            {"no open tag", "text|", {"close_tag"}, "text|"},
            {"no open tag, a slash asked for", "text|", {R"(close_tag {"insert_slash": true})"}, "text/|"},
            {"a caret inside the open tag", "<div|>", {R"(close_tag {"insert_slash": true})"}, "<div/|>"},
        });
    // The same text under the syntax that is not HTML: br is an ordinary open element there, and
    // as the innermost one it is closed before p.
    auto x = fixture(xml);
    run_editing_table(*x, {{"void elements are HTML's only", "<p><br>|", {"close_tag"}, "<p><br></br>|"}});
}

// Calls the function directly, without a command, and feeds each result into the next call. The
// steps alternate between the content of an element and the element with its tags, from "text" out
// to the whole div.
TEST_F(tag_commands, expand_to_tag_grows_content_element_then_outer_content) {
    auto f = fixture(html);
    f->load("<div>x<b>te|xt</b></div>");
    text_region r = f->view->selection()->regions()[0];
    std::vector<std::string> steps;
    for (int i = 0; i < 4; ++i) {
        r = expand_to_tag(*f->buffer, r);
        steps.push_back(f->buffer->region_text(r));
    }
    EXPECT_EQ(steps,
              (std::vector<std::string>{"text", "<b>text</b>", "x<b>text</b>", "<div>x<b>text</b></div>"}));

    // With no tag around it the region comes back unchanged. Both ends are compared, so a caret
    // must remain a caret.
    f->load("no tags |here");
    const text_region caret = f->view->selection()->regions()[0];
    const text_region same = expand_to_tag(*f->buffer, caret);
    EXPECT_EQ(same.a, caret.a);
    EXPECT_EQ(same.b, caret.b);
}

// Offsets in the text: "<ul>" starts at 0, "<li>" at 4, the letter is at 8 and "</li>" covers 9 to
// 13. Position 11 is thus inside the closing tag, and the pair found must be that tag and its own
// opening one, not the surrounding ul.
TEST_F(tag_commands, enclosing_tags_from_inside_a_closing_tag) {
    auto f = fixture(html);
    f->load("<ul><li>a</li></ul>");
    tag_info open, close;
    // Inside "</li>": its own opening tag.
    ASSERT_TRUE(find_enclosing_tags(*f->buffer, 11, 0, open, close, false));
    EXPECT_EQ(f->buffer->region_text(open.whole), "<li>");
    EXPECT_EQ(f->buffer->region_text(open.name), "li");
    EXPECT_EQ(close.whole.a, 9);
    EXPECT_FALSE(find_enclosing_tags(*f->buffer, 0, 0, open, close, false)) << "before every tag";
}

// A fold runs from the end of the tag name to just before the closing bracket, so it includes the
// leading space. The i tags have no attributes, and the space and slash of "<br />" do not count
// as one, which leaves two folds.
TEST_F(tag_commands, fold_tag_attributes_folds_attribute_runs) {
    auto f = fixture(html);
    f->load("<a href=\"x\"> <b class=\"y\"><i></i><br />|");
    ASSERT_TRUE(f->run("fold_tag_attributes"));
    std::vector<std::string> folded;
    for (const text_region& r : f->view->folds().regions)
        folded.push_back(f->buffer->region_text(r));
    EXPECT_EQ(folded, (std::vector<std::string>{" href=\"x\"", " class=\"y\""}));

    // A second editor is used so that the folds made above are not counted. Here no space
    // separates the two tags.
    auto g = fixture(html);
    g->load("<a href=\"x\"><b class=\"y\">|");
    ASSERT_TRUE(g->run("fold_tag_attributes"));
    ASSERT_EQ(g->view->folds().size(), 2u) << "a tag right after a tag end is folded too";
    EXPECT_EQ(g->buffer->region_text(g->view->folds()[0]), " href=\"x\"");
    EXPECT_EQ(g->buffer->region_text(g->view->folds()[1]), " class=\"y\"");
}

} // namespace
