// A theme for control tests: rules by class name, optionally under an ancestor of a class, each
// setting one property. Counts and records what it matches and applies.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/theme/theme.h"
#include "ui/controls/tree/control.h"

class fake_theme : public theme {
public:
    struct rule {
        std::string class_name;
        std::string property_name;
        value setting;
        // Non-empty: some ancestor must have this class name.
        std::string ancestor_class;
    };

    std::vector<rule> rules;
    mutable int matches = 0;
    mutable int applies = 0;
    mutable std::vector<const control*> matched;

    void match(const control& target, theme_match_result& result) const override {
        ++matches;
        matched.push_back(&target);
        for (const rule& r : rules) {
            if (r.class_name != target.class_name() || !has_ancestor(target, r.ancestor_class))
                continue;
            if (const property* p = find_property(target.get_class_record(), r.property_name))
                result.set(*p, r.setting);
        }
    }

    void apply(control& target, const theme_match_result& result, bool) const override {
        ++applies;
        for (const theme_match_entry& e : result.entries()) {
            if (target.accepts_theme_property(e.target->property_name()))
                e.target->set_value(target, e.setting);
        }
    }

private:
    static bool has_ancestor(const control& c, const std::string& class_name) {
        if (class_name.empty())
            return true;
        for (const control* a = c.parent(); a; a = a->parent()) {
            if (class_name == a->class_name())
                return true;
        }
        return false;
    }
};
