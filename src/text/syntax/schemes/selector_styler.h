// Layering a colour scheme's rules into one style per scope path: the shared SelectorStyler that
// owns a scheme's rules and resolved styles, and the per-view Styler that caches them by scope id.
#pragma once

#include "core/memory/ref_counted.h"
#include "text/scopes/names/scope_name_table.h"
#include "text/scopes/selectors/scope_selector.h"
#include "text/syntax/schemes/scheme_globals.h"
#include "text/syntax/schemes/scope_style.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class resource_loader;

// Distance of a candidate colour from a target in hue, saturation and lightness; the nearer the
// smaller.
float color_distance(color target, color candidate);

// c adjusted in saturation or lightness (the `lightness` flag), quantised to 1/255 steps.
color adjust_color(color c, bool lightness, adjust_op op, float amount);

// Used from one thread at a time: resolve grows the map of resolved styles.
class SelectorStyler : public ref_counted {
public:
    SelectorStyler();
    ~SelectorStyler() override;

    // Fills an empty styler from every file of the scheme at path; throws ParseException.
    void load(resource_loader& loader, const std::string& path);
    // Rules added later win among equal scores.
    void add_rule(substring selector, const rule_style& style);
    // The returned record lives as long as the styler.
    const scope_style* resolve(const scope_name* scope);
    const scope_style* resolve(substring path);
    color nearest_rule_colour(color target) const;

    rule_style default_style;
    scheme_globals globals;
    std::vector<rule_style> rule_styles;
    // The selector text of each rule, by rule index.
    std::vector<std::string> rule_selectors;

    size_t rule_count() const { return rule_styles.size(); }
    // How many times a path was layered; each Styler asks once per scope id.
    uint64_t resolve_count() const { return resolve_count_; }

private:
    scope_selector_list selectors_;
    std::map<rule_style, scope_style> resolved_;
    std::vector<size_t> matches_;
    uint64_t resolve_count_ = 0;
};

// One per view; used on the thread that uses its SelectorStyler.
class Styler : public ref_counted {
public:
    explicit Styler(SP<SelectorStyler> styler);
    ~Styler() override;

    const scope_style* style_for_scope(const scope_name* scope);
    SelectorStyler& selector_styler() const { return *styler_; }

private:
    std::vector<const scope_style*> cache_;
    SP<SelectorStyler> styler_;
};
