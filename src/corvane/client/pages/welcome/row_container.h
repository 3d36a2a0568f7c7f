// A stack of children from top to bottom, each across the full width, with a spacing around and
// between them.
#pragma once

#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/control.h"

#include <memory>

class control_class_info;

// Main thread. Class "row_container_control".
class row_container_control : public control {
public:
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // In pixels (the builder scales its logical spacing).
    double spacing() const { return spacing_; }
    void set_spacing(double spacing);

    // Minimum 0 by 0 and no maximum; preferred: the widest child plus twice the spacing by the
    // children's heights with the spacing around and between them. Reused while the offer is the
    // same and no child changed.
    measure_result measure(vec2 available) override;
    void on_layout() override;
    void child_measure_changed(control* child) override;
    void on_children_changed() override;

protected:
    ~row_container_control() override = default;

private:
    void forget_measure();

    double spacing_ = 0;
    bool measured_ = false;
    vec2 measured_for_;
    measure_result measurement_;
};

class row_container_builder : public control_builder {
public:
    // spacing: logical pixels around and between the children.
    explicit row_container_builder(double spacing) : spacing(spacing) {}

    double spacing;
    builder_list children;

    void add(std::unique_ptr<control_builder> child) { children.push_back(std::move(child)); }

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
