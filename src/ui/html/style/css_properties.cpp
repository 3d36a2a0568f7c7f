// Declarations into the working record.
#include "ui/html/style/css_properties.h"

#include "ui/html/color/css_color.h"

#include <array>

namespace zarirevu {

namespace {

// Writes parsed declarations into the style_state of the element being styled.
// apply_css_declaration first replaces var() references with the values bound in the variable
// table, then binds a custom property, copies the parent's value for inherit, or picks the field
// by property name. Shorthands and single sides share one path: a targets object points at four
// fields or at one, and the values are spread over them. A declaration whose values are of the
// wrong kind leaves the earlier setting standing. Bindings made for an element have to be undone
// with restore_css_variables once its subtree is styled.
constexpr std::uint32_t length_kinds = css_value_kind::number | css_value_kind::length;
constexpr std::uint32_t color_kinds = css_value_kind::keyword | css_value_kind::function;
constexpr std::uint32_t keyword_kind = static_cast<std::uint32_t>(css_value_kind::keyword);

// Which of the values sets each of four sides, by the number of values.
constexpr std::size_t side_source[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};

// With four targets value_count must be 1 to 4, because 0 would wrap and 5 would run off the
// table; css_values_all_of ensures this in the apply helpers here. For "1px 2px 3px" the row is 0,
// 1, 2, 1, so the left side takes 2px.
std::size_t source_index(std::size_t value_count, std::size_t count, std::size_t target) {
    return count == 4 ? side_source[value_count - 1][target] : 0;
}

// Accepts a reference with exactly one argument made of one keyword, the property's name. Any
// other shape counts as unbound.
const css_declaration* bound_declaration(const css_value& reference, const css_variable_table& variables) {
    if (reference.arguments.size() != 1 || reference.arguments[0].size() != 1 ||
        reference.arguments[0][0].kind != css_value_kind::keyword)
        return nullptr;
    const css_declaration* const* found = variables.find(reference.arguments[0][0].text);
    // An entry may hold null, since restore_css_variables writes null for a name that had no
    // binding before. Both cases come out as null here.
    return found ? *found : nullptr;
}

bool is_var(const css_value& v) {
    return v.kind == css_value_kind::function && v.name == substring("var");
}

// A number without a unit is taken as pixels, so "10" and "10px" give the same length.
css_length to_length(const css_value& v) {
    return {v.number, v.kind == css_value_kind::number ? css_unit::px : v.unit};
}

css_length pixels(double v) {
    return {v, css_unit::px};
}

// "top", "right", "bottom", "left" → 0..3, else −1.
int side_named(substring word) {
    // The order is shared with side_source and the border arrays of style_state, so an index found
    // here can be used directly in them.
    static const char* const names[4] = {"top", "right", "bottom", "left"};
    for (int i = 0; i < 4; ++i)
        if (word == substring(names[i]))
            return i;
    return -1;
}

int radius_named(substring name) {
    // Corners run clockwise from the top left, and the index is the position in border_radius.
    static const char* const names[4] = {"border-top-left-radius", "border-top-right-radius",
                                         "border-bottom-right-radius", "border-bottom-left-radius"};
    for (int i = 0; i < 4; ++i)
        if (name == substring(names[i]))
            return i;
    return -1;
}

bool starts_with(substring text, substring prefix) {
    // The size is compared first, so the substring of prefix length cannot reach past the end of
    // text.
    return text.size() >= prefix.size() && substring(text.begin, prefix.size()) == prefix;
}

// The side named after prefix ("margin-top" with "margin-" gives 0), or −1.
int side_after(substring name, const char* prefix) {
    const substring p(prefix);
    return starts_with(name, p) ? side_named(substring(name.begin + p.size(), name.end)) : -1;
}

// "border-top-width" and the like: the side and the part ("style", "width", "color").
int border_side_part(substring name, substring& part) {
    const substring prefix("border-");
    if (!starts_with(name, prefix))
        return -1;
    // For "border-top-width" rest begins at "top-width", the dash after "top" ends the side, and
    // part becomes "width". "border-top" has no second dash and gives −1, leaving part untouched.
    const char* rest = name.begin + prefix.size();
    const char* dash = rest;
    while (dash != name.end && *dash != '-')
        ++dash;
    if (dash == name.end)
        return -1;
    part = substring(dash + 1, name.end);
    return side_named(substring(rest, dash));
}

// Pointers to four fields, or to one of them.
template <class T>
struct targets {
    // Only the first count pointers are set; the others are null and must not be written through.
    std::array<T*, 4> items{};
    std::size_t count = 0;
};

template <class T>
targets<T> four(T* array) {
    return {{&array[0], &array[1], &array[2], &array[3]}, 4};
}

template <class T>
targets<T> one(T* field) {
    return {{field, nullptr, nullptr, nullptr}, 1};
}

template <class T>
targets<T> four_fields(T& a, T& b, T& c, T& d) {
    return {{&a, &b, &c, &d}, 4};
}

template <class T>
targets<T> side_of(targets<T> all, int side) {
    // A negative side means the shorthand was named, so "margin" keeps all four fields while
    // "margin-top" narrows them to the first.
    return side < 0 ? all : one(all.items[std::size_t(side)]);
}

void apply_lengths(const css_value_list& values, targets<css_length> t) {
    // All values are checked before the first write, so one bad value drops the whole declaration.
    // The number of targets is also the largest number of values, so a single side refuses two.
    if (css_values_all_of(values, t.count, length_kinds))
        apply_css_lengths(values, t.items.data(), t.count);
}

void apply_colors(const css_value_list& values, const css_variable_table& variables, targets<argb_color> t) {
    // This checks only the kind. A keyword that is no colour passes here and is then skipped by
    // apply_css_colors, target by target.
    if (css_values_all_of(values, t.count, color_kinds))
        apply_css_colors(values, variables, t.items.data(), t.count);
}

void apply_styles(const css_value_list& values, targets<std::int32_t> t) {
    if (css_values_all_of(values, t.count, keyword_kind))
        apply_border_styles(values, t.items.data(), t.count);
}

// Width, then optionally "solid" or "none", then optionally a colour; nothing unless all are valid.
void apply_border(const css_value_list& values, const css_variable_table& variables, style_state& state,
                  int side) {
    // The width has to come first: "1px solid" is accepted, "solid 1px" changes nothing.
    if (values.empty() || values.size() > 3 || values[0].kind != css_value_kind::length)
        return;
    // −1 records that no style was given, so a border with only a width keeps the style and colour
    // set earlier.
    std::int32_t style = -1;
    if (values.size() >= 2) {
        if (values[1].kind != css_value_kind::keyword)
            return;
        if (values[1].text == substring("solid"))
            style = 1;
        else if (values[1].text == substring("none"))
            style = 0;
        else
            return;
    }
    bool has_color = false;
    argb_color packed;
    if (values.size() == 3) {
        color parsed;
        if (!parse_css_color(values[2], &variables, parsed))
            return;
        packed = color_to_argb(parsed);
        has_color = true;
    }
    // Writing starts only after every value has been accepted, so a bad colour cannot leave a new
    // width behind.
    for (int i = 0; i < 4; ++i) {
        if (side >= 0 && i != side)
            continue;
        state.border_width[i] = to_length(values[0]);
        if (style >= 0)
            state.border_style[i] = style;
        if (has_color)
            state.border_color[i] = packed;
    }
}

void inherit_border_side(style_state& state, const computed_style& parent, int i, bool style, bool width,
                         bool color) {
    if (style)
        state.border_style[i] = parent.border_style[i];
    if (width)
        state.border_width[i] = pixels(parent.border_width[i]);
    if (color)
        state.border_color[i] = parent.border_color[i];
}

// The parent's pixels into every side, or only into one (only ≥ 0).
void inherit_sides(const float (&from)[4], targets<css_length> to, int only) {
    // The source array and the targets must both run top, right, bottom, left, as the index pairs
    // them.
    for (int i = 0; i < 4; ++i)
        if (only < 0 || only == i)
            *to.items[std::size_t(i)] = pixels(from[i]);
}

// "inherit": the parent's value of the named property (and of every side a shorthand covers).
void apply_inherit(substring name, const style_state& parent_state, const computed_style& parent,
                   style_state& state) {
    // Family, line height and list style type come from the parent's working state, the remaining
    // properties from its computed style, where lengths are already pixels.
    if (name == substring("font-family")) {
        state.font_family = parent_state.font_family;
    } else if (name == substring("line-height")) {
        state.line_height = parent_state.line_height;
    } else if (name == substring("list-style-type")) {
        state.list_style_type = parent_state.list_style_type;
    } else if (name == substring("font-size")) {
        // Takes the parent's resolved size as it is, so no factor is applied a second time.
        state.font_size = parent.font_size;
    } else if (name == substring("font-weight")) {
        state.font_weight = parent.font_weight;
    } else if (name == substring("font-style")) {
        state.font_style = parent.font_style;
    } else if (name == substring("color")) {
        state.color = parent.color;
    } else if (name == substring("background-color")) {
        state.background_color = parent.background_color;
    } else if (name == substring("white-space")) {
        state.white_space = parent.white_space;
    } else if (name == substring("text-align")) {
        state.text_align = parent.text_align;
    } else if (name == substring("text-decoration")) {
        state.text_decoration = parent.text_decoration;
    } else if (name == substring("display")) {
        state.display = parent.display;
    } else if (name == substring("position")) {
        state.position = parent.position;
    } else if (name == substring("width")) {
        state.width = pixels(parent.width);
    } else if (name == substring("height")) {
        state.height = pixels(parent.height);
    } else if (const int side = side_named(name); side >= 0) {
        // Both arrays follow the order of side_named, since one index selects from each.
        const float offsets[4] = {parent.top, parent.right, parent.bottom, parent.left};
        css_length* targets[4] = {&state.top, &state.right, &state.bottom, &state.left};
        *targets[side] = pixels(offsets[side]);
    } else if (name == substring("margin") || side_after(name, "margin-") >= 0) {
        const float from[4] = {parent.margin_top, parent.margin_right, parent.margin_bottom,
                               parent.margin_left};
        // For the shorthand side_after gives −1 and all four sides are copied; for "margin-left"
        // it gives 3 and only the left one is.
        inherit_sides(
            from, four_fields(state.margin_top, state.margin_right, state.margin_bottom, state.margin_left),
            side_after(name, "margin-"));
    } else if (name == substring("padding") || side_after(name, "padding-") >= 0) {
        const float from[4] = {parent.padding_top, parent.padding_right, parent.padding_bottom,
                               parent.padding_left};
        inherit_sides(
            from,
            four_fields(state.padding_top, state.padding_right, state.padding_bottom, state.padding_left),
            side_after(name, "padding-"));
    } else if (name == substring("border-radius")) {
        for (int i = 0; i < 4; ++i)
            state.border_radius[i] = pixels(parent.border_radius[i]);
    } else if (const int corner = radius_named(name); corner >= 0) {
        state.border_radius[corner] = pixels(parent.border_radius[corner]);
    } else if (name == substring("border")) {
        for (int i = 0; i < 4; ++i)
            inherit_border_side(state, parent, i, true, true, true);
    } else if (name == substring("border-style") || name == substring("border-width") ||
               name == substring("border-color")) {
        // Seven is the length of "border-", which leaves "style", "width" or "color". Exactly one
        // of the three flags is then true for every side.
        const substring part(name.begin + 7, name.end);
        for (int i = 0; i < 4; ++i)
            inherit_border_side(state, parent, i, part == substring("style"), part == substring("width"),
                                part == substring("color"));
    } else if (const int side = side_after(name, "border-"); side >= 0) {
        inherit_border_side(state, parent, side, true, true, true);
    } else {
        substring part;
        const int border_side = border_side_part(name, part);
        // part is set whenever a side was found, so it is read only then. A name matching no
        // branch changes nothing.
        if (border_side >= 0)
            inherit_border_side(state, parent, border_side, part == substring("style"),
                                part == substring("width"), part == substring("color"));
    }
}

void apply_value(substring name, const css_value_list& values, const computed_style& parent,
                 style_state& state, const css_variable_table& variables) {
    const bool one_keyword = values.size() == 1 && values[0].kind == css_value_kind::keyword;
    // word stays empty unless the value is a single keyword, so the comparisons below fail for
    // lists, numbers and functions without a check of their own.
    const substring word = one_keyword ? values[0].text : substring();
    if (name == substring("font-family")) {
        // The old list is cleared only once the new one is accepted, so a list that is too long or
        // holds another kind of value keeps the previous families.
        if (css_values_all_of(values, style_state::max_families, keyword_kind)) {
            state.font_family.clear();
            for (const css_value& v : values)
                state.font_family.push_back(v.text);
        }
    } else if (name == substring("font-size")) {
        if (css_values_all_of(values, 1, length_kinds))
            state.font_size =
                float(resolve_length(parent.font_size, state.root_font_size, to_length(values[0])));
    } else if (name == substring("font-weight")) {
        if (one_keyword)
            state.font_weight = word == substring("bold") ? 1 : 0;
    } else if (name == substring("font-style")) {
        if (one_keyword)
            state.font_style = word == substring("italic") ? 1 : 0;
    } else if (name == substring("color")) {
        apply_colors(values, variables, one(&state.color));
    } else if (name == substring("background-color")) {
        apply_colors(values, variables, one(&state.background_color));
    } else if (name == substring("white-space")) {
        // An unknown word matches neither test and keeps the earlier setting, unlike the font
        // properties above, where it resets to 0.
        if (word == substring("normal"))
            state.white_space = 0;
        else if (word == substring("nowrap"))
            state.white_space = 1;
    } else if (name == substring("text-align")) {
        if (word == substring("left"))
            state.text_align = 0;
        else if (word == substring("right"))
            state.text_align = 1;
        else if (word == substring("center"))
            state.text_align = 2;
    } else if (name == substring("text-decoration")) {
        if (one_keyword)
            state.text_decoration = word == substring("underline") ? 1 : 0;
    } else if (name == substring("display")) {
        // The position in this table is the number stored in state.display, from 0 for inline to 4
        // for none, so reordering the names would change the meaning of stored values.
        static const char* const displays[] = {"inline", "inline-block", "block", "list-item", "none"};
        for (std::int32_t i = 0; i < 5; ++i)
            if (one_keyword && word == substring(displays[i]))
                state.display = i;
    } else if (name == substring("list-style-type")) {
        if (one_keyword)
            state.list_style_type = word == substring("circle") ? 1 : word == substring("square") ? 2 : 0;
    } else if (name == substring("position")) {
        if (word == substring("static"))
            state.position = 0;
        else if (word == substring("relative"))
            state.position = 1;
    } else if (name == substring("line-height")) {
        apply_lengths(values, one(&state.line_height));
    } else if (name == substring("width")) {
        apply_lengths(values, one(&state.width));
    } else if (name == substring("height")) {
        apply_lengths(values, one(&state.height));
    } else if (const int side = side_named(name); side >= 0) {
        apply_lengths(values, side_of(four_fields(state.top, state.right, state.bottom, state.left), side));
    } else if (name == substring("margin") || side_after(name, "margin-") >= 0) {
        // "margin: 1em 0" reaches all four fields and sets top and bottom to 1em, right and left
        // to 0. "margin-top" reaches one field and allows one value.
        apply_lengths(values, side_of(four_fields(state.margin_top, state.margin_right, state.margin_bottom,
                                                  state.margin_left),
                                      side_after(name, "margin-")));
    } else if (name == substring("padding") || side_after(name, "padding-") >= 0) {
        apply_lengths(values, side_of(four_fields(state.padding_top, state.padding_right,
                                                  state.padding_bottom, state.padding_left),
                                      side_after(name, "padding-")));
    } else if (name == substring("border-style")) {
        apply_styles(values, four(state.border_style));
    } else if (name == substring("border-width")) {
        apply_lengths(values, four(state.border_width));
    } else if (name == substring("border-color")) {
        apply_colors(values, variables, four(state.border_color));
    } else if (name == substring("border-radius")) {
        // The values spread over corners as they do over sides: "4px 8px" gives 4px to the top
        // left and bottom right, 8px to the other two.
        apply_lengths(values, four(state.border_radius));
    } else if (const int corner = radius_named(name); corner >= 0) {
        apply_lengths(values, one(&state.border_radius[corner]));
    } else if (name == substring("border")) {
        apply_border(values, variables, state, -1);
    } else if (const int border_side = side_after(name, "border-"); border_side >= 0) {
        // A side without a part, such as "border-top", takes the same width, style and colour list
        // as "border" but writes to that side only.
        apply_border(values, variables, state, border_side);
    } else {
        substring part;
        const int side = border_side_part(name, part);
        // Names not handled in this function end here, as border_side_part returns −1 for them.
        if (side < 0)
            return;
        if (part == substring("style"))
            apply_styles(values, one(&state.border_style[side]));
        else if (part == substring("width"))
            apply_lengths(values, one(&state.border_width[side]));
        else if (part == substring("color"))
            apply_colors(values, variables, one(&state.border_color[side]));
    }
}

} // namespace

// An empty list fails as well, so callers may use the first value after a true result.
bool css_values_all_of(const css_value_list& values, std::size_t max_count, std::uint32_t mask) {
    if (values.empty() || values.size() > max_count)
        return false;
    for (const css_value& v : values)
        if (!v.is_one_of(mask))
            return false;
    return true;
}

void apply_css_colors(const css_value_list& values, const css_variable_table& variables,
                      argb_color* const* targets, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        color parsed;
        // A colour that cannot be parsed leaves only its own targets unchanged; the other sides
        // still get theirs.
        if (parse_css_color(values[source_index(values.size(), count, i)], &variables, parsed))
            *targets[i] = color_to_argb(parsed);
    }
}

