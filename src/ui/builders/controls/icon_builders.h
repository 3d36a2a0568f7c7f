// A themed icon with a tool tip, an icon beside a label, and their builders.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/themed/themed_control.h"

// Its look comes entirely from its theme class ("loading", "searching" ...).
class icon_control : public themed_control {
public:
    std::string tool_tip;
    bool has_tool_tip(vec2) override { return !tool_tip.empty(); }
    SP<control> create_tool_tip(vec2 point, rect& anchor) override;

protected:
    ~icon_control() override = default;
};

class icon_builder : public basic_control_builder {
public:
    icon_builder(const char* icon_class, std::string tool_tip) : tool_tip(std::move(tool_tip)) {
        theme_class = icon_class;
    }
    std::string tool_tip;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

// An icon followed by a label, both centred vertically; the icon can be hidden.
class icon_label_control : public control {
public:
    control* icon() const { return icon_.get(); }
    control* label() const { return label_.get(); }
    void set_icon(SP<control> c);
    void set_label(SP<control> c);
    bool show_icon() const { return show_icon_; }
    // Lays out again and tells the parent.
    void set_show_icon(bool on);

    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;
    void on_children_changed() override;
    void on_layout() override;

protected:
    ~icon_label_control() override = default;

private:
    void replace(SP<control>& slot, SP<control> c);

    SP<control> icon_;
    SP<control> label_;
    bool show_icon_ = true;
};

class icon_label_builder : public control_builder {
public:
    icon_label_builder(std::unique_ptr<control_builder> icon, std::unique_ptr<control_builder> label,
                       bool show_icon = true)
        : icon(std::move(icon)), label(std::move(label)), show_icon(show_icon) {}

    std::unique_ptr<control_builder> icon;
    std::unique_ptr<control_builder> label;
    bool show_icon;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

// A label centred across the whole row with a button at its right end; the label is cut at the
// button.
class label_with_button_container_control : public control {
public:
    control* label() const { return label_.get(); }
    control* button() const { return button_.get(); }
    void set_label(SP<control> c);
    void set_button(SP<control> c);

    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;
    void on_children_changed() override;
    void on_layout() override;

protected:
    ~label_with_button_container_control() override = default;

private:
    void replace(SP<control>& slot, SP<control> c);

    SP<control> label_;
    SP<control> button_;
};

class label_with_button_container_builder : public control_builder {
public:
    label_with_button_container_builder(std::unique_ptr<control_builder> label,
                                        std::unique_ptr<control_builder> button)
        : label(std::move(label)), button(std::move(button)) {}

    std::unique_ptr<control_builder> label;
    std::unique_ptr<control_builder> button;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
