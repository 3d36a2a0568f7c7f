// A colour scheme's globals read into its styler, in an order where later defaults derive from
// earlier results.
#include "text/syntax/schemes/apply_scheme_globals.h"

#include "render/color_math.h"
#include "ui/html/color/color_palette.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace {

// Fills the styler's globals from a scheme document and derives what the scheme leaves out.
// apply_scheme_globals works from the named colours and background through foreground, caret and
// selection to guides, highlights and brackets, and ends with the style sheets. Later steps read
// fields set by earlier ones, so their order is part of the result. globals_reader looks up the
// keys and reports whether each was present, which decides between the scheme's value and a
// derived one. Along the way the first four rule styles are overwritten and rules for the region
// colours are added.
const char* const default_popup_css =
    "html { background-color: color(var(--background) blend(#fff 95%)); color: var(--foreground); } "
    "html.light { background-color: color(var(--background) blend(#000 95%)); } a { color: var(--bluish); } "
    ".error, .deleted { color: var(--redish); } .warning, .modified { color: var(--orangish); } "
    ".success, .inserted { color: var(--greenish); } ";
const char* const default_phantom_css =
    "html { background-color: #00000000; color: var(--foreground); } a { color: var(--bluish); } "
    ".error, .deleted { background-color: color(var(--redish) blend(var(--background) 30%)); color: "
    "var(--foreground); } .warning, .modified { background-color: color(var(--orangish) "
    "blend(var(--background) "
    "30%)); color: var(--foreground); } .success, .inserted { background-color: color(var(--greenish) "
    "blend(var(--background) 30%)); color: var(--foreground); }";
const char* const default_sheet_css =
    "html { background-color: color(var(--background)); color: var(--foreground); } html.light { "
    "background-color: color(var(--background)); } a { color: var(--bluish); } .error, .deleted { color: "
    "var(--redish); } .warning, .modified { color: var(--orangish); } .success, .inserted { color: "
    "var(--greenish); } ";

// The bool results tell whether the key exists, not whether its value could be read. A caller's
// fallback therefore applies to an absent key only: an unreadable "accent" gives the base colour,
// not the bluish default. The document and variables are held by reference and must outlive the
// reader.
class globals_reader {
public:
    globals_reader(const scheme_document& document, const scheme_variables& variables)
        : document_(document), variables_(variables) {}

    const scheme_value* find(const std::string& key) const {
        auto found = document_.globals.find(key);
        return found == document_.globals.end() ? nullptr : &found->second;
    }
    // The colour with its alpha; unreadable leaves the field.
    bool plain(const std::string& key, color& field) const {
        const scheme_value* value = find(key);
        if (value)
            set_scheme_color(*value, variables_, field);
        return value != nullptr;
    }
    // Laid over base; unreadable gives base.
    bool over(const std::string& key, color base, color& field) const {
        const scheme_value* value = find(key);
        if (value)
            set_scheme_color_over(*value, base, variables_, field);
        return value != nullptr;
    }
    // Text without a leading number counts as present and gives 0; an absent key leaves out
    // untouched.
    bool integer(const std::string& key, int32_t& out) const {
        const scheme_value* value = find(key);
        if (value)
            out = parse_scheme_integer(value->text);
        return value != nullptr;
    }
    void corner(const std::string& key, corner_style& field) const {
        const scheme_value* value = find(key);
        if (!value)
            return;
        // Any other word leaves the field as it was.
        if (value->text == "round")
            field = corner_style::round;
        else if (value->text == "cut")
            field = corner_style::cut;
        else if (value->text == "square")
            field = corner_style::square;
    }
    // 0 or a square corner makes both square; a positive radius is kept to 10; negative is ignored.
    void corner_radius(const std::string& key, int32_t& radius, corner_style& style) const {
        // The style has to be read before the radius, because a square one overrides it. With a
        // round style, 25 gives 10, 0 turns the style square and -3 changes nothing; with a square
        // style all three give radius 0. Without the key, neither field changes.
        int32_t value = 0;
        if (!integer(key, value))
            return;
        if (value == 0 || style == corner_style::square) {
            radius = 0;
            style = corner_style::square;
        } else if (value > 0) {
            radius = std::min(value, 10);
        }
    }

private:
    const scheme_document& document_;
    const scheme_variables& variables_;
};

color with_alpha(color c, float alpha) {
    c.a = alpha;
    return c;
}

std::string hex(color c) {
    char text[10];
    color_to_hex(c, text);
    return text;
}

