// The step logic of a multi-step input: which step shows, its list and preview, and what Enter,
// Backspace, clicks and typing do to the answered steps. The input's control draws this state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/builders/palette/multi_step_input_data_source.h"
#include "ui/builders/palette/value_filter_source.h"

// Told when the shown step changes, so the drawing side can rebuild or resize.
class multi_step_input_listener {
public:
    virtual ~multi_step_input_listener() = default;
    // A new step shows (its text, list and preview are fresh).
    virtual void step_rebuilt(bool notify_parent) = 0;
    // The list's rows changed, so the size requirements may have.
    virtual void rows_changed() = 0;
};

// The chip of an answered step: escaped text inside a body whose id tells the command's chip
// (the first) from those of its arguments. Empty for an empty text.
std::string make_chip_html(substring chip_text, bool first);

// {"modifier_keys": {...}} for a modifier mask.
value make_event_record(uint32_t modifiers);

// Main thread. Owns its data source. Any call that can answer the last step may end in the data
// source's run, which may destroy this object: such calls touch nothing of it afterwards.
class multi_step_input_steps {
public:
    explicit multi_step_input_steps(std::unique_ptr<multi_step_input_data_source> data_source);
    ~multi_step_input_steps();
    multi_step_input_steps(const multi_step_input_steps&) = delete;
    multi_step_input_steps& operator=(const multi_step_input_steps&) = delete;

    void set_listener(multi_step_input_listener* listener) { listener_ = listener; }

    // The first build: a string answers the first step as if typed, an integer chooses that row of
    // the unfiltered list, anything else just shows the step.
    void start(const value& initial);

    // Rebuilds the current step from the data source.
    void update(bool notify_parent);
    // Answers the current step: with a list the row (row 0 when negative) decides; without one the
    // typed text does. Nothing happens on a list without rows. by_key: Enter chose, so a step that
    // takes typed text may answer with it (see value_for_text) unless the user moved the selection.
    void choose(const std::string& typed, int32_t row, uint32_t modifiers, bool by_key = false);
    // Backspace in an empty input: back to the previous step.
    void go_back();
    // Enter; always taken.
    void press_enter(uint32_t modifiers);
    // Backspace; taken (true) only when the input is empty and a step shows.
    bool press_backspace();
    // A released left-button click on a row.
    void click_row(int32_t row, uint32_t modifiers);
    // The text input's text changed: refilter the list, or preview the text in a text step.
    void set_text(const std::string& text);
    // One row down or up, stopping at the ends; the user's move is remembered for refiltering.
    void move_selection(bool forward);

    input_step_kind kind() const { return kind_; }
    const std::string& text() const { return text_; }
    const std::string& placeholder() const { return placeholder_; }
    const std::vector<std::string>& texts() const { return texts_; }
    const value::array& path() const { return path_; }
    const std::vector<std::string>& chips() const { return chips_; }
    // Null in a text step.
    value_filter_source* list() const { return list_.get(); }
    int32_t selected_row() const { return list_ ? list_->selected_row() : -1; }
    const input_preview& preview() const { return preview_; }
    multi_step_input_data_source& data_source() { return *data_source_; }

private:
    // False when validation refused the value. True may mean this object is gone.
    bool push_step(std::string text, value chosen, std::string chip_text, bool skip_validation,
                   uint32_t modifiers);
    void pop_step();
    void refilter();
    void select_row(int32_t row);
    void on_selection_changed(int32_t row);
    void update_preview(value chosen);
    void clear_step();
    // The entry text a row shows, up to its first tab.
    substring row_text(int32_t row) const;

    std::unique_ptr<multi_step_input_data_source> data_source_;
    multi_step_input_listener* listener_ = nullptr;
    std::vector<std::string> texts_;
    value::array path_;
    std::vector<std::string> chips_;
    value::array preview_path_;
    bool has_preview_path_ = false;
    bool went_back_ = false;
    input_step_kind kind_ = input_step_kind::text;
    bool has_input_ = false;
    std::string text_;
    std::string placeholder_;
    SP<value_filter_source> list_;
    bool selection_moved_ = false;
    input_preview preview_;
};
