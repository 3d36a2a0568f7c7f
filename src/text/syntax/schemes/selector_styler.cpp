// Layers the matching rules of a scope path into one resolved style, kept once per distinct
// layering, and caches the results per view by scope id.
#include "text/syntax/schemes/selector_styler.h"

#include "render/color_math.h"

#include <algorithm>
#include <cmath>

// Turns a scope path into a drawable style by laying the matching rules over default_style.
// add_rule grows the selector list and the rule vectors in step, so an index reported by a match
// addresses the rule's style. resolve layers the matches, looks the result up in resolved_ and
// converts it only when it is new; Styler then keeps the returned pointer by scope id. Neither
// cache is ever refreshed, so rules, default_style and globals.background have to be in place
// before the first resolve.
float color_distance(color target, color candidate) {
    color t = color_to_hsl(target);
    color c = color_to_hsl(candidate);
    float hue = std::fabs(t.r - c.r);
    // Hue is a circle of length 1: 0.95 and 0.05 differ by 0.9, which becomes 0.1 and adds 1.8.
    if (hue > 0.5f)
        hue = 1 - hue;
    float d = 18 * hue;
    float saturation = std::fabs(c.g - t.g);
    // A nearly grey candidate pays a flat 5 whatever the target is; otherwise a saturation gap
    // counts only above 0.5.
    if (c.g < 0.1f)
        d += 5;
    else if (saturation > 0.5f)
        d += saturation;
    // Very dark or very light candidates also pay 5 and skip the lightness comparison.
    if (c.b < 0.15f || c.b > 0.85f)
        return d + 5;
    float lightness = std::fabs(c.b - t.b);
    if (lightness > 0.3f)
        d += 2 * lightness;
    return d;
}

color adjust_color(color c, bool lightness, adjust_op op, float amount) {
    color hsl = color_to_hsl(c);
    // The converted colour holds hue in r, saturation in g and lightness in b; writing through
    // this reference changes it in place.
    float& part = lightness ? hsl.b : hsl.g;
    switch (op) {
    case adjust_op::none:
        return c;
    case adjust_op::set:
        part = amount;
        break;
    case adjust_op::add:
        part += amount;
        break;
    case adjust_op::subtract:
        part -= amount;
        break;
    case adjust_op::multiply:
        part *= amount;
        break;
    }
    // Adding 0.3 to 0.9 gives 1.2, which is cut to 1 before the conversion back.
    part = std::clamp(part, 0.0f, 1.0f);
    color out = hsl_to_color(hsl);
    color_quantize8(out);
    return out;
}

namespace {

SP<foreground_palette> adjust_palette(const foreground_palette& from, bool lightness, adjust_op op,
                                      float amount) {
    // The source palette may be shared with the rule and other resolved styles, so the adjusted
    // entries go into a new one.
    SP<foreground_palette> out = make_sp<foreground_palette>();
    for (size_t i = 0; i < 256; ++i)
        out->entries[i] = adjust_color(color::from_rgba8(from.entries[i]), lightness, op, amount).to_rgba8();
    return out;
}

// Applies the layered style's saturation step, then its lightness step, to the foreground and
// to a copy of the palette.
void apply_adjustment(const rule_style& layered, scope_style& out) {
    struct step {
        bool lightness;
        adjust_op op;
        float amount;
    };
    // The order matters: the lightness step starts from the already quantised result of the
    // saturation step.
    for (step s : {step{false, layered.saturation_op, layered.saturation_amount},
                   step{true, layered.lightness_op, layered.lightness_amount}}) {
        if (s.op == adjust_op::none)
            continue;
        // The default black has alpha 1 and so counts as set: a lightness add of 0.2 turns it dark
        // grey.
        if (color_is_set(out.foreground))
            out.foreground = adjust_color(out.foreground, s.lightness, s.op, s.amount);
        if (out.palette)
            out.palette = adjust_palette(*out.palette, s.lightness, s.op, s.amount);
    }
}

} // namespace

SelectorStyler::SelectorStyler() = default;
SelectorStyler::~SelectorStyler() = default;

