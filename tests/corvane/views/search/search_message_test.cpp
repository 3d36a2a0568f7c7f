// The search banner: query errors as texts, nothing for a valid query, and the query-syntax help
// laid out by the themed HTML control without parse errors and with its mixed colour resolved.
#include "corvane/views/search/search_message.h"

#include "core/base/log.h"
#include "render/support/text_font_support.h"
#include "ui/builders/controls/themed_html_control.h"
#include "ui/html/dom/document.h"
#include "ui/html/dom/dom_node.h"
#include "ui/widgets/labels/label_control.h"

#include "corvane/views/support/control_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class search_message : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

using views_test::find_control;

class log_lines : public log_listener {
public:
    log_lines() { register_log_listener(this); }
    ~log_lines() override { unregister_log_listener(this); }
    void on_log(const source_location&, const char* text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

TEST_F(search_message, query_errors_become_texts_and_valid_queries_show_nothing) {
    const struct {
        const char* query;
        const char* text;
    } cases[] = {
        {"fix )", "Error: Unexpected close bracket at position 4. Perhaps you need some quotes?"},
        {"fix or or", "Error: Unexpected keyword at position 7. Perhaps you need some quotes?"},
        {"before:soon", "Error: Bad date format at position 7"},
        {"(fix", "Error: Expected close bracket at position 4"},
        {"fix author:ann", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(search_error_text(c.query), c.text) << c.query;
        const SP<control> made = render_search_message(c.query)->create();
        auto* label = find_control<label_control>(*made);
        if (*c.text) {
            ASSERT_NE(label, nullptr) << c.query;
            EXPECT_EQ(label->text(), c.text);
            EXPECT_STREQ(made->class_name(), "search_message");
        } else {
            EXPECT_EQ(label, nullptr) << c.query;
        }
    }
}

TEST_F(search_message, an_empty_query_shows_the_help_without_parse_errors) {
    log_lines log;
    const SP<control> made = render_search_message("")->create();
    auto* help = find_control<themed_html_control>(*made);
    ASSERT_NE(help, nullptr);
    EXPECT_STREQ(help->class_name(), "search_help");
    // As a theme would: a white background, black text, and the prelude written from them.
    help->set_background_color(rgba8{0xFFFFFFFF});
    help->set_text_color(rgba8{0xFF000000});
    help->set_headline_color(rgba8{0xFF000080});
    help->rebuild_css_prelude();
    help->layout_for_width(600);
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find("Parse Error"), std::string::npos) << line;

    zarirevu::document* document = help->document();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->elements_by_tag(document->atoms().find(substring("li"))).size(), 15u);
    const auto headings = document->elements_by_tag(document->atoms().find(substring("h2")));
    ASSERT_EQ(headings.size(), 1u);
    EXPECT_EQ(headings[0]->style.color.value, 0xFF800000u) << "the heading takes the theme's headline colour";
    const std::vector<zarirevu::element_node*> code =
        document->elements_by_tag(document->atoms().find(substring("tt")));
    ASSERT_FALSE(code.empty());
    // Between the white background and the black text: neither missing nor either of the two.
    const auto mixed = code[0]->style.background_color;

    EXPECT_NE(mixed, zarirevu::no_color);
    EXPECT_NE(mixed.value & 0xFFFFFF, 0xFFFFFFu) << std::hex << mixed.value;
    EXPECT_NE(mixed.value & 0xFFFFFF, 0u) << std::hex << mixed.value;
}

} // namespace
