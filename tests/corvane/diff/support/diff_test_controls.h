// Small controls and builders the diff view tests assemble trees from: a column that stacks its
// children at their preferred heights, a body builder of plain children, and a file diff that
// counts its layouts.
#pragma once

#include "corvane/diff/file/file_diff_control.h"
#include "corvane/diff/hunk/hunk_container.h"
#include "render/px_render_context.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/support/sized_control.h"
#include "ui/controls/tree/control.h"
#include "ui/widgets/scroll/scroll_target.h"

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

// A stack that is the scroll target of its scroll area, on a white page.
class scroll_column : public stack_control, public scroll_target {
public:
    int paints = 0;
    void set_scroller(scroller*) override {}
    void set_visible_rect(const rect&, const rect&) override {}
    void set_scroll_position(vec2 p) override { position_ = p; }
    vec2 scroll_position() override { return position_; }
    bool scrolls_horizontally() override { return false; }
    void draw(px_render_context& context, rect) override {
        ++paints;
        rect all = local_rect();
        context.draw_rect(&all, rect_style{rgba8{0xFFFFFFFF}});
    }

private:
    vec2 position_{0, 0};
};

// A block of a fixed preferred size filled with its colour; counts its layouts.
class block_control : public control {
public:
    block_control(vec2 size, rgba8 color) : size(size), color(color) {}
    vec2 size;
    rgba8 color;
    int layouts = 0;
    measure_result measure(vec2) override {
        measure_result r;
        r.preferred = size;
        return r;
    }
    void on_layout() override { ++layouts; }
    void draw(px_render_context& context, rect) override {
        rect all = local_rect();
        context.draw_rect(&all, rect_style{color});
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

    void update(control&) override { ++updates; }

protected:
    SP<control> make() override {
        SP<body> made(new body);
        made->tag = tag;
        for (int i = 0; i < children; ++i) {
            const SP<sized_control> child = sized({0, 0}, {10, height});
            child->focusable = true;
            made->add_child(child.get());
        }
        return made;
    }
    bool accepts(control* existing) override {
        auto* b = dynamic_cast<body*>(existing);
        return b && b->tag == tag;
    }
};

} // namespace diff_test