void SelectorStyler::add_rule(substring selector, const rule_style& style) {
    selectors_.add(selector);
    rule_styles.push_back(style);
    rule_selectors.push_back(selector.to_string());
}

const scope_style* SelectorStyler::resolve(const scope_name* scope) {
    return resolve(scope->text());
}

const scope_style* SelectorStyler::resolve(substring path) {
    ++resolve_count_;
    matches_.clear();
    selectors_.all_matches(path, matches_);

    rule_style layered = default_style;
    // Later matches overwrite earlier ones field by field, so the order all_matches delivers
    // decides which rule wins.
    for (size_t index : matches_) {
        const rule_style& rule = rule_styles[index];
        if (color_is_set(rule.foreground)) {
            layered.foreground = rule.foreground;
            layered.foreground_source = rule.foreground_source;
            // A plain foreground cancels the palette of an earlier rule. This has to come before
            // the palette check below, which puts back the rule's own.
            layered.palette = nullptr;
        }
        if (rule.palette)
            layered.palette = rule.palette;
        if (color_is_set(rule.selection_foreground))
            layered.selection_foreground = rule.selection_foreground;
        // A background brings its adjustment along, none included: that cancels an earlier one.
        if (color_is_set(rule.background)) {
            layered.background = rule.background;
            layered.saturation_amount = rule.saturation_amount;
            layered.lightness_amount = rule.lightness_amount;
            layered.saturation_op = rule.saturation_op;
            layered.lightness_op = rule.lightness_op;
        }
        // The font style is replaced as a whole: a rule giving only italic also clears an earlier
        // bold.
        if (rule.font_style_set) {
            layered.bold = rule.bold;
            layered.italic = rule.italic;
            layered.glow = rule.glow;
            layered.underline = rule.underline;
        }
    }

    auto found = resolved_.find(layered);
    if (found != resolved_.end())
        return &found->second;

    scope_style style;
    style.foreground_source = layered.foreground_source;
    if (color_is_set(layered.foreground)) {
        style.foreground = layered.foreground;
        style.base_foreground = layered.foreground;
    }
    style.palette = layered.palette;
    if (color_is_set(layered.selection_foreground))
        style.selection_foreground = layered.selection_foreground;
    if (color_is_set(layered.background)) {
        style.background = layered.background;
        apply_adjustment(layered, style);
        // A background equal to the scheme's own is stored as unset, but the adjustment it brought
        // stays applied.
        if (same_color(style.background, globals.background))
            style.background = color{};
    }
    style.underline = layered.underline;
    style.bold = layered.bold;
    style.italic = layered.italic;
    style.glow = layered.glow;
    // Map nodes do not move when others are inserted, so pointers handed out earlier stay valid.
    return &resolved_.emplace(std::move(layered), std::move(style)).first->second;
}

color SelectorStyler::nearest_rule_colour(color target) const {
    const color black{0, 0, 0, 1};
    color best = black;
    // Larger than any real distance: with components from 0 to 1 the sum is at most 9 + 5 + 5 =
    // 19.
    float best_distance = 128;
    for (const rule_style& rule : rule_styles) {
        // A rule without foreground would offer the unset colour, which would draw nothing.
        if (!color_is_set(rule.foreground))
            continue;
        float d = color_distance(target, rule.foreground);
        if (d < best_distance) {
            best_distance = d;
            best = rule.foreground;
        }
    }
    // Opaque black doubles as the "nothing found" mark, so the target also comes back when the
    // nearest rule colour is itself black.
    return same_color(best, black) ? target : best;
}

Styler::Styler(SP<SelectorStyler> styler) : styler_(std::move(styler)) {}
Styler::~Styler() = default;

const scope_style* Styler::style_for_scope(const scope_name* scope) {
    size_t index = size_t(scope->id) + 1;
    if (index >= cache_.size())
        cache_.resize(index + 1, nullptr);
    // Null means not resolved yet; resolve never returns null, so a filled slot is not asked for
    // again.
    if (!cache_[index])
        cache_[index] = styler_->resolve(scope);
    return cache_[index];
}
