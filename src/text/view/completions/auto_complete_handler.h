// The text control's completion list: a request reads the word before the carets, gathers and ranks
// completions, shows them in a window, narrows them as the user types, remembers picks and commits
// the chosen row through "insert_completion".
#pragma once

#include "core/memory/memory_arena.h"
#include "text/buffer/undo/undo_stack.h"
#include "text/view/completions/auto_complete_style.h"
#include "text/view/completions/completion_items.h"
#include "ui/controls/data/table_control_handler.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TextBufferView;
class auto_complete_phantom;
class auto_complete_source;
class auto_complete_window;
class completion_owner;
class table_control;

namespace completion_request {
inline constexpr uint32_t owner_only = 0x04;
inline constexpr uint32_t preview = 0x08;
inline constexpr uint32_t owner_required = 0x20;
inline constexpr uint32_t snippets = 0x40;
inline constexpr uint32_t snippets_only = 0x80;
inline constexpr uint32_t explicit_request = 0x100;
inline constexpr uint32_t commit_single = 0x200;
} // namespace completion_request

class auto_complete_handler : public table_control_handler {
public:
    // 0 shown, 1 ended without a list (committed at once, or not placeable), 2 nothing to show.
    using init_result = int32_t;
    using done_function = std::function<void(init_result)>;

    explicit auto_complete_handler(completion_owner& owner);
    ~auto_complete_handler() override;

    // 0 idle, 1 query pending, 2 window made, 3 window shown.
    int state() const;
    void init(uint32_t flags, int32_t change_counter, done_function done);
    void hide();
    // 1 keeps the list, 0 asks the control to hide it.
    int on_modified(done_function done);
    // 0 cancel, 1 keep, 2 query again.
    int refine();
    void commit(bool record_history);
    void select_next();
    void select_previous();
    bool last_row_selected() const;
    bool first_row_selected() const;
    bool user_navigated() const { return user_navigated_; }
    bool reposition();
    // In state 3: follows the details line's link under a point of the window.
    void open_link_at(vec2 point);
    // Hides the list but leaves the selected row's completion as a preview after the caret; the
    // request's flags go to flags (0 without a list). Whether there was a list.
    bool hide_to_preview(int32_t& flags);
    // The list's window on screen; without one an empty rectangle that contains nothing.
    rect window_screen_rect() const;
    // The window's theme rules follow the colour behind the text.
    void update_appearance();
    // The view's font and text colour, for the rows, the details and the preview.
    auto_complete_style completion_style() const;

    uint32_t request_flags() const { return flags_; }
    int32_t change_counter() const { return change_counter_; }
    auto_complete_source* source() const { return source_.get(); }
    auto_complete_window* window() const { return window_.get(); }
    // The inline preview text of the selected row for the typed text; empty: none.
    std::string preview_text() const;

    // Places the window; tests record placements instead of showing a popup.
    std::function<bool(auto_complete_window&)> place_window;
    // The number of definitions of a word row's symbol; empty: no links.
    std::function<int32_t(substring symbol, uint8_t source)> definition_lookup;

    // table_control_handler
    void selection_changed() override;
    bool row_mouse_event(int32_t index, const px_mouse_button_event_t& event) override;

private:
    struct query;
    void arrive(completion_data& data, int64_t word_start, bool preview, bool commit_single, int mode,
                const done_function& done);
    void drop_query();
    void update_details();
    // The dimmed rest of the row's trigger after the typed text, shown at the caret.
    std::unique_ptr<auto_complete_phantom> build_preview(int64_t caret, const std::string& typed,
                                                         const completion_item& item, int32_t entry);
    // The preview of the selected row for the current filter text; none without a selected row.
    std::unique_ptr<auto_complete_phantom> build_selected_preview(int64_t caret);

    completion_owner& owner_;
    SP<TextBufferView> view_;
    SP<auto_complete_window> window_;
    SP<auto_complete_source> source_;
    bool user_navigated_ = false;
    bool explicit_ = false;
    bool preview_mode_ = false;
    int32_t insertion_guard_ = 0;
    int64_t word_start_ = -1;
    int32_t change_counter_ = 0;
    uint32_t flags_ = 0;
    edit_position query_change_id_;
    std::u32string word_;
    std::vector<std::string> filter_texts_;
    std::vector<completion_item> items_;
    // The row left as a preview after the list was hidden; its texts live in previewed_arena_.
    completion_item previewed_;
    memory_arena previewed_arena_{1024, 65536};
    uint32_t data_flags_ = 0;
    SP<table_control> table_;
    std::shared_ptr<query> pending_;
};
