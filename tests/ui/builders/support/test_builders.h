// Builders of two unrelated control classes that count what they are asked to do, and controls
// that count their own destruction.
#pragma once

#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/control.h"

#include <memory>
#include <string>

struct build_counts {
    int created = 0;
    int updated = 0;
    int destroyed = 0;
    int asked = 0; // accepts calls: whether a builder could update a control
};

class counted_control : public control {
public:
    counted_control(build_counts& counts, std::string label) : label(std::move(label)), counts_(counts) {}
    bool is_focusable() override { return true; }

    std::string label; // what the last create or update wrote

protected:
    ~counted_control() override { ++counts_.destroyed; }

private:
    build_counts& counts_;
};

class alpha_control final : public counted_control {
    using counted_control::counted_control;
};
class beta_control final : public counted_control {
    using counted_control::counted_control;
};

template <class Control>
class counted_builder final : public basic_control_builder {
public:
    counted_builder(build_counts& counts, std::string label = "")
        : label(std::move(label)), counts_(counts) {}

    std::string label;

    void update(control& existing) override {
        ++counts_.updated;
        update_basic(existing);
        static_cast<Control&>(existing).label = label;
    }

protected:
    SP<control> make() override {
        ++counts_.created;
        SP<Control> c(new Control(counts_, label));
        update_basic(*c);
        return c;
    }
    bool accepts(control* existing) override {
        ++counts_.asked;
        return dynamic_cast<Control*>(existing) != nullptr;
    }

private:
    build_counts& counts_;
};

using alpha_builder = counted_builder<alpha_control>;
using beta_builder = counted_builder<beta_control>;

inline const std::string& label_of(control* c) {
    return static_cast<counted_control*>(c)->label;
}
