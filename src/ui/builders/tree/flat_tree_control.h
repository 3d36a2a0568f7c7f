// A tree shown as a table of indented rows: one row per visible item of an expandable tree source,
// and a disclosure button on every row whose item has children.
#pragma once

#include <cstdint>

#include "ui/builders/tree/expandable_tree_data_source.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/table/table_control.h"
#include "ui/widgets/table/table_row.h"

class flat_tree_control;

// Theme attribute bits of tree rows and their disclosure buttons.
inline constexpr uint64_t tree_expanded_attribute = 0x10;
inline constexpr uint64_t tree_expandable_attribute = 0x4000;

// Class record "flat_disclosure_button_control" (parent "button_control"); themed as
// "disclosure_button_control".
class flat_disclosure_button_control : public button_control {
public:
    explicit flat_disclosure_button_control(flat_tree_control* tree);
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;
    flat_tree_control* tree() const { return tree_; }

private:
    flat_tree_control* tree_;
};

// Class record "flat_tree_row" (parent "table_row"). The button is the row's child only while the
// item has children.
class flat_tree_row : public table_row {
public:
    flat_tree_row(flat_tree_control* tree, control* cell, const char* class_text, int32_t depth);
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    int32_t depth() const { return depth_; }
    flat_disclosure_button_control* disclosure_button() const { return disclosure_button_.get(); }
    void set_disclosure_button(SP<flat_disclosure_button_control> button);

    // The content's anchor point in row coordinates; the row's bottom-left without content.
    vec2 anchor_point() override;
    measure_result measure(vec2 available) override;
    void on_layout() override;
    void on_window_changed() override;

protected:
    ~flat_tree_row() override = default;

private:
    // Indentation of the row's level in pixels.
    double level() const;

    int32_t depth_;
    flat_tree_control* tree_control_;
    SP<flat_disclosure_button_control> disclosure_button_;
};

// Main thread. Class record "flat_tree_control" (parent "table_control") with "indent" and
// "indent_top_level".
class flat_tree_control : public table_control {
public:
    flat_tree_control(SP<flat_tree_data_source> tree, const char* table_class, std::string row_class);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    expandable_tree_data_source& tree_source() const { return *source_; }

    int32_t indent() const { return indent_; }
    // Stores ui_scaled of the value.
    void set_indent(int32_t pixels);
    bool indent_top_level() const { return indent_top_level_; }
    void set_indent_top_level(bool on);

    void expand_if_collapsed(int32_t row, bool animate);
    void collapse_if_expanded(int32_t row, bool animate);
    void expand_recursive(int32_t row) { source_->expand_recursive(row); }
    void collapse_recursive(int32_t row) { source_->collapse_recursive(row); }
    // Expands the item's ancestors from the outermost inwards.
    void reveal(int32_t item, bool animate) { source_->reveal(item, animate); }

    // The disclosure button's click: expands or collapses the row under it; Alt does the subtree.
    void disclosure_clicked(flat_disclosure_button_control& button, uint32_t modifiers);

    int32_t source_index(int32_t row) override { return source_->item_of_row(row); }
    // Left and Right collapse, expand and go to the parent.
    bool can_move_sideways(bool) override { return true; }
    SP<table_row> create_row(int32_t row, control* cell) override;
    // How many made rows move with the row when it opens or closes: 0 outside the made rows; else
    // the item's descendant count, at most the number of made rows (1 when the model does not know).
    int32_t row_span(int32_t row) override;
    // Once the outermost batch closes, rows whose item gained or lost children gain or lose their
    // button without being made again.
    void end_changes() override;

protected:
    ~flat_tree_control() override = default;

private:
    void relayout_rows();

    SP<expandable_tree_data_source> source_;
    int32_t indent_ = 8;
    bool indent_top_level_ = true;
};
