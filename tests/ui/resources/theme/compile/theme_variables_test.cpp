/*
 * Checks the helpers that turn theme variables into colour text, recognise "var(...)" references
 * and follow chains of them. The first two tests are tables of single calls. The third shares one
 * variable map between many lookups, because resolving stores its result in the map and later
 * lookups must still give the same answer and the same error.
 */
#include "ui/resources/theme/compile/theme_variables.h"

#include "core/json/json_reader.h"
#include "ui/resources/support/json_settings.h"

#include <gtest/gtest.h>

namespace {

using test_support::json;

// Alpha is rounded to a whole percent, so 0.125 becomes 13%, while other numbers lose their
// fraction: 40.9 gives 40 and 128.7 gives 128. An alpha that is no number counts as 0.
TEST(theme_variables, variable_values_become_colour_text) {
    const struct {
        const char* json;
        const char* text; // null: no colour text
    } cases[] = {
        {R"~(["accent", 0.5])~", "color(var(--accent) a(50%))"},
        {R"~(["accent", 0.125])~", "color(var(--accent) a(13%))"},
        {R"~(["accent", "half"])~", "color(var(--accent) a(0%))"},
        {R"~(["bluish", "grayscale", 40.9])~", "color(var(--bluish) s(* 40%))"},
        {R"~(["bluish", "gray", 40])~", nullptr},
        {R"~(["redish", 255, 128.7, 0, 0.25])~", "color(var(--redish) blend(rgb(255,128,0) 25%))"},
        {R"~(["redish", "ignored", 120, 50, 25.5, 0.5])~",
         "color(var(--redish) blend(hsl(120, 50%, 25%) 50%))"},
        {R"~(["redish", 1, 2, 3])~", nullptr},
        {R"~(["redish", 1, 2, 3, 4, 5, 6])~", nullptr},
        {R"~([255, 128, 0])~", "#ff8000"},
        {R"~([255, 128, 0, 0.5])~", "#ff800080"},
        {R"~(["hsl", 0, 100, 50])~", "#ff0000"},
        {R"~("var(--accent)")~", "var(--accent)"},
        {R"~(12)~", nullptr},
        {R"~({"target": 1})~", nullptr},
    };
    for (const auto& c : cases) {
        std::string text = "unchanged";
        const bool made = theme_variable_color_text(json(c.json), text);
        EXPECT_EQ(made, c.text != nullptr) << c.json;
        if (c.text)
            EXPECT_EQ(text, c.text) << c.json;
    }
}

// The text must start with "var(" and end with ")". What lies between is the name as written, so
// spaces are kept and it may be empty.
TEST(theme_variables, only_whole_var_texts_are_references) {
    const struct {
        const char* json;
        const char* name; // null: not a reference
    } cases[] = {
        {R"~("var(a)")~", "a"},
        {R"~("var( a )")~", " a "},
        {R"~("var()")~", ""},
        {R"~("var(")~", nullptr},
        {R"~("var(a) ")~", nullptr},
        {R"~(" var(a)")~", nullptr},
        {R"~("color(var(a))")~", nullptr},
        {R"~(["var(a)"])~", nullptr},
    };
    for (const auto& c : cases) {
        std::string_view name;
        // Kept in a local because name is only a view and is still read after the call.
        const value v = json(c.json);
        EXPECT_EQ(theme_variable_reference(v, name), c.name != nullptr) << c.json;
        if (c.name)
            EXPECT_EQ(name, c.name) << c.json;
    }
}

TEST(theme_variables, chains_resolve_alike_however_often_and_wherever_they_are_entered) {
    const value definitions = json(R"~({
        "a": "var(b)", "b": "var(c)", "c": "var(d)", "d": "end",
        "into_cycle": "var(p)", "p": "var(q)", "q": "var(r)", "r": "var(p)",
        "to_missing": "var(gone)"
    })~");
    const std::string file = "A.theme";
    // The map holds pointers to the definitions and to the file name, so both are declared before
    // it and outlive it.
    theme_variable_map variables;
    for (const auto& [name, definition] : definitions.members())
        variables[name] = {&definition, &file};
    // What resolving "var(start)" gives: the value's text, then the message reported, if any.
    const auto resolve = [&](const std::string& start) {
        const value use = json(("\"var(" + start + ")\"").c_str());
        // A fresh list for each call, so an answer taken from an earlier walk must report its
        // error again.
        std::vector<load_error> errors;
        const theme_resolved_value at = resolve_theme_variable(variables, use, file, errors);
        std::string out = at.resolved->is_string() ? at.resolved->string_value() : "?";
        for (const load_error& error : errors)
            out += " | " + error.message;
        return out;
    };
    const struct {
        const char* start;
        const char* expected;
    } cases[] = {
        {"b", "end"},
        {"a", "end"},
        {"q", "var(q) | the variable \"q\" is not defined"},
        {"into_cycle", "var(p) | the variable \"p\" is not defined"},
        {"p", "var(p) | the variable \"p\" is not defined"},
        {"r", "var(r) | the variable \"r\" is not defined"},
        {"to_missing", "var(gone) | the variable \"gone\" is not defined"},
    };
    // Twice, so that the second round meets every chain already walked.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases)
            EXPECT_EQ(resolve(c.start), c.expected) << c.start << " round " << round;
    }
    // Afresh and backwards: the cycle is first met from outside it, then at each member.
    for (auto& [name, variable] : variables)
        variable.resolution = {};
    // Tests i before lowering it, so index 0 is visited and the unsigned count does not wrap
    // inside the loop. In this order a is walked before b.
    for (size_t i = std::size(cases); i-- > 0;)
        EXPECT_EQ(resolve(cases[i].start), cases[i].expected) << cases[i].start << " backwards";
}

} // namespace
