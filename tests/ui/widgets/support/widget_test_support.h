// Shared by the widget tests: the DejaVu test fonts, a parent that counts what its children tell it,
// a theme carrying font inputs, and setting properties by name.
#pragma once

#include <gtest/gtest.h>

#include "render/support/text_font_support.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/support/fake_theme.h"
#include "ui/controls/tree/control.h"

// Counts child_measure_changed and its own layouts.
class counting_parent : public control {
public:
    int measure_changes = 0;
    int layouts = 0;
    void child_measure_changed(control*) override { ++measure_changes; }
    void on_layout() override { ++layouts; }
};

// A fake theme with the font option word and base size a shell would store.
class font_theme : public fake_theme {
public:
    font_theme(std::int32_t options, float base_size) {
        font_options_ = options;
        font_size_ = base_size;
    }
};

// The widget tests measure with the DejaVu faces, as the render tests do.
class widget_font_test : public testing::Test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

// A mouse-button event: click_count 0 is a release; a contact size above 1 is touch.
inline px_event_t mouse_button_event(px_window_t* native, vec2 position, int32_t button, int32_t click_count,
                                     double contact_size = 1, uint32_t modifiers = 0) {
    px_event_t e(px_event_mouse_button, native);
    e.button.position = position;
    e.button.contact_size = contact_size;
    e.button.button = button;
    e.button.click_count = click_count;
    e.button.modifiers = modifiers;
    return e;
}

inline void set_property(control& c, const char* name, const value& v) {
    const property* p = find_property(c.get_class_record(), name);
    ASSERT_NE(p, nullptr) << name;
    p->set_value(c, v);
}

inline value get_property(const control& c, const char* name) {
    const property* p = find_property(c.get_class_record(), name);
    return p ? p->get_value(c) : value();
}
