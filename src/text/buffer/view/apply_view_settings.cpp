// apply_view_settings: the view's settings object read key by key into its record.
#include "core/base/log.h"
#include "core/json/json_value.h"
#include "platform/pixel_snap.h"
#include "render/text/cached_char_advance.h"
#include "render/text/unicode_font.h"
#include "text/buffer/view/view_fonts.h"
#include "text/buffer/view/view_settings.h"
#include "text/scopes/selectors/scope_selector_node.h"
#include "text/syntax/schemes/styler_manager.h"
#include "ui/resources/appearance/appearance_choice.h"
#include "ui/resources/settings/settings.h"

#include <algorithm>
#include <cmath>

namespace {

// The setting may be a string or a bool. A string ends the reading here even when it is none of
// the three words, and the wrap state then stays as it was.
void read_word_wrap(view_settings& s, const settings& values, view_syntax_source* syntaxes) {
    std::string text;
    if (values.get_string("word_wrap", text)) {
        if (text == "auto") {
            const std::string scope =
                syntaxes ? syntaxes->scope_for_path(s.layout.syntax_path) : std::string();
            // The selector excludes source scopes, so "auto" wraps a text.plain file and leaves
            // source.c++ unwrapped. The scope comes from syntax_path, which therefore has to be
            // read before this runs.
            s.layout.word_wrap = match_scope_selector_text("- source", scope) != 0;
        } else if (text == "true") {
            s.layout.word_wrap = true;
        } else if (text == "false") {
            s.layout.word_wrap = false;
        }
        return;
    }
    values.get_bool("word_wrap", s.layout.word_wrap);
}

// Returns 0 for on, 1 for off and 2 for "auto". A bool is tried first, then a string, where words
// other than "auto" and "true" mean off; with neither present the result is 0.
uint8_t read_mini_diff(const settings& values) {
    bool on = true;
    if (values.get_bool("mini_diff", on))
        return on ? 0 : 1;
    std::string text;
    if (values.get_string("mini_diff", text))
        return text == "auto" ? 2 : text == "true" ? 0 : 1;
    return 0;
}

// A bool maps to the ends of the range and a number is clamped into it: true gives 1.0, 0.5 stays
// 0.5 and 3 becomes 1.0. When neither reads, the earlier value remains.
void read_scroll_past_end(view_settings& s, const settings& values) {
    bool on = false;
    if (values.get_bool("scroll_past_end", on)) {
        s.scroll_past_end = on ? 1.0 : 0.0;
        return;
    }
    double amount = 0;
    if (values.get_double("scroll_past_end", amount))
        s.scroll_past_end = std::clamp(amount, 0.0, 1.0);
}

// The scheme's name is recorded even without a style manager. Globals are replaced as a whole,
// falling back to default ones when no styler was obtained, so adjustments to them have to follow
// this call.
void read_color_scheme(view_settings& s, const SP<settings>& values, StylerManager* schemes) {
    std::string name;
    SP<Styler> styler;
    if (resolve_color_scheme_setting(values, name, "")) {
        s.layout.color_scheme_name = name;
        if (schemes)
            styler = schemes->load_color_scheme(name);
    } else {
        s.layout.color_scheme_name.clear();
        if (schemes)
            styler = schemes->default_styler();
    }
    s.globals = styler ? styler->selector_styler().globals : scheme_globals();
}

void read_indent_guides(view_settings& s, const settings& values) {
    namespace f = indent_guide_flag;
    // Guides start out stippled and no word sets a stippled bit again; the "solid" words just
    // clear them. So "draw_normal" with "normal_solid" draws normal guides unstippled while the
    // two active kinds keep their stippling.
    uint8_t flags = f::normal_stippled | f::active_single_stippled | f::active_stippled;
    std::vector<std::string> words;
    values.get_string_array("indent_guide_options", words);
    for (const std::string& word : words) {
        if (word == "draw_normal")
            flags |= f::draw_normal;
        else if (word == "draw_active")
            flags |= f::draw_active_single | f::draw_active;
        else if (word == "draw_active_single")
            flags |= f::draw_active_single;
        else if (word == "solid")
            flags &= uint8_t(~(f::normal_stippled | f::active_single_stippled | f::active_stippled));
        else if (word == "normal_solid")
            flags &= uint8_t(~f::normal_stippled);
        else if (word == "active_solid")
            flags &= uint8_t(~f::active_stippled);
        else if (word == "active_single_solid")
            flags &= uint8_t(~f::active_single_stippled);
        else
            log_stream() << "Unknown indent guide option: " << word;
    }
    bool draw = true;
    values.get_bool("draw_indent_guides", draw);
    // Turning guides off wins over the options, though the words were still parsed and unknown
    // ones logged.
    s.indent_guides = draw ? flags : 0;
}

void read_rulers(view_settings& s, const settings& values) {
    uint8_t default_style = 0;
    const value* style = nullptr;
    if (values.find("ruler_style", style))
        parse_underline_style(style, default_style);
    // Cleared before the early return, so removing the "rulers" setting, or having no base font,
    // leaves no rulers from an earlier application.
    s.rulers.clear();
    const value* list = nullptr;
    if (!values.find("rulers", list) || !list->is_array() || !s.layout.base_font)
        return;
    // Rulers are given in columns but stored as distances, measured in spaces of the base font:
    // column 80 with an advance of 8 is stored as 640. They have to be read again when the font
    // changes, and after the font has been applied.
    const float space = cached_char_advance(*s.layout.base_font, ' ');
    for (const value& item : list->elements()) {
        double n = 0;
        if (item.get_double(n)) {
            // An item is either a column, which takes the default style, or a pair of column and
            // style. A pair with an unreadable half is dropped whole, as are items of other
            // shapes.
            s.rulers.push_back({float(n) * space, default_style});
        } else if (item.is_array() && item.elements().size() == 2) {
            uint8_t pair_style = 0;
            if (item.elements()[0].get_double(n) && parse_underline_style(&item.elements()[1], pair_style))
                s.rulers.push_back({float(n) * space, pair_style});
        }
    }
}

// Leaves kind untouched and returns false for an unknown word. The empty word stands for all
// kinds, which is what lets an option name a place alone.
bool white_space_kind_word(const std::string& word, uint8_t& kind) {
    static const std::pair<const char*, uint8_t> kinds[] = {
        {"", white_space_all},
        {"none", white_space_none},
        {"tabs", white_space_tabs},
        {"spaces", white_space_spaces},
        {"all", white_space_all},
        {"mixed_tabs", white_space_mixed_tabs},
        {"mixed_spaces", white_space_mixed_spaces},
        {"mixed", white_space_mixed},
    };
    for (const auto& [name, k] : kinds)
        if (word == name) {
            kind = k;
            return true;
        }
    return false;
}

void read_white_space(view_settings& s, const settings& values) {
    white_space_drawing& w = s.white_space;
    // Starts from the defaults, so options removed since the last application do not linger.
    // Strings other than "all" and "selection" also end up with these defaults.
    w = white_space_drawing{};
    std::string text;
    if (values.get_string("draw_white_space", text)) {
        if (text == "all")
            w = {white_space_all, white_space_all, white_space_all, white_space_all, white_space_all};
        else if (text == "selection")
            w.selection = white_space_all;
        return;
    }
    std::vector<std::string> items;
    values.get_string_array("draw_white_space", items);
    for (const std::string& item : items) {
        // Cuts at the first underscore because kinds contain underscores themselves:
        // "leading_mixed_tabs" gives the place "leading" and the kind "mixed_tabs". Plain
        // "selection" has no cut and gets the empty kind word.
        const size_t cut = item.find('_');
        const std::string place = item.substr(0, cut);
        const std::string kind_word = cut == std::string::npos ? std::string() : item.substr(cut + 1);
        uint8_t kind = 0;
        uint8_t* field = place == "selection"  ? &w.selection
                         : place == "leading"  ? &w.leading
                         : place == "enclosed" ? &w.enclosed
                         : place == "trailing" ? &w.trailing
                         : place == "isolated" ? &w.isolated
                                               : nullptr;
        // The place "all" has no field of its own, so a null field is an error for other places
        // only.
        if (!white_space_kind_word(kind_word, kind) || (!field && place != "all")) {
            log_stream() << "Unknown draw white space option: " << item;
            continue;
        }
        // Items apply in order and "all" overwrites the five fields. "all" followed by
        // "trailing_none" draws everything but trailing space; the reverse order draws everything.
        if (field)
            *field = kind;
        else
            w = {kind, kind, kind, kind, kind};
    }
}

void read_caret(view_settings& s, const settings& values) {
    // The keys are alternatives for one flag; the first that reads as a bool wins and the later
    // ones are not looked at.
    for (const char* key : {"inverse_caret_state", "inverse_cursor_state", "block_caret"})
        if (values.get_bool(key, s.inverse_caret))
            break;
    values.get_double("caret_blink_interval", s.caret_blink_interval);
    // Reset first, so a missing or unknown style means blinking rather than the style applied
    // before.
    s.caret = caret_style::blink;
    bool wide = false;
    std::string style;
    if (values.get_string("caret_style", style)) {
        if (style == "smooth")
            s.caret = caret_style::smooth;
        else if (style == "phase")
            s.caret = caret_style::phase;
        else if (style == "blink")
            s.caret = caret_style::blink;
        else if (style == "wide" || style == "solid")
            s.caret = caret_style::solid;
        // "wide" is a solid caret with the extra pixel, while "solid" is the same caret without
        // it. The separate wide_caret setting is read afterwards and overrides this.
        wide = style == "wide";
    }
    values.get_bool("wide_caret", wide);
    double extra = 0;
    // Converting a double outside the int32_t range is undefined, so the value is limited before
    // the cast. The range that counts for drawing, 0 to 10, is imposed at the end.
    if (values.get_double("caret_extra_top", extra))
        s.caret_extra_top = int32_t(std::clamp(extra, -1e9, 1e9));
    if (values.get_double("caret_extra_bottom", extra))
        s.caret_extra_bottom = int32_t(std::clamp(extra, -1e9, 1e9));
    if (values.get_double("caret_extra_width", extra))
        s.caret_extra_width_setting = int32_t(std::clamp(extra, -1e9, 1e9));
    // The wide caret's extra pixel is added to the value read, so applying again does not grow it.
    s.caret_extra_width = s.caret_extra_width_setting + (wide ? 1 : 0);
    s.caret_extra_top = std::clamp(s.caret_extra_top, 0, 10);
    s.caret_extra_bottom = std::clamp(s.caret_extra_bottom, 0, 10);
    // Clamped after the wide pixel is added: a setting of 10 with a wide caret gives 11 and is cut
    // back to 10.
    s.caret_extra_width = std::clamp(s.caret_extra_width, 0, 10);
}

} // namespace

