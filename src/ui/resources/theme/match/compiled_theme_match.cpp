// Rule matching: which rules select a control and what values they give its properties, the last
// matching rule winning per property.
#include "core/base/log.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/tree/control.h"
#include "ui/resources/theme/compiled_theme.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Each parent selector from the last to the first is met by an ancestor above the one that met the
// selector after it.
bool parents_match(const theme_rule& rule, const control& target) {
    const control* from = target.parent();
    for (auto p = rule.parents.rbegin(); p != rule.parents.rend(); ++p) {
        while (from && !p->matches(*from))
            from = from->parent();
        if (!from)
            return false;
        from = from->parent();
    }
    return true;
}

void put(theme_match_result& result, const property& p, value setting, theme_value_kind kind,
         const control& target) {
    if (!result.set(p, std::move(setting), kind))
        log_stream() << "theme property " << p.property_name() << " of " << target.class_name()
                     << " lies past the 64 a control can take; dropped";
}

// Orders index entries and class texts byte by byte, as the index is sorted.
struct class_less {
    bool operator()(const theme_rule* a, std::string_view b) const { return a->selector.class_text < b; }
    bool operator()(std::string_view a, const theme_rule* b) const { return a < b->selector.class_text; }
};

value animation_value(const theme_animated_property& entry) {
    value::object out;
    out["target"] = entry.target;
    out["speed"] = value(static_cast<double>(entry.speed));
    out["interpolation"] = value(static_cast<int64_t>(entry.interpolation));
    return value(std::move(out));
}

value keyframes_value(const theme_keyframed_property& entry) {
    value::object out;
    out["keyframes"] = value(value::array(entry.frames));
    out["loop"] = value(entry.loop);
    out["frame_time"] = value(entry.frame_time);
    return value(std::move(out));
}

} // namespace

const property* compiled_theme::theme_target(const control& target, const theme_rule& rule,
                                             const std::string& name, bool report_unknown) const {
    const control_class_info& record = target.get_class_record();
    const property* p = find_property(record, substring(name));
    if (!p) {
        if (report_unknown && unknown_reported_.emplace(record.name(), name).second)
            log_stream() << "no such prop " << name << " when matching " << rule.selector.class_text
                         << " against " << target.class_name();
        return nullptr;
    }
    // Matching sees the control as const; the filter is the control's own decision.
    if (!const_cast<control&>(target).accepts_theme_property(p->property_name()))
        return nullptr;
    return p;
}

void compiled_theme::match_rule(const theme_rule& rule, const control& target,
                                theme_match_result& result) const {
    if (!rule.selector.matches(target) || !parents_match(rule, target))
        return;
    for (const theme_plain_property& entry : rule.plain) {
        if (const property* p = theme_target(target, rule, entry.name, true))
            put(result, *p, entry.setting, theme_value_kind::plain, target);
    }
    for (const theme_computed_property& entry : rule.computed) {
        if (const property* p = theme_target(target, rule, entry.name, true))
            put(result, *p, entry.evaluate(*this), theme_value_kind::computed, target);
    }
    for (const theme_animated_property& entry : rule.animated) {
        if (const property* p = theme_target(target, rule, entry.name, false))
            put(result, *p, animation_value(entry), theme_value_kind::animated, target);
    }
    for (const theme_keyframed_property& entry : rule.keyframed) {
        if (const property* p = theme_target(target, rule, entry.name, false))
            put(result, *p, keyframes_value(entry), theme_value_kind::keyframed, target);
    }
}

void compiled_theme::match(const control& target, theme_match_result& result) const {
    const char* class_text = target.class_name();
    if (std::strchr(class_text, ' ')) {
        for (const theme_rule& rule : rules)
            match_rule(rule, target, result);
        return;
    }
    // A rule of one class word meets only controls of exactly that class text.
    auto [first, last] =
        std::equal_range(class_index.begin(), class_index.end(), std::string_view(class_text), class_less{});
    for (; first != last; ++first)
        match_rule(**first, target, result);
}
