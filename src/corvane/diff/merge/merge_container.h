// The three-column merge tool: the left ("ours") and right ("theirs") versions beside the merged
// text (or, on request, the base), scrolled as one; conflicts counted, navigated and resolved by
// hunk or by side, and the merged text saved, optionally followed by staging it.
#pragma once

#include "corvane/browse/model/browse_page_state_records.h"
#include "corvane/diff/merge/merge_hunks.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/basic_container_control.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TextBufferView;
class button_control;
class fluid_scroll_handler;
class merge_pane_text_control;
class merge_result_text_control;
class scroll_area_control;
class synchronised_scroll_handler;
class text_control_environment;
struct atom;
struct lexed_merge;

// What the host hands the tool. The callbacks belong to the host: on_saved after a save,
// on_staged before it when the save stages (may be empty), on_status after every change of the
// merged text.
struct merge_tool_arguments {
    std::shared_ptr<lexed_merge> merge;
    // The file's Git attributes (ostrel::newline_normalisation, ostrel::eol_style); 0 when none.
    uint8_t newline_normalisation = 0;
    uint8_t eol_style = 0;
    std::string left_caption;
    std::string left_tool_tip;
    std::string right_caption;
    std::string right_tool_tip;
    // Where Save writes; empty: a save dialog proposing default_location.
    std::string save_path;
    std::string default_location;
    text_control_environment* environment = nullptr;
    std::function<void()> on_saved;
    std::function<void()> on_staged;
    std::function<void(const merge_status&)> on_status;
};

class merge_container_control : public basic_container_control {
public:
    explicit merge_container_control(merge_tool_arguments arguments);

    const merge_tool_arguments& arguments() const { return arguments_; }
    const std::vector<merge_hunk>& hunks() const { return hunks_; }
    // The merged pane's copy of the alignment, kept in step with its edits.
    const scroll_mapping& mapping() const { return mapping_; }
    fluid_scroll_handler& pane_handler(merge_pane pane) const { return *handlers_[pane_column(pane)]; }
    merge_pane_text_control& pane_text_control(merge_pane pane) const { return *texts_[pane_column(pane)]; }
    TextBufferView& pane_view(merge_pane pane) const { return *views_[pane_column(pane)]; }
    merge_result_text_control& merged_text_control() const;
    bool shows_merged() const { return show_merged_; }
    // The merged pane while the middle column shows it, else the base.
    merge_pane middle_pane() const { return show_merged_ ? merge_pane::merged : merge_pane::base; }
    button_control& base_button() const { return *base_button_; }
    button_control& merged_button() const { return *merged_button_; }

    // The merged text's extent of hunk i; false when the region is gone.
    bool hunk_region(size_t hunk, int64_t& begin, int64_t& end) const;
    // The conflict's "CONFLICT" label is still there: the conflict counts as unresolved.
    bool has_label(size_t hunk) const;
    static const atom* hunk_key(size_t hunk);

    void toggle_middle();
    // next: the first conflict after the caret (else the last); otherwise the last before it (else
    // the first). from_start navigates from before the text.
    void go_to_conflict(bool next, bool from_start, bool animate);
    void use_hunk(merge_pane side, size_t hunk);
    // Uses the hunk nearest to the caret, the earlier on a tie; nothing for a selection.
    void use_nearest_hunk(merge_pane side);
    void take_side(merge_pane side);
    merge_status status() const;
    // Asks first while conflicts remain.
    void save(bool stage);
    void save_impl(bool stage);
    // True once written; a failure is shown in an error box and leaves the buffer dirty.
    bool write_file(const std::string& path, bool stage);
    // The text the file gets: the merged text, with every conflict the user left untouched (its
    // label still there, its line still the empty line the merge put there) in conflict markers.
    std::u32string text_to_write();

    void on_layout() override;
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;

protected:
    ~merge_container_control() override;

private:
    friend class merge_result_text_control;
    void make_pane(merge_pane pane);
    void make_column_heads();
    void place_hunk_regions(const std::vector<merge_hunk>& placed, bool with_labels);
    void set_region(const atom* key, int64_t begin, int64_t end);
    void merged_changed();
    void sync_labels();
    void update_mapping();
    void update_bands();
    void select_caret(int64_t position);
    void focus_middle();

    merge_tool_arguments arguments_;
    std::vector<merge_hunk> hunks_;
    scroll_mapping mapping_;
    std::array<SP<TextBufferView>, 4> views_;
    std::array<merge_pane_text_control*, 4> texts_{};
    std::array<SP<fluid_scroll_handler>, 4> handlers_;
    SP<synchronised_scroll_handler> panes_;
    SP<scroll_area_control> area_;
    SP<button_control> base_button_;
    SP<button_control> merged_button_;
    bool show_merged_ = true;
    bool navigate_on_layout_ = true;
    // Set while the tool places its own regions, so that no change handling runs.
    bool placing_ = false;
    // The side whose lines place the regions once a whole side was taken.
    merge_pane placed_side_ = merge_pane::left;
    // The merged buffer's region keys by hunk: its extent, its label, and its two scroll boundaries.
    std::vector<const atom*> hunk_keys_;
    std::vector<const atom*> label_keys_;
    std::vector<const atom*> scroll_keys_;
};

class merge_container_builder : public control_builder {
public:
    explicit merge_container_builder(merge_tool_arguments arguments) : arguments(std::move(arguments)) {}

    merge_tool_arguments arguments;

    // The tool keeps its state: its buffers and history outlive the renders of its page.
    void update(control&) override {}

protected:
    SP<control> make() override;
    // Only the tool of the same merge, saved to the same path: another file gets a tool of its own.
    bool accepts(control* existing) override;
};

// The tool, or a loading indicator while the merge is not there yet.
std::unique_ptr<control_builder> make_merge_container_builder(merge_tool_arguments arguments);