// The order of the steps matters: the syntax path comes before word wrap, fonts before rulers, and
// the color scheme before the shadow override. Null settings leave the record untouched.
void apply_view_settings(view_settings& s, const SP<settings>& values_ptr, view_syntax_source* syntaxes,
                         StylerManager* schemes) {
    if (!values_ptr)
        return;
    const settings& values = *values_ptr;
    values.get_string("syntax", s.layout.syntax_path);
    const font_request request = read_font_request(values);
    if (s.layout.font_factory)
        apply_font_request(s, request, values);
    read_word_wrap(s, values, syntaxes);
    std::string text;
    values.get_string("wrap_width_style", text);
    // 1 stands for "min", 2 for "max" and 0 for a missing or other word.
    s.layout.wrap_width_style = text == "min" ? 1 : text == "max" ? 2 : 0;
    s.mini_diff = read_mini_diff(values);
    values.get_bool("draw_centered", s.draw_centered);
    values.get_bool("match_brackets", s.match_brackets);
    values.get_bool("match_brackets_content", s.match_brackets_content);
    values.get_bool("match_tags", s.match_tags);
    values.get_bool("match_selection", s.match_selection);
    values.get_bool("indent_subsequent_lines", s.layout.indent_subsequent_lines);
    values.get_bool("line_numbers", s.line_numbers);
    values.get_bool("relative_line_numbers", s.relative_line_numbers);
    double margin = 0;
    // Scaling starts from the setting's own value and never from the stored margin, which is
    // already scaled and would grow with each application.
    if (values.get_double("margin", margin))
        s.margin = float(ui_scaled(margin));
    values.get_bool("gutter", s.gutter);
    values.get_bool("fold_buttons", s.fold_buttons);
    values.get_bool("fade_fold_buttons", s.fade_fold_buttons);
    values.get_bool("draw_debug", s.draw_debug);
    read_scroll_past_end(s, values);
    values.get_bool("highlight_line", s.highlight_line);
    values.get_bool("highlight_line_number", s.highlight_line_number);
    values.get_bool("highlight_gutter", s.highlight_gutter);
    values.get_bool("want_vertical_scroll_bar", s.want_vertical_scroll_bar);
    values.get_bool("want_horizontal_scroll_bar", s.want_horizontal_scroll_bar);
    values.get_float("line_padding_top", s.layout.line_padding_top);
    values.get_float("line_padding_bottom", s.layout.line_padding_bottom);
    // Line padding is kept in whole units, rounded down: 1.7 becomes 1 and -0.5 becomes -1.
    s.layout.line_padding_top = std::floor(s.layout.line_padding_top);
    s.layout.line_padding_bottom = std::floor(s.layout.line_padding_bottom);
    values.get_bool("draw_minimap_border", s.draw_minimap_border);
    read_color_scheme(s, values_ptr, schemes);
    bool shadows = true;
    values.get_bool("draw_shadows", shadows);
    // Has to follow read_color_scheme, which replaces all the globals and would bring the scheme's
    // shadow width back.
    if (!shadows)
        s.globals.shadow_width = 0;
    read_indent_guides(s, values);
    read_rulers(s, values);
    read_white_space(s, values);
    read_caret(s, values);
    values.get_bool("drag_text", s.drag_text);
    // Starts from 0, so unlike most settings here a missing key resets the value instead of
    // keeping the old one. The clamp keeps the cast to int32_t defined, and a fraction is dropped:
    // 2.5 gives 2.
    double context = 0;
    values.get_double("scroll_context_lines", context);
    s.scroll_context_lines = int16_t(int32_t(std::clamp(context, -1e9, 1e9)));
}
