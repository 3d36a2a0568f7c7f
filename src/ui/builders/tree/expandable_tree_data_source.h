// The table source between a flat tree model and the table that shows it: which items are expanded
// and visible, the mapping between rows and items, the selection in row terms, and expansion and
// tree changes turned into row insertions and removals.
#pragma once

#include <cstdint>
#include <vector>

#include "core/containers/index_set.h"
#include "ui/builders/lists/builder_data_source.h"
#include "ui/builders/tree/flat_tree_data_source.h"
#include "ui/widgets/table/table_selection.h"

// Main thread. Rows map to items by walking the visible ranges from the start.
class expandable_tree_data_source : public builder_data_source, private table_selection::handler {
public:
    explicit expandable_tree_data_source(SP<flat_tree_data_source> tree);

    flat_tree_data_source& tree() const { return *tree_; }
    const index_set& expanded() const { return expanded_; }
    const index_set& visible() const { return visible_; }
    const table_selection& selection() const { return selection_; }
    int32_t visible_count() const { return visible_count_; }
    // Items inserted inside the open change bracket, shown or not when it closes.
    const index_set& pending() const { return pending_; }

    // --- Rows and items ---

    // A negative row answers itself; a row at or past the end one past the last visible item (0
    // with none).
    int32_t item_of_row(int32_t row) const;
    // -1 when the item is not visible.
    int32_t row_of_item(int32_t item) const;
    // The number of visible items before the item: the row it has or would have.
    int32_t rows_before(int32_t item) const;
    bool is_expanded(int32_t row) const;
    bool row_has_children(int32_t row) const;
    int32_t row_depth(int32_t row) const;

    // --- Expansion of visible rows; rows outside the table are ignored ---

    void expand(int32_t row, bool animate);
    void collapse(int32_t row, bool animate);
    // Expands the row and every descendant that has children, in one change, without animation.
    void expand_recursive(int32_t row);
    void collapse_recursive(int32_t row);
    // Expands the item's collapsed ancestors, outermost first.
    void reveal(int32_t item, bool animate);

    // --- For the tree's owner, in item terms ---

    void items_inserted(int32_t first, int32_t count, bool animate);
    void items_removed(int32_t first, int32_t count, bool animate);
    // The item starts expanded once it becomes visible; nothing is shown now.
    void mark_expanded(int32_t item) { expanded_.add_range(item, item + 1); }
    // Reveals the items and makes their rows the selection; answers whether it changed.
    bool select_items(const index_set& items);
    void scroll_to_item(int32_t item, bool flag, bool show);

    // Change brackets; the outermost close decides the visibility of items inserted inside it.
    void begin_update();
    void end_update();

    // --- table_data_source ---

    void set_subscriber(subscriber* s) override { control_ = s; }
    SP<control> create_cell(int32_t row, bool is_new) override;
    int32_t row_count() override { return visible_count_; }
    // index is the clicked row's item.
    bool row_clicked(int32_t index, const px_mouse_button_event_t& event) override;
    bool is_selectable(int32_t row) override;
    bool is_selected(int32_t row) override { return selection_.is_selected(row); }
    void move_selection(int32_t delta, bool extend, bool show) override;
    void select_first() override;
    void select_last() override;
    // Collapses the current row, or goes to its parent; by_words collapses recursively.
    void move_left(bool by_words) override;
    // Expands the current row; by_words expands recursively.
    void move_right(bool by_words) override;

protected:
    ~expandable_tree_data_source() override;

private:
    // table_selection::handler (row_count answers both bases)
    void added_to_selection(int32_t begin, int32_t end) override;
    void removed_from_selection(int32_t begin, int32_t end) override;

    void make_visible(int32_t item, int32_t count, bool animate);
    void show_subtree(int32_t first, int32_t end, bool animate);
    // Tells the table that the coming change opens or closes the rows under a row (the row and
    // its descendants).
    void note_expansion_change(int32_t row, int32_t descendants);
    // The current row, or row 0 when none is current and it is selectable; -1 otherwise.
    int32_t keyboard_row();
    void select_only(int32_t row);
    void show_current_row();

    SP<flat_tree_data_source> tree_;
    index_set expanded_;
    index_set visible_;
    bool animate_pending_ = false;
    index_set pending_;
    table_selection selection_;
    subscriber* control_ = nullptr;
    int32_t visible_count_ = 0;
    int32_t change_depth_ = 0;
};
