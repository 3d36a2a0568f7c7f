// A control for the tree and registry tests: counts its passes and hooks, writes its notices into a
// shared log, and registers properties of every kind, among them a compound "layer0" over a box
// shaped like a texture box.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/base/color.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/tree/control.h"

// The sub-object of "layer0": a texture box's six properties.
class probe_box : public property_holder {
public:
    static const control_class_info& class_record();

    std::string texture;
    rgba8 tint{0xffffffff};
    float opacity = 1;
    bool draw_center = true;
    rect inner_margin;
    bool repeat = false;
};

class probe_control : public control {
public:
    explicit probe_control(std::string name = "", std::vector<std::string>* log = nullptr)
        : name(std::move(name)), log(log) {}

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override { return class_record(); }

    std::string name;
    std::vector<std::string>* log;

    int layouts = 0;
    int state_updates = 0;
    int ancestors_changed = 0;
    int children_changed = 0;
    int window_changes = 0;
    int scale_changes = 0;
    int theme_changes = 0;
    int theme_applied = 0;
    // Calls of child_measure_changed from its children.
    int measure_changes = 0;
    // Marks itself again from its own on_layout or on_update_state this many times.
    int relayouts_wanted = 0;
    int restates_wanted = 0;
    // Runs inside on_update_state.
    std::function<void()> during_state_update;
    // A property name on_theme refuses.
    std::string refused_property;

    double spacing = 0;
    std::string caption;
    rect margin;
    probe_box layer0;
    int layer0_changes = 0;
    int spacing_sets = 0;

    void on_layout() override;
    void on_update_state() override;
    void on_ancestors_changed() override { ++ancestors_changed; }
    void on_children_changed() override { ++children_changed; }
    void child_measure_changed(control*) override { ++measure_changes; }
    void on_window_changed() override { ++window_changes; }
    void on_scale_changed() override { ++scale_changes; }
    void on_theme_changed() override { ++theme_changes; }
    void on_theme_properties_applied() override { ++theme_applied; }
    void on_focus_gained() override { note("gained"); }
    void on_focus_lost() override { note("lost"); }
    bool accepts_theme_property(substring name) override { return name != refused_property; }

    void note(const std::string& what) {
        if (log)
            log->push_back(name + " " + what);
    }

protected:
    ~probe_control() override { note("destroyed"); }
};

// A class below probe_control, for lookups along the chain and hiding.
class probe_subcontrol : public probe_control {
public:
    using probe_control::probe_control;
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override { return class_record(); }

    double sub_spacing = 0;
};
