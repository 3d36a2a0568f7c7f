// A colour scheme's settings as written, the variable table colour texts refer to, and the
// readers that turn them into colours and rule styles.
#pragma once

#include "core/base/color.h"
#include "text/syntax/schemes/scope_style.h"
#include "ui/html/css/css_variable_table.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class log_stream;

// One setting as written; line and column count from 0, -1 when unknown.
struct scheme_value {
    std::string text;
    std::string file;
    int16_t line = -1;
    int16_t column = -1;
};

// Variables as var() finds them. Each value must parse to exactly one CSS component.
class scheme_variables {
public:
    scheme_variables() = default;
    scheme_variables(const scheme_variables&) = delete;
    scheme_variables& operator=(const scheme_variables&) = delete;

    // False, adding nothing, when the text is not exactly one component.
    bool add(const std::string& name, const std::string& text);
    const css_variable_table& table() const { return table_; }

private:
    // The table's keys and declarations view these texts, so they must never move.
    std::deque<std::string> texts_;
    std::deque<css_declaration> declarations_;
    css_variable_table table_;
};

// Magenta with alpha 0 stands for "no colour", also when written as such.
inline constexpr rgba8 no_scheme_color{0x00FF00FFu};

// The value's file, ':' and its place counted from 1 as line ':' column, or "unknown".
void write_scheme_position(log_stream& log, const scheme_value& value);

// Logs and gives no_scheme_color when the text is not a colour; empty text gives it silently.
rgba8 parse_scheme_color(const scheme_value& value, const scheme_variables& variables);
// Target unchanged when the value gives no colour.
void set_scheme_color(const scheme_value& value, const scheme_variables& variables, color& target);
// No colour: target = base and false; else the colour laid over base and true.
bool set_scheme_color_over(const scheme_value& value, color base, const scheme_variables& variables,
                           color& target);
// rgb = a·c + (1 − a)·base with a the colour's alpha; the result is opaque.
color blend_over_opaque(color c, color base);
// The colour of a "var(<name>)" text, all zero when it gives none.
color resolve_scheme_variable(const scheme_variables& variables, const std::string& text);

// 256 colours spread evenly over the list, interpolated in hue, saturation, lightness and alpha;
// the first entry is the first colour and the last entry the last colour. At least two colours.
SP<foreground_palette> build_foreground_palette(const std::vector<color>& colors);

// Calls f with each word of the text split at single spaces, empty words included.
template <class F>
void for_each_space_word(const std::string& text, F&& f) {
    for (size_t at = 0; at <= text.size();) {
        size_t space = text.find(' ', at);
        if (space == std::string::npos)
            space = text.size();
        f(std::string_view(text.data() + at, space - at));
        at = space + 1;
    }
}

// bold, italic, glow and the three underline words; false for any other word.
bool apply_font_word(std::string_view word, uint8_t& bold, uint8_t& italic, uint8_t& glow,
                     underline_kind& underline);

// An empty text means not given.
struct scheme_rule {
    scheme_value scope;
    scheme_value foreground;
    std::vector<scheme_value> foreground_list;
    scheme_value background;
    scheme_value selection_foreground;
    scheme_value foreground_adjust;
    scheme_value font_style;

    // Fills a zeroed style.
    void resolve(const scheme_variables& variables, bool implicit_selection_foreground,
                 rule_style& out) const;
};

// Every file of a scheme merged: later files overwrite globals and variables, and append rules.
struct scheme_document {
    std::map<std::string, scheme_value> globals;
    std::map<std::string, scheme_value> variables;
    std::vector<scheme_rule> rules;
};
