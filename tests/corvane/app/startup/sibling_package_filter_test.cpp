// What the program takes from the sibling editor's packages.
#include "corvane/app/startup/sibling_package_filter.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of file names through one filter and compares each verdict with the expected one.
// The extension alone does not decide: Rust.velvane-settings is taken, while the Preferences,
// Widget and File Mode settings are refused, also in another letter case or with more text between
// that first word and the extension.
TEST(sibling_package_filter, takes_syntaxes_schemes_and_settings_but_not_the_editors_own_settings) {
    const file_pattern_filter filter = make_sibling_package_filter();
    struct name_case {
        const char* name;
        bool taken;
    };
    // EXPECT_EQ with the name streamed in lets one run report each wrong name instead of stopping
    // at the first.
    for (const name_case& c : {
             name_case{"Rust.velvane-syntax", true},
             name_case{"Rust.tmLanguage", true},
             name_case{"Dusk.velvane-color-scheme", true},
             name_case{"Dusk.tmTheme", true},
             name_case{"Rust.velvane-settings", true},
             name_case{"Preferences.velvane-settings", false},
             name_case{"preferences.VELVANE-SETTINGS", false},
             name_case{"Preferences (Linux).velvane-settings", false},
             name_case{"Widget - Dusk.velvane-settings", false},
             name_case{"Widget.velvane-settings", false},
             name_case{"File Mode.velvane-settings", false},
             name_case{"Default.velvane-keymap", false},
             name_case{"Main.velvane-menu", false},
             name_case{"Dusk.velvane-theme", false},
             name_case{"fn.velvane-snippet", false},
         })
        EXPECT_EQ(file_pattern_filter_matches(filter, c.name), c.taken) << c.name;
}

} // namespace
