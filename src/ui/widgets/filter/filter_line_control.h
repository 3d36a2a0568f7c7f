// One row of a filtered list: an optional kind column, the highlighted entry text, up to two
// right-hand labels (a hint and a key binding) and optional detail lines below, all on one baseline.
#pragma once

#include <string>
#include <vector>

#include "core/memory/ref_counted.h"
#include "core/text/fuzzy_match.h"
#include "ui/controls/tree/control.h"

class faux_filter_label_control;
class filter_label_control;
class label_control;
class manual_layout_container_control;

// Main thread. The children are held through the control tree.
class filter_line_control : public control {
public:
    // kind_label, right_label and hint_label may be null; a null main class means "control". The
    // class texts must outlive the row.
    filter_line_control(const char* kind_class, label_control* kind_label, const char* main_class,
                        filter_label_control* label, faux_filter_label_control* right_label,
                        faux_filter_label_control* hint_label, std::vector<SP<control>> details);

    // The width of the kind column; 0 without one.
    double kind_width();
    // Where the entry text starts, for aligning other controls with it.
    double text_left();
    void set_right_text(const std::string& text);
    // right_label's preferred width, or 0 without one.
    double right_label_width();
    void set_label_matches_and_text(const match_position_set& positions, substring text);

    filter_label_control* label() const { return label_; }
    manual_layout_container_control* main_box() const { return main_box_.get(); }
    manual_layout_container_control* kind_box() const { return kind_box_.get(); }

    measure_result measure(vec2 available) override;
    // Lays itself out again; the row's owner sizes it.
    void child_measure_changed(control* child) override;
    void on_layout() override;

protected:
    ~filter_line_control() override = default;

private:
    struct baseline_offsets {
        double kind = 0, label = 0, right = 0, hint = 0;
    };
    baseline_offsets offsets();

    label_control* kind_label_;
    SP<manual_layout_container_control> kind_box_;
    filter_label_control* label_;
    SP<manual_layout_container_control> main_box_;
    faux_filter_label_control* right_label_;
    faux_filter_label_control* hint_label_;
    std::vector<SP<control>> details_;
};

// The width and height a faux label gets in the room offered, at most max_chars character widths;
// a label that does not fit shows its whole text as a tool tip.
vec2 fit_faux_label(faux_filter_label_control& label, vec2 available, uint64_t max_chars);
