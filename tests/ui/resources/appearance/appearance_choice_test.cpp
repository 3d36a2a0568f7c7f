/*
 * Checks how a theme or color scheme name is worked out from layered settings and the desktop's
 * dark setting. Each case builds a settings layer from JSON, forces the dark setting through an
 * environment variable for the length of a scope, and compares both the returned flag and the
 * name. The environment belongs to the whole process, so the forced value has to be undone before
 * the next case.
 */
#include "ui/resources/appearance/appearance_choice.h"

#include "core/json/json_reader.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/support/json_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using test_support::layer;

// Sets CORVANE_DARK for one test and puts back what was there.
class dark_setting {
public:
    explicit dark_setting(const char* value) {
        // The old value is copied before setenv runs, because the pointer from getenv may not
        // outlive that call. If the variable was not set, saved_ stays empty and the destructor
        // removes the variable again.
        if (const char* old = std::getenv("CORVANE_DARK"))
            saved_ = old;
        setenv("CORVANE_DARK", value, 1);
    }
    ~dark_setting() {
        if (saved_.empty())
            unsetenv("CORVANE_DARK");
        else
            setenv("CORVANE_DARK", saved_.c_str(), 1);
    }

private:
    std::string saved_;
};

// A row's resolved is the expected return value; name is expected in either case, as a failure
// still fills in the fallback.
struct choice_case {
    const char* values;
    const char* dark;
    bool resolved;
    const char* name;
};

TEST(appearance_choice, theme_resolves_through_the_dark_setting) {
    // With "auto", "1" reads dark_theme and "0" reads light_theme. If the chosen key is absent or
    // says "auto" itself, the fallback is used; the key for the other mode does not step in.
    const choice_case cases[] = {
        {R"({"theme": "Plain.velvane-theme"})", "1", true, "Plain.velvane-theme"},
        {R"({"theme": "auto", "dark_theme": "Night", "light_theme": "Day"})", "1", true, "Night"},
        {R"({"theme": "auto", "dark_theme": "Night", "light_theme": "Day"})", "0", true, "Day"},
        // Only exactly "auto" follows the desktop.
        {R"({"theme": "Auto", "dark_theme": "Night"})", "1", true, "Auto"},
        {R"({"theme": "auto", "light_theme": "Day"})", "1", false, "Fallback"},
        {R"({"theme": "auto", "dark_theme": "auto"})", "1", false, "Fallback"},
        {R"({"theme": ""})", "1", false, "Fallback"},
        {R"({"theme": 3})", "1", false, "Fallback"},
        {R"({})", "0", false, "Fallback"},
    };
    for (const choice_case& c : cases) {
        dark_setting dark(c.dark);
        std::string name;
        EXPECT_EQ(resolve_theme_setting(layer(c.values), name, "Fallback"), c.resolved) << c.values;
        EXPECT_EQ(name, c.name) << c.values << " dark " << c.dark;
    }
}

TEST(appearance_choice, color_scheme_uses_its_own_keys_and_parents) {
    // The "theme" entry is a decoy: "Other" must not turn up as a color scheme.
    SP<settings> defaults = layer(R"({"color_scheme": "auto", "dark_color_scheme": "Ink",
                                      "light_color_scheme": "Paper", "theme": "Other"})");
    SP<settings> user = layer(R"({"light_color_scheme": "Chalk"})");
    user->add_parent(defaults);
    std::string name;
    {
        // The user's layer has just the light name, so "Chalk" wins over "Paper" here, while the
        // "auto" itself comes from the parent. The dark name below is found in the parent too.
        dark_setting dark("0");
        EXPECT_TRUE(resolve_color_scheme_setting(user, name, "Fallback"));
        EXPECT_EQ(name, "Chalk");
    }
    {
        dark_setting dark("1");
        EXPECT_TRUE(resolve_color_scheme_setting(user, name, "Fallback"));
        EXPECT_EQ(name, "Ink");
    }
    EXPECT_FALSE(resolve_color_scheme_setting(layer(R"({"color_scheme": ""})"), name, "Fallback"));
    EXPECT_EQ(name, "Fallback");
}

} // namespace