// Declares the scheme's colours as CSS variables, so that the sheets behind it can refer to them
// by name. It reads the globals as they are at the time of the call and so belongs after the last
// colour is settled.
std::string css_variable_block(const scheme_globals& g) {
    std::string out = "html { --background: " + hex(g.background) + "; --foreground: " + hex(g.foreground) +
                      "; --accent: " + hex(g.accent) + "; ";
    // Paired with named_colour_names by index, so both must keep the same order.
    const color* named[] = {&g.redish,  &g.orangish, &g.yellowish, &g.greenish,
                            &g.cyanish, &g.bluish,   &g.purplish,  &g.pinkish};
    for (size_t i = 0; i < 8; ++i)
        out += std::string("--") + named_colour_names[i] + ": " + hex(*named[i]) + "; ";
    return out + "} ";
}

void fill_diff_placeholders(SelectorStyler& styler) {
    scheme_globals& g = styler.globals;
    // The first four rule styles are overwritten below; a styler with fewer is left alone.
    if (styler.rule_styles.size() < 4)
        return;
    // Brightness here is the largest channel, so a background of 0.55 in one channel is dark for
    // this test while the shadow width, which wants each channel under 0.5, treats it as light.
    const bool dark = color_to_hsv(g.background).b < 0.6f;
    struct placeholder {
        color hue;
        float alpha;
        float dark_amount;
        float light_amount;
    };
    // The first two styles take the reddish colour and the last two the greenish one, a weaker and
    // a stronger variant each. On a dark background the first adds 0.05 to the lightness; on a
    // light one it subtracts 0.2.
    const placeholder placeholders[4] = {
        {g.redish, 0.15f, 0.05f, 0.2f},
        {g.redish, 0.3f, 0.1f, 0.3f},
        {g.greenish, 0.15f, 0.05f, 0.2f},
        {g.greenish, 0.3f, 0.1f, 0.3f},
    };
    for (size_t i = 0; i < 4; ++i) {
        rule_style& style = styler.rule_styles[i];
        style.background = with_alpha(placeholders[i].hue, placeholders[i].alpha);
        style.lightness_op = dark ? adjust_op::add : adjust_op::subtract;
        style.lightness_amount = dark ? placeholders[i].dark_amount : placeholders[i].light_amount;
    }
}

void add_region_rules(SelectorStyler& styler, const scheme_document& document) {
    scheme_globals& g = styler.globals;
    const auto named = named_colours(g);
    for (size_t i = 0; i < named.size(); ++i) {
        const std::string scope = std::string("region.") + named_colour_names[i];
        // A scheme's own rule wins, but only if its scope text is exactly this name; a longer
        // selector that contains it does not count.
        if (std::any_of(document.rules.begin(), document.rules.end(),
                        [&](const scheme_rule& rule) { return rule.scope.text == scope; }))
            continue;
        rule_style style;
        style.foreground = *named[i];
        // Halfway to the selection background, which must be final before this runs.
        style.background = color_lerp(0.5f, *named[i], g.selection_style.background);
        styler.add_rule(substring(scope), style);
    }
}

} // namespace

