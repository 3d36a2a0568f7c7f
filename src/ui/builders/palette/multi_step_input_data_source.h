// What a multi-step input asks of the one who fills it: the content of each step, the values its
// answers give, the checks and the final run. The command palette is one such data source.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/json/json_value.h"
#include "core/memory/memory_arena.h"
#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "ui/controls/commands/command_input_handler.h"
#include "ui/controls/match/filter_entry.h"

class control;

// One list entry of a step.
struct filter_item {
    filter_entry entry;
    // The class of the row's main label; empty for none.
    std::string theme_class;
};

// The entry's text is copied into the arena with its match key (the entry builder cuts long texts).
filter_item make_filter_item(substring text, memory_arena& arena, substring theme_class, bool fold_case);

struct filter_item_details;

// Whether the part of a palette row besides its caption has anything to show: a text, a kind letter
// or kind, or a details format other than the neutral 1.
bool palette_row_secondary_has_content(const filter_item_details& row);

// Optional additions to one entry.
struct filter_item_details {
    // Pieces separated by 0x1F, one per detail column.
    std::string details;
    // The hint when the entry's own text has none.
    std::string annotation;
    // The kind label's tool tip.
    std::string kind_description;
    char32_t kind_letter = 0;
    uint8_t kind_id = 0;
    // 1 is neutral; 3 and 4 show the detail pieces as HTML.
    uint8_t details_format = 1;

    bool has_content() const { return palette_row_secondary_has_content(*this); }
};

// The details of one list: one record per item, or none at all.
struct filter_details {
    std::vector<filter_item_details> items;
    int64_t detail_columns = 0;
    bool show_kinds = false;

    bool has_content() const;
};

enum class input_step_kind : int32_t { text = 0, list = 1, complete = 2 };

// What load_step fills in; everything starts empty, the selected index at 0.
struct input_step {
    std::string placeholder;
    std::string text;
    // Byte offsets into text; equal for a caret, both 0 for none.
    int64_t selection_begin = 0;
    int64_t selection_end = 0;
    int64_t selected_index = 0;
    std::vector<filter_item> items;
    filter_details details;
};

// Main thread. The path holds one value per answered step; texts hold what the input showed when
// each step was answered. Event records are {"modifier_keys": {...}}.
class multi_step_input_data_source {
public:
    virtual ~multi_step_input_data_source() = default;
    // The arena is fresh for every step and keeps the items' texts.
    virtual input_step_kind load_step(const value::array& path, input_step& step, memory_arena& arena) = 0;
    // The chip text for a chosen value.
    virtual std::string display_text(const value& chosen, substring item_text) = 0;
    // The value that choosing a list entry gives.
    virtual value value_for_item(const value::array& path, int64_t entry_index, substring entry_text) = 0;
    // The value Enter gives for the typed text on a list step whose selection the user did not
    // move; null (the default) leaves the choice to the selected row, and to nothing without rows.
    virtual value value_for_text(const value::array& /*path*/, const std::string& /*text*/,
                                 bool /*rows_shown*/) {
        return value();
    }
    virtual input_preview preview(const value::array& path) = 0;
    // False refuses the last value of the path; the source reports why itself.
    virtual bool validate(const value::array& path, const value& event) = 0;
    // The user went back from the step whose preview showed this path.
    virtual void leave_step(const value::array& path) = 0;
    virtual void step_entered(const value::array& path, const value& event) = 0;
    // The input is complete. May destroy the input (and with it this source): the caller touches
    // nothing afterwards.
    virtual void run(std::vector<std::string> texts, value::array path) = 0;
    // None for the list's default row.
    virtual SP<control> create_row_control(const value::array& path, substring filter, bool fold_case,
                                           int64_t entry_index, const filter_item& item,
                                           const filter_item_details* details, int64_t detail_columns,
                                           bool show_kinds) = 0;
    // A value that answers the current step without asking, or null.
    virtual value initial_value(const value::array& path) = 0;
    // Asked after each load_step: true drops the last answer (the step's handler stepped back), and
    // the step before is loaded again. Reading it clears it.
    virtual bool take_step_back() { return false; }
};
