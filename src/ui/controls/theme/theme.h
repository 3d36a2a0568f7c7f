// A theme as controls see it: rule matching into a match result, and applying one to a control.
#pragma once

#include "core/memory/ref_counted.h"
#include "ui/controls/theme/theme_match_result.h"

class control;

// Main thread. Rules test the control's class text and attribute bits, and parent selectors test its
// ancestors.
class theme : public ref_counted {
public:
    // Adds to result the values of every rule that matches the control.
    virtual void match(const control& target, theme_match_result& result) const = 0;
    // Sets the result's values on the control; with animate, animated values move there over time.
    virtual void apply(control& target, const theme_match_result& result, bool animate) const = 0;
};
