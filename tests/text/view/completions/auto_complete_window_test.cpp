// The completion popup's width rule and the text and links of its details pane.
#include "text/view/completions/auto_complete_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Against a kept 400, the measures 350 and 300 are 50 and 100 narrower and change nothing, while
// 280 is 120 narrower and is taken. Then 200 is only 80 below 280, and 500 is wider and taken at
// once.
TEST(auto_complete_window, width_grows_at_once_and_shrinks_only_by_more_than_100) {
    struct row {
        double measured;
        double kept;
    };
    const std::vector<row> script{{400, 400}, {350, 400}, {300, 400}, {280, 280}, {200, 280}, {500, 500}};
    auto_complete_width kept;
    for (const row& r : script) {
        SCOPED_TRACE(r.measured);
        // Each result is fed back as the next kept value. The offset is a tenth of the width, so a
        // mix of old and new would show: at 350 it must still be 40, not 35.
        kept = keep_auto_complete_width(kept, {r.measured, r.measured / 10});
        EXPECT_EQ(kept.width, r.kept);
        EXPECT_EQ(kept.text_offset, r.kept / 10) << "the offset changes with the width";
    }
    // The drop is 70, and a width of 100 or less can never drop by more than 100.
    EXPECT_EQ(keep_auto_complete_width({90, 0}, {20, 0}).width, 90) << "a narrow window never shrinks";
}

TEST(auto_complete_window, details_text_and_definition_links) {
    struct row {
        const char* details;
        const char* kind;
        const char* symbol;
        int32_t definitions;
        std::string html;
    };
    // The placeholder appears only when details, kind and definitions are all missing. In the last
    // row the symbol is escaped twice, first for the JSON argument, where the quote gets a
    // backslash, then for the HTML attribute.
    const std::vector<row> table{
        {"", "", "x", 0, "<em>No details</em>"},
        {"", "Function", "x", 0, ""},
        {"<b>int</b> size", "", "x", 0, "<b>int</b> size"},
        {"", "", "size", 1,
         "<a href='velv:auto_complete_goto_definition {&quot;symbol&quot;: "
         "&quot;size&quot;}'>Definition</a>"},
        {"d", "", "size", 3,
         "d | <a href='velv:auto_complete_goto_definition {&quot;symbol&quot;: &quot;size&quot;}'>3 "
         "Definitions</a>"},
        {"", "", "a'\"}<b>", 1,
         "<a href='velv:auto_complete_goto_definition {&quot;symbol&quot;: "
         "&quot;a&#39;\\&quot;}&lt;b&gt;&quot;}'>"
         "Definition</a>"},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.symbol);
        EXPECT_EQ(auto_complete_details_html(substring(r.details), substring(r.kind), substring(r.symbol),
                                             r.definitions),
                  r.html);
    }
}

TEST(auto_complete_window, only_the_programs_own_link_runs_a_command) {
    EXPECT_EQ(auto_complete_link_command("velv:auto_complete_goto_definition {\"symbol\": \"x\"}"),
              "auto_complete_goto_definition {\"symbol\": \"x\"}");
    // The second link merely begins with the permitted command name, so the whole name has to
    // match. An empty result means there is nothing to run.
    for (const char* href : {"velv:exec {\"cmd\": \"rm\"}", "velv:auto_complete_goto_definitionX {}",
                             "https://example.org", "velv:", ""})
        EXPECT_EQ(auto_complete_link_command(href), "") << href;
}

} // namespace
