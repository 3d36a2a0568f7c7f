// Small controls and builders the diff view tests assemble trees from: a column that stacks its
// children at their preferred heights, a body builder of plain children, and a file diff that
// counts its layouts.
#pragma once

#include "corvane/diff/file/file_diff_control.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/support/sized_control.h"
#include "ui/controls/tree/control.h"

#include <algorithm>
#include <functional>
#include <string>

namespace diff_test {

// Children one below the other, each as wide as the column and as high as it prefers.
class stack_control : public control {
public:
    measure_result measure(vec2 available) override {
        measure_result r;
        for (control* c = first_child(); c; c = c->next_sibling()) {
            const vec2 p = c->measure({available.x, available.y}).preferred;
            r.preferred.x = std::max(r.preferred.x, p.x);
            r.preferred.y += p.y;
        }
        return r;
    }
    void on_layout() override {
        double y = 0;
        for (control* c = first_child(); c; c = c->next_sibling()) {
            const double h = c->measure({width(), height()}).preferred.y;
            c->set_bounds({0, y, width(), y + h});
            y += h;
        }
    }
    void child_measure_changed(control*) override {
        mark_layout_dirty();
        if (parent())
            parent()->child_measure_changed(this);
    }
};

// A file diff that counts its layout passes.
class counting_file_diff : public file_diff_control {
public:
    using file_diff_control::file_diff_control;
    int layouts = 0;
    void on_layout() override {
        ++layouts;
        file_diff_control::on_layout();
    }
};

// Makes a control of `children` plain focusable children, each `height` high; updates only a
// control it made with the same tag.
class plain_body_builder : public control_builder {
public:
    plain_body_builder(std::string tag, int children, double height = 10)
        : tag(std::move(tag)), children(children), height(height) {}

    std::string tag;
    int children;
    double height;
    int updates = 0;

    class body : public stack_control {
    public:
        std::string tag;
    };

    SP<control> create() override {
        SP<body> made(new body);
        made->tag = tag;
        for (int i = 0; i < children; ++i) {
            const SP<sized_control> child = sized({0, 0}, {10, height});
            child->focusable = true;
            made->add_child(child.get());
        }
        return made;
    }
    void update(control&) override { ++updates; }
    bool can_update(control* existing) override {
        auto* b = dynamic_cast<body*>(existing);
        return b && b->tag == tag;
    }
};

} // namespace diff_test
