// A palette row's part besides its caption: empty only with no texts, no kind letter or kind, and
// the neutral details format 1; any one of them changed gives it content.
#include "ui/builders/palette/multi_step_input_data_source.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct palette_row_case {
    const char* name;
    std::function<void(filter_item_details&)> change;
    bool has_content;
};

TEST(palette_row_secondary_test, each_field_alone_gives_content) {
    const std::vector<palette_row_case> cases = {
        {"nothing set", [](filter_item_details&) {}, false},
        {"details",
         [](filter_item_details& d) {
             d.details = "a\x1f"
                         "b";
         },
         true},
        {"annotation", [](filter_item_details& d) { d.annotation = "hint"; }, true},
        {"kind description", [](filter_item_details& d) { d.kind_description = "Branch"; }, true},
        {"kind letter", [](filter_item_details& d) { d.kind_letter = U'b'; }, true},
        {"kind", [](filter_item_details& d) { d.kind_id = 2; }, true},
        {"format 0", [](filter_item_details& d) { d.details_format = 0; }, true},
        {"HTML format", [](filter_item_details& d) { d.details_format = 3; }, true},
    };
    for (const palette_row_case& c : cases) {
        filter_item_details row;
        c.change(row);
        EXPECT_EQ(palette_row_secondary_has_content(row), c.has_content) << c.name;
        // A list has details when any of its rows has.
        filter_details list;
        list.items = {filter_item_details{}, row};
        EXPECT_EQ(list.has_content(), c.has_content) << c.name;
    }
}

} // namespace
