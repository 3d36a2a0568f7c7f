// The test theme's matching and application.
#include "ui/controls/support/fake_theme.h"

#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/theme_values.h"

fake_theme::rule& fake_theme::rule::set(std::string name, value setting) {
    // Entries are appended without looking for an earlier one of the same name, so setting a name
    // twice in a rule offers both values to the match result in that order.
    entries.push_back({std::move(name), std::move(setting), theme_value_kind::plain});
    return *this;
}

fake_theme::rule& fake_theme::rule::animate(std::string name, value target, double speed, bool smoothstep) {
    value::object v;
    v["target"] = std::move(target);
    v["speed"] = value(speed);
    v["interpolation"] = value(smoothstep ? 1 : 0);
    entries.push_back({std::move(name), value(std::move(v)), theme_value_kind::animated});
    return *this;
}

fake_theme::rule& fake_theme::rule::keyframes(std::string name, std::vector<value> frames, double frame_time,
                                              bool loop) {
    value::object v;
    v["keyframes"] = value(std::move(frames));
    v["frame_time"] = value(frame_time);
    v["loop"] = value(loop);
    entries.push_back({std::move(name), value(std::move(v)), theme_value_kind::keyframed});
    return *this;
}

fake_theme::rule& fake_theme::rule::parent(std::string class_text, uint64_t required, uint64_t excluded) {
    parents.push_back({std::move(class_text), required, excluded});
    return *this;
}

fake_theme::rule& fake_theme::add(std::string class_text, uint64_t required, uint64_t excluded) {
    rules.push_back({{std::move(class_text), required, excluded}, {}, {}});
    // The reference points into the rules vector, and a later add may move its elements. Finish
    // chaining calls on one rule before adding the next.
    return rules.back();
}

bool fake_theme::parents_match(const rule& r, const control& target) const {
    // The search starts above the target, so a control cannot satisfy its own rule's parent
    // selector. A rule with no parents skips the loop and matches.
    const control* from = target.parent();
    for (auto p = r.parents.rbegin(); p != r.parents.rend(); ++p) {
        // Ancestors that do not match are skipped, so a selector need not match the direct parent.
        // Taking the nearest match leaves the most ancestors for the selectors still to come.
        while (from && !theme_rule_matches(*p, *from))
            from = from->parent();
        if (!from)
            return false;
        // Stepping past the matched ancestor keeps one control from satisfying two selectors:
        // parents {A, A} need two separate ancestors matching A.
        from = from->parent();
    }
    return true;
}

void fake_theme::match(const control& target, theme_match_result& result) const {
    ++matches;
    matched.push_back(&target);
    constexpr theme_value_kind kind_order[] = {theme_value_kind::plain, theme_value_kind::computed,
                                               theme_value_kind::animated, theme_value_kind::keyframed};
    for (const rule& r : rules) {
        if (!theme_rule_matches(r.selector, target) || !parents_match(r, target))
            continue;
        // One pass per kind offers a rule's plain values before its animated ones, whatever order
        // they were added in. The rule loop is outside, so a later rule's plain value still comes
        // after an earlier rule's animated one.
        for (theme_value_kind kind : kind_order) {
            for (const entry& e : r.entries) {
                if (e.kind != kind)
                    continue;
                const property* p = find_property(target.get_class_record(), e.property_name);
                if (!p) {
                    // An unknown name in an animated or keyframed entry is skipped without a log
                    // line.
                    if (kind == theme_value_kind::plain || kind == theme_value_kind::computed)
                        log.push_back("no such prop " + e.property_name + " when matching " +
                                      r.selector.class_text + " against " + target.class_name());
                    continue;
                }
                // The match runs on a const control; the filter is the control's own decision.
                if (!const_cast<control&>(target).accepts_theme_property(p->property_name()))
                    continue;
                // A refused value is only counted; the remaining entries and rules are still
                // matched.
                if (!result.set(*p, e.setting, kind))
                    ++refused;
            }
        }
    }
}

void fake_theme::apply(control& target, const theme_match_result& result, bool animate) const {
    ++applies;
    apply_theme_values(target, result, animate);
}
