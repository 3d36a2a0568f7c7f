// A theme for control tests that matches and applies rules the way the compiled theme does: a
// selector of class words and attribute bits, parent selectors satisfied by ancestors from the
// nearest up, entries put in the match result by kind (plain, computed, animated, keyframed), a later
// rule replacing an earlier rule's value, and animated and keyframed values started as themes start
// them. Counts and records what it matches and applies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/controls/theme/theme.h"
#include "ui/controls/tree/theme_selector.h"

class fake_theme : public theme {
public:
    struct entry {
        std::string property_name;
        // Animated: {"target", "speed", "interpolation"}; keyframed: {"keyframes", "loop",
        // "frame_time"}; otherwise the value itself.
        value setting;
        theme_value_kind kind = theme_value_kind::plain;
    };

    struct rule {
        theme_selector selector;
        // In file order: the last must be matched by an ancestor, each earlier one by an ancestor
        // above the one that matched the next.
        std::vector<theme_selector> parents;
        std::vector<entry> entries;

        rule& set(std::string name, value setting);
        rule& animate(std::string name, value target, double speed, bool smoothstep = false);
        rule& keyframes(std::string name, std::vector<value> frames, double frame_time, bool loop = true);
        rule& parent(std::string class_text, uint64_t required = 0, uint64_t excluded = 0);
    };

    // Appends a rule (later rules win).
    rule& add(std::string class_text, uint64_t required = 0, uint64_t excluded = 0);

    std::vector<rule> rules;
    mutable int matches = 0;
    mutable int applies = 0;
    mutable std::vector<const control*> matched;
    // The "no such prop " lines of plain values naming a property the control's class lacks.
    mutable std::vector<std::string> log;
    // Values the match result refused (a property index past its 64 entries).
    mutable int refused = 0;

    void match(const control& target, theme_match_result& result) const override;
    void apply(control& target, const theme_match_result& result, bool animate) const override;

private:
    bool parents_match(const rule& r, const control& target) const;
};
