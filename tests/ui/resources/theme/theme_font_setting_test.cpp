// "theme_font_options": which words of the list set which bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json_reader.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/theme/theme_font_setting.h"

namespace {

TEST(theme_font_setting, words_of_the_list_set_their_bits) {
    struct setting_case {
        const char* json;
        theme_font_options expected;
    };
    const setting_case cases[] = {
        {R"(["gray_antialias", "ss02"])", font_option::gray_antialias | font_option::stylistic_set(2)},
        {R"(["no_liga", "no_liga", "dlig", "ss10", "gdi"])",
         font_option::no_liga | font_option::dlig | font_option::stylistic_set(10) | font_option::gdi},
        {R"(["subpixel_antialias", "dwrite_cleartype_natural"])",
         font_option::subpixel_antialias | font_option::dwrite_cleartype_natural},
        // Bold and italic have keys of their own; the rest are the font code's words only.
        {R"(["bold", "italic", "glow", "no_round"])", 0},
        {R"(["Gray_Antialias", "SS02", "unknown"])", 0},
        // Only the strings before the first element that is not one count.
        {R"(["no_calt", 3, "ss01"])", font_option::no_calt},
        {R"("gray_antialias")", 0},
        {R"({"gray_antialias": true})", 0},
    };
    for (const setting_case& c : cases) {
        SP<settings> s(new settings);
        json_parse_result parsed = parse_json(c.json);
        ASSERT_TRUE(parsed.ok()) << c.json;
        s->set("theme_font_options", parsed.document);
        EXPECT_EQ(get_theme_font_options(*s), c.expected) << c.json;
    }
    SP<settings> empty(new settings);
    EXPECT_EQ(get_theme_font_options(*empty), 0u);
}

} // namespace
