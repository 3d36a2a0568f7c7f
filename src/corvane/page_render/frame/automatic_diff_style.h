// The details panel's automatic diff style: a wrapper that measures its width on every layout and
// tells the page when side-by-side diffs start or stop fitting, so the page re-renders with the
// style the space allows.
#pragma once

#include "corvane/browse/model/file_diff_style.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/basic_container_control.h"

#include <cstdint>
#include <functional>
#include <memory>

class settings_loader;
class text_control_environment;

// A std::function: one notice with the wanted style, a lambda that posts it to the page.
using diff_style_report = std::function<void(file_diff_style style)>;

// Main thread.
class automatic_diff_style_handler : public basic_container_control {
public:
    automatic_diff_style_handler(diff_style_report report, file_diff_style current_style)
        : report(std::move(report)), current_style(current_style) {}

    // Lays the child out over the whole area; when the width moves across the threshold the new
    // style is reported once, from the main queue, after the layout pass.
    void on_layout() override;

    diff_style_report report;
    file_diff_style current_style;
    // Widths from here on are side by side.
    double threshold = 0;

protected:
    ~automatic_diff_style_handler() override = default;
};

// The width from which two columns of diff text fit: 2 × ("auto_diff_style_min_chars", 80 when
// unset, + 4) × the character width of the diff text's font, read from "Base File",
// "Preferences", "Diff" and "Diff - Theme" with the later ones winning.
double automatic_diff_style_threshold(text_control_environment& environment);

class automatic_diff_style_builder : public control_builder {
public:
    automatic_diff_style_builder(std::unique_ptr<control_builder> child, file_diff_style current_style,
                                 diff_style_report report, text_control_environment& environment)
        : child(std::move(child)), current_style(current_style), report(std::move(report)),
          environment(environment) {}

    std::unique_ptr<control_builder> child;
    file_diff_style current_style;
    diff_style_report report;
    text_control_environment& environment;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