void apply_css_lengths(const css_value_list& values, css_length* const* targets, std::size_t count) {
    // The list must already have passed css_values_all_of, since neither the number nor the kind
    // of the values is checked here.
    for (std::size_t i = 0; i < count; ++i)
        *targets[i] = to_length(values[source_index(values.size(), count, i)]);
}

void apply_border_styles(const css_value_list& values, std::int32_t* const* targets, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const css_value& v = values[source_index(values.size(), count, i)];
        // Other keywords leave their sides as they were: "solid dotted" sets top and bottom to 1
        // and does not touch right and left.
        if (v.text == substring("none"))
            *targets[i] = 0;
        else if (v.text == substring("solid"))
            *targets[i] = 1;
    }
}

void apply_css_declaration(const css_declaration& declaration, const style_state& parent_state,
                           const computed_style& parent_style, style_state& state,
                           css_variable_table& variables, css_variable_restore_list& restore) {
    // Top-level var(): the whole value, or each reference spliced in place.
    const css_value_list* values = &declaration.values;
    css_value_list substituted;
    bool has_var = false;
    for (const css_value& v : declaration.values)
        has_var = has_var || is_var(v);
    if (has_var) {
        if (declaration.values.size() == 1) {
            const css_declaration* bound = bound_declaration(declaration.values[0], variables);
            // With nothing bound to the name the declaration has no value at all, so it is dropped
            // and the earlier setting stays.
            if (!bound)
                return;
            values = &bound->values;
        } else {
            for (const css_value& v : declaration.values) {
                if (!is_var(v)) {
                    substituted.push_back(v);
                } else if (const css_declaration* bound = bound_declaration(v, variables)) {
                    // A binding may add several values: with "5px 6px" bound, "1px var(--x) 3px"
                    // becomes 1px 5px 6px 3px. An unbound reference adds none, which leaves 1px
                    // 3px.
                    substituted.insert(substituted.end(), bound->values.begin(), bound->values.end());
                }
            }
            values = &substituted;
        }
    }
    const bool inherit = values->size() == 1 && (*values)[0].kind == css_value_kind::inherit;
    const substring name = declaration.name;
    if (starts_with(name, substring("--"))) {
        // The table is passed down the tree and already holds the bindings of the ancestors, so
        // inheriting needs no new entry.
        if (inherit)
            return;
        // Every binding is recorded, a name bound twice included: restoring newest first leaves
        // each name with what it had before the element, without searching the list per binding.
        const css_declaration* const* before = variables.find(name);
        // The old binding has to be read before the insert below replaces it; null stands for a
        // name that had none.
        restore.emplace_back(name, before ? *before : nullptr);
        // The table keeps the address, not a copy, so the declaration must stay alive and in place
        // until the binding is restored.
        variables.insert(name, &declaration);
        return;
    }
    if (inherit)
        apply_inherit(name, parent_state, parent_style, state);
    else
        apply_value(name, *values, parent_style, state, variables);
}

void restore_css_variables(const css_variable_restore_list& restore, css_variable_table& variables) {
    // If a name held A and was bound to B and then C, the list holds A and then B. Going backwards
    // writes B first and A last; going forwards would leave B in the table.
    for (auto entry = restore.rbegin(); entry != restore.rend(); ++entry)
        variables.insert(entry->first, entry->second);
}

} // namespace zarirevu