// Reads spaces, one optional sign and the digits up to the first other character: "12px" gives 12
// and "px" gives 0. Values out of range end at the nearest 32-bit limit.
int32_t parse_scheme_integer(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    int64_t value = 0;
    // The cap of 2147483648 keeps the next multiplication within 64 bits, however many digits
    // follow. It is one above the positive limit so that its negative is exactly the lowest 32-bit
    // value.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t(INT32_MAX) + 1);
    value = negative ? -value : value;
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void read_highlight_options(const std::string& name, const scheme_document& document,
                            const scheme_variables& variables, color background, scope_style& style) {
    globals_reader read(document, variables);
    // Read before the options, since the end of the function may copy it into the text colour.
    read.over(name + "_foreground", background, style.base_foreground);
    const scheme_value* options = read.find(name + "_options");
    if (!options)
        return;
    // Once the options key exists, the caller's default underline is dropped and only the listed
    // words count. An empty value therefore turns the underline off, while an absent key keeps it.
    style.underline = underline_kind::none;
    bool colours_text = false;
    for_each_space_word(options->text, [&](std::string_view word) {
        apply_font_word(word, style.bold, style.italic, style.glow, style.underline);
        colours_text =
            colours_text || word == "foreground" || word == "bold" || word == "italic" || word == "glow";
    });
    // With "underline" alone the text colour stays as the caller set it; "underline bold" also
    // gives the text the base colour.
    if (colours_text)
        style.foreground = style.base_foreground;
}

void apply_scheme_globals(SelectorStyler& styler, const scheme_document& document,
                          const scheme_variables& variables) {
    scheme_globals& g = styler.globals;
    globals_reader read(document, variables);

    const auto named = named_colours(g);
    for (size_t i = 0; i < named.size(); ++i) {
        const std::string variable = std::string("--") + named_colour_names[i];
        // A variable such as "--redish" decides the colour directly. Otherwise the styler is asked
        // for the rule colour nearest to the fully saturated hue. This comes first because the
        // diff styles, accent and line markers below use the results.
        if (variables.table().find(substring(variable)))
            *named[i] = resolve_scheme_variable(variables, "var(" + variable + ")");
        else
            *named[i] = styler.nearest_rule_colour(hsl_to_color(color{named_colour_hues[i], 1, 0.5f, 1}));
    }

    if (read.plain("background", g.background)) {
        // The background is made opaque whatever alpha the scheme gave it, and the gutter follows
        // until its own key is read.
        g.background.a = 1;
        g.gutter = g.background;
        const bool dark = g.background.r < 0.5f && g.background.g < 0.5f && g.background.b < 0.5f;
        g.shadow_width = dark ? 8 : 5;
    }
    // The background is final from here on; this copy is the base for most translucent colours
    // below.
    const color bg = g.background;
    // Needs both the named colours and the final background.
    fill_diff_placeholders(styler);

    read.plain("caret", g.caret);
    if (read.over("foreground", bg, g.foreground)) {
        // These are derived only if the scheme sets a foreground; otherwise the earlier values
        // remain. The keys for rulers and gutter text are read later and replace them.
        g.gutter_foreground = color_lerp(0.5f, g.foreground, bg);
        g.gutter_foreground_highlight = color_lerp(0.85f, g.foreground, bg);
        g.rulers = color_lerp(0.25f, g.foreground, bg);
    }
    read.over("rulers", bg, g.rulers);
    if (!read.over("accent", bg, g.accent))
        g.accent = g.bluish;
    if (!read.over("invisibles", bg, g.invisibles))
        g.invisibles = color_lerp(0.35f, g.foreground, bg);

    if (read.plain("selection", g.selection_style.background)) {
        const color selection = g.selection_style.background;
        // The inactive selection and both borders follow the selection colour for now, and their
        // own keys replace them further down. A separate "inactive_selection" changes the
        // background but not the border derived here.
        g.inactive_selection_style.background = color_lerp(0.5f, selection, bg);
        g.inactive_selection_border = g.inactive_selection_style.background;
        g.selection_border = color_scale_brightness(selection, 0.75f);
    }
    if (read.plain("line_highlight", g.line_highlight))
        g.line_highlight_mix = with_alpha(color_lerp(0.8f, g.line_highlight, bg), g.line_highlight.a);

    // Falls back on the selection background, hence its place after the selection.
    if (!read.plain("block_caret", g.block_caret))
        g.block_caret = g.selection_style.background;
    if (!read.plain("block_caret_border", g.block_caret_border))
        g.block_caret_border = with_alpha(g.caret, g.caret.a / 2);
    if (!read.plain("block_caret_underline", g.block_caret_underline))
        g.block_caret_underline = g.caret;
    read.corner("block_caret_corner_style", g.block_caret_corner_style);
    read.corner_radius("block_caret_corner_radius", g.block_caret_corner_radius, g.block_caret_corner_style);

    if (read.over("selection_foreground", bg, g.selection_style.foreground))
        g.inactive_selection_style.foreground = g.selection_style.foreground;
    read.plain("selection_border", g.selection_border);
    // Reused for three keys. Each test requires the key to be present first, so a width left from
    // an earlier key is not taken for the next.
    int32_t width = 0;
    if (read.integer("selection_border_width", width) && width >= 0)
        g.selection_border_width = std::min(width, 4);
    read.corner("selection_corner_style", g.selection_corner_style);
    read.corner_radius("selection_corner_radius", g.selection_corner_radius, g.selection_corner_style);
    read.plain("inactive_selection", g.inactive_selection_style.background);
    read.over("inactive_selection_foreground", bg, g.inactive_selection_style.foreground);
    read.plain("inactive_selection_border", g.inactive_selection_border);
    read.over("misspelling", bg, g.misspelling);

    // From here several defaults are assigned first and then overwritten if the key exists, since
    // an absent key leaves the field alone.
    g.minimap_border = color_lerp(0.5f, g.caret, bg);
    read.over("minimap_border", bg, g.minimap_border);
    read.over("gutter", bg, g.gutter);
    read.over("gutter_foreground", bg, g.gutter_foreground);
    read.over("gutter_foreground_highlight", g.foreground, g.gutter_foreground_highlight);
    if (!read.over("shadow", bg, g.shadow))
        g.shadow = color_scale_brightness(bg, 0.5f);
    if (read.integer("shadow_width", width) && width > 0)
        g.shadow_width = width;

    g.guide = color_lerp(0.15f, g.foreground, bg);
    read.over("guide", bg, g.guide);
    g.active_guide = color_lerp(0.35f, g.foreground, bg);
    read.over("active_guide", bg, g.active_guide);
    // Taken after "active_guide" was read, so a scheme that sets only that key changes both
    // guides.
    g.stack_guide = g.active_guide;
    read.over("stack_guide", bg, g.stack_guide);

    // Starts from the caret colour and, after the key is read, feeds the highlight style, the find
    // area and the scroll marks, so one key can change them all.
    color highlight = color_lerp(0.75f, g.caret, bg);
    read.plain("highlight", highlight);
    g.highlight_style.foreground = highlight;
    g.highlight_style.background = highlight;
    read.over("find_highlight_foreground", bg, g.find_highlight_style.foreground);
    read.plain("find_highlight", g.find_highlight_style.background);
    if (!read.plain("find_area_highlight", g.find_area_style.foreground))
        g.find_area_style.foreground = with_alpha(highlight, highlight.a * 0.3f);
    g.scroll_highlight = highlight;
    read.plain("scroll_highlight", g.scroll_highlight);
    // Follows the find highlight, which has to be read before it.
    g.scroll_selected_highlight = g.find_highlight_style.background;
    read.plain("scroll_selected_highlight", g.scroll_selected_highlight);
    read.over("fold_marker", bg, g.fold_marker);

    if (!read.over("line_diff_added", bg, g.line_diff_added))
        g.line_diff_added = blend_over_opaque(g.greenish, g.gutter);
    if (!read.over("line_diff_modified", bg, g.line_diff_modified))
        g.line_diff_modified = blend_over_opaque(g.yellowish, g.gutter);
    if (!read.over("line_diff_deleted", bg, g.line_diff_deleted))
        g.line_diff_deleted = blend_over_opaque(g.redish, g.gutter);
    // Outside 1 to 8 the key is ignored, not limited: 12 leaves the earlier width.
    if (read.integer("line_diff_width", width) && width >= 1 && width <= 8)
        g.line_diff_width = width;

    // The common start for all three bracket styles: a base colour from the caret and a plain
    // underline, which tags exchange for a stippled one.
    scope_style brackets;
    brackets.foreground = color{};
    brackets.selection_foreground = color{};
    brackets.background = color{};
    brackets.base_foreground = color_lerp(0.65f, g.caret, bg);
    brackets.underline = underline_kind::underline;
    g.brackets_style = brackets;
    g.bracket_contents_style = brackets;
    g.tags_style = brackets;
    g.tags_style.underline = underline_kind::stippled;
    color brackets_foreground;
    if (read.over("brackets", bg, brackets_foreground)) {
        // One key colours brackets and their contents but not tags. It precedes the options, which
        // may replace this colour with the base colour.
        g.brackets_style.foreground = brackets_foreground;
        g.bracket_contents_style.foreground = brackets_foreground;
    }
    read_highlight_options("brackets", document, variables, bg, g.brackets_style);
    read_highlight_options("bracket_contents", document, variables, bg, g.bracket_contents_style);
    read_highlight_options("tags", document, variables, bg, g.tags_style);

    // Waits for the named colours and the selection background, from which the region styles are
    // mixed.
    add_region_rules(styler, document);

    // Built after the last change to the colours and put in front of each sheet, the scheme's own
    // or the built-in one.
    const std::string block = css_variable_block(g);
    g.appearance = dark_or_light(bg.to_rgba8());
    const scheme_value* popup = read.find("popup_css");
    const scheme_value* phantom = read.find("phantom_css");
    const scheme_value* sheet = read.find("sheet_css");
    g.popup_css = popup ? block + popup->text : block + default_popup_css;
    if (phantom)
        g.phantom_css = block + phantom->text;
    else
        g.phantom_css = popup ? g.popup_css : block + default_phantom_css;
    g.sheet_css = sheet ? block + sheet->text : block + default_sheet_css;
}
