// Expansion, visibility, row mapping, selection and keyboard movement of a tree shown as a table.
#include "ui/builders/tree/expandable_tree_data_source.h"

#include <algorithm>

#include "ui/controls/theme/control_settings.h"
#include "ui/controls/tree/control.h"
#include "ui/widgets/table/table_control.h"

namespace {

// Opens a change bracket for the scope.
class update_scope {
public:
    explicit update_scope(expandable_tree_data_source& s) : source_(s) { source_.begin_update(); }
    ~update_scope() { source_.end_update(); }
    // A copy would call end_update a second time and unbalance change_depth_.
    update_scope(const update_scope&) = delete;
    update_scope& operator=(const update_scope&) = delete;

private:
    expandable_tree_data_source& source_;
};

} // namespace

expandable_tree_data_source::expandable_tree_data_source(SP<flat_tree_data_source> tree)
    : tree_(std::move(tree)) {
    selection_.set_handler(this);
    tree_->set_subscriber(this);
    // With nothing expanded yet, this shows the top-level items and steps over their descendants.
    show_subtree(0, tree_->row_count(), false);
}

expandable_tree_data_source::~expandable_tree_data_source() {
    // The tree is shared and may outlive this object, so it must not keep a pointer to it.
    tree_->set_subscriber(nullptr);
}

// --- Rows and items ---

int32_t expandable_tree_data_source::item_of_row(int32_t row) const {
    // A negative row is handed back as it is, so callers can pass -1 through and test the item
    // instead.
    if (row < 0)
        return row;
    int32_t left = row;
    // Rows number the visible items in order. With items 0 to 2 and 7 to 8 visible, row 4 passes
    // the first range with 1 left over and answers item 8.
    for (const index_set::range& r : visible_.ranges()) {
        const int32_t size = r.end - r.begin;
        if (left < size)
            return r.begin + left;
        left -= size;
    }
    // A row past the end answers the item just after the last visible one, which can equal the
    // tree's row count; callers that go on to the tree check for that.
    return visible_.empty() ? 0 : visible_.ranges().back().end;
}

// Counts the visible items below item, whether or not item itself is visible. In the example of
// item_of_row, item 8 has 3 + 1 = 4 rows before it.
int32_t expandable_tree_data_source::rows_before(int32_t item) const {
    int32_t rows = 0;
    for (const index_set::range& r : visible_.ranges()) {
        if (r.begin >= item)
            break;
        rows += std::min(r.end, item) - r.begin;
    }
    return rows;
}

int32_t expandable_tree_data_source::row_of_item(int32_t item) const {
    return visible_.contains(item) ? rows_before(item) : -1;
}

bool expandable_tree_data_source::is_expanded(int32_t row) const {
    return expanded_.contains(item_of_row(row));
}

bool expandable_tree_data_source::row_has_children(int32_t row) const {
    const int32_t item = item_of_row(row);
    return item >= 0 && item < tree_->row_count() && tree_->has_children(item);
}

int32_t expandable_tree_data_source::row_depth(int32_t row) const {
    return tree_->depth(item_of_row(row));
}

// --- Brackets ---

void expandable_tree_data_source::begin_update() {
    // The outermost bracket alone notifies the control and resets the animation flag; nested ones
    // just count.
    if (change_depth_++ == 0) {
        animate_pending_ = false;
        if (control_)
            control_->begin_changes();
    }
}

void expandable_tree_data_source::end_update() {
    // Inserted items are settled when the outermost bracket closes, since whether they show
    // depends on the expansion of their ancestors at that point. The depth stays at 1 until the
    // work is done, so a bracket opened meanwhile is a nested one and does not start this again.
    if (change_depth_ == 1) {
        const index_set pending = pending_;
        for (const index_set::range& r : pending.ranges()) {
            visible_.add_range(r.begin, r.end);
            // Goes in ascending order because make_visible takes its row from the items below,
            // which must already be settled; the later items of the range, marked visible in
            // advance, don't affect that count.
            for (int32_t item = r.begin; item < r.end; ++item) {
                bool shown = true;
                // One collapsed ancestor at any level is enough to hide the item.
                for (int32_t p = tree_->parent(item); p >= 0; p = tree_->parent(p))
                    if (!expanded_.contains(p)) {
                        shown = false;
                        break;
                    }
                if (shown)
                    make_visible(item, 1, animate_pending_);
                else
                    visible_.remove_range(item, item + 1);
            }
        }
        pending_ = index_set();
        if (control_)
            control_->end_changes();
    }
    --change_depth_;
}

// Keeps visible_, visible_count_, the control and the selection in step. The item must not be
// counted as a row yet, or visible_count_ would count it twice.
void expandable_tree_data_source::make_visible(int32_t item, int32_t count, bool animate) {
    visible_count_ += count;
    visible_.add_range(item, item + count);
    const int32_t row = rows_before(item);
    if (control_)
        control_->rows_inserted(row, count, animate);
    selection_.rows_inserted(row, count);
}

// Walks siblings in [first, end), relying on an item's descendants following it directly.
// Descendants are entered when their parent is in expanded_, so nested nodes left expanded under a
// collapsed one reappear with it. An item at 4 with 3 descendants is followed by its sibling at 8.
void expandable_tree_data_source::show_subtree(int32_t first, int32_t end, bool animate) {
    for (int32_t a = first; a < end;) {
        make_visible(a, 1, animate);
        const int32_t d = tree_->descendant_count(a);
        if (expanded_.contains(a) && d > 0)
            show_subtree(a + 1, a + d + 1, animate);
        a += std::max(d, 0) + 1;
    }
}

void expandable_tree_data_source::note_expansion_change(int32_t row, int32_t descendants) {
    // The cast gives null for a missing control as well as for one that is not a table. The count
    // includes the row itself.
    if (auto* table = dynamic_cast<table_control*>(control_))
        table->note_expansion(row, descendants + 1);
}

// --- Expansion ---

void expandable_tree_data_source::expand(int32_t row, bool animate) {
    if (row < 0 || row >= visible_count_)
        return;
    const int32_t item = item_of_row(row);
    if (expanded_.contains(item))
        return;
    const int32_t d = tree_->descendant_count(item);
    // Must be recorded before the bracket closes, as end_update reads it to decide whether pending
    // items under this one show.
    expanded_.add_range(item, item + 1);
    note_expansion_change(row, d);
    {
        update_scope bracket(*this);
        if (d > 0)
            show_subtree(item + 1, item + 1 + d, animate);
        if (control_)
            control_->rows_changed(row, 1);
    }
    // Sent after the bracket, so when this is the outermost one the tree hears of it with the rows
    // already in place.
    tree_->expanded_changed(item, true);
}

void expandable_tree_data_source::collapse(int32_t row, bool animate) {
    if (row < 0 || row >= visible_count_)
        return;
    const int32_t item = item_of_row(row);
    const int32_t d = std::max(tree_->descendant_count(item), 0);
    note_expansion_change(row, d);
    {
        update_scope bracket(*this);
        // Counts the rows that really go: descendants under a nested collapsed node are not
        // visible. With 6 descendants of which 4 show, 4 rows are removed, starting just below
        // this one.
        const int32_t removed = int32_t(visible_.count_in(item + 1, item + 1 + d));
        visible_.remove_range(item + 1, item + 1 + d);
        visible_count_ -= removed;
        if (removed > 0) {
            if (control_)
                control_->rows_removed(row + 1, removed, animate);
            selection_.rows_removed(row + 1, removed);
        }
        // Just this item loses its mark; expanded descendants keep theirs for the next expand.
        expanded_.remove_range(item, item + 1);
        if (control_)
            control_->rows_changed(row, 1);
    }
    tree_->expanded_changed(item, false);
}

void expandable_tree_data_source::expand_recursive(int32_t row) {
    if (row < 0 || row >= visible_count_)
        return;
    update_scope bracket(*this);
    // expand returns at once for an expanded row, so the row is collapsed first and its rows are
    // then built anew from the marks set below.
    if (is_expanded(row))
        collapse(row, false);
    const int32_t b = item_of_row(row);
    const int32_t c = tree_->descendant_count(b);
    // Stops before the last descendant, which cannot have children of its own because they would
    // follow it. For item 3 with 4 descendants, items 4 to 6 are looked at and 7 is a leaf.
    for (int32_t item = b + 1; item < b + c; ++item)
        if (tree_->descendant_count(item) > 0) {
            expanded_.add_range(item, item + 1);
            tree_->expanded_changed(item, true);
        }
    expand(row, false);
}

void expandable_tree_data_source::collapse_recursive(int32_t row) {
    if (row < 0 || row >= visible_count_)
        return;
    const int32_t item = item_of_row(row);
    update_scope bracket(*this);
    // Removes the rows and the item's own mark and notifies the tree for it, so the loop below
    // reports the remaining expanded descendants without repeating the item.
    collapse(row, false);
    const int32_t end = item + 1 + std::max(tree_->descendant_count(item), 0);
    // Iterates over a copy, so a change to expanded_ during a notification cannot upset the loop.
    const index_set was = expanded_;
    for (const index_set::range& r : was.ranges())
        for (int32_t it = std::max(r.begin, item); it < std::min(r.end, end); ++it)
            tree_->expanded_changed(it, false);
    expanded_.remove_range(item, end);
}

void expandable_tree_data_source::reveal(int32_t item, bool animate) {
    std::vector<int32_t> ancestors;
    for (int32_t p = tree_->parent(item); p >= 0; p = tree_->parent(p))
        ancestors.push_back(p);
    // Runs from the outermost ancestor inwards, since an inner one has no row until those above it
    // are expanded. The row is looked up anew each time because expanding moves rows.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        const int32_t row = row_of_item(*it);
        if (row >= 0 && !expanded_.contains(*it))
            expand(row, animate);
    }
}

// --- Tree changes ---

void expandable_tree_data_source::items_inserted(int32_t first, int32_t count, bool animate) {
    if (count <= 0)
        return;
    update_scope bracket(*this);
    // The three sets hold item indexes, so they are renumbered together before the new items join
    // pending_.
    expanded_.insert_indexes(first, count);
    visible_.insert_indexes(first, count);
    pending_.insert_indexes(first, count);
    if (animate)
        animate_pending_ = true;
    pending_.add_range(first, first + count);
}

void expandable_tree_data_source::items_removed(int32_t first, int32_t count, bool animate) {
    if (count <= 0)
        return;
    update_scope bracket(*this);
    expanded_.remove_indexes(first, count);
    // The rows are counted before visible_ loses the items. If 5 rows precede first and 8 precede
    // first + count, rows 5 to 7 go; hidden items in the range add nothing.
    const int32_t d = rows_before(first);
    const int32_t e = rows_before(first + count);
    visible_.remove_indexes(first, count);
    pending_.remove_indexes(first, count);
    visible_count_ -= e - d;
    if (e > d) {
        if (control_)
            control_->rows_removed(d, e - d, animate);
        selection_.rows_removed(d, e - d);
    }
}

// --- Selection ---

bool expandable_tree_data_source::select_items(const index_set& items) {
    // All items are revealed before any row is computed, as each expansion can shift the rows of
    // the others.
    for (const index_set::range& r : items.ranges())
        for (int32_t item = r.begin; item < r.end; ++item)
            reveal(item, true);
    index_set rows;
    for (const index_set::range& r : items.ranges()) {
        const int32_t first = row_of_item(r.begin);
        const int32_t last = row_of_item(r.end - 1);
        // A range whose first or last item still has no row is left out.
        if (first >= 0 && last >= first)
            rows.add_range(first, last + 1);
    }
    const int32_t old_anchor = selection_.anchor();
    const bool changed = selection_.set(rows, -1);
    // The current row can move while the set of selected rows stays the same, and that counts as a
    // change too.
    return changed || selection_.anchor() != old_anchor;
}

void expandable_tree_data_source::scroll_to_item(int32_t item, bool flag, bool show) {
    if (control_)
        control_->show_row(row_of_item(item), flag, show);
}

void expandable_tree_data_source::added_to_selection(int32_t begin, int32_t end) {
    if (control_)
        for (int32_t row = begin; row < end; ++row)
            control_->row_selected(row);
}

void expandable_tree_data_source::removed_from_selection(int32_t begin, int32_t end) {
    if (control_)
        for (int32_t row = begin; row < end; ++row)
            control_->row_deselected(row);
}

// --- table_data_source ---

SP<control> expandable_tree_data_source::create_cell(int32_t row, bool is_new) {
    const int32_t item = item_of_row(row);
    if (item < 0 || item >= tree_->row_count())
        return nullptr;
    return tree_->create_control(item, is_new);
}

bool expandable_tree_data_source::is_selectable(int32_t row) {
    const int32_t item = item_of_row(row);
    return item >= 0 && item < tree_->row_count() && tree_->is_selectable(item);
}

// Here index is an item of the tree, not a visible row, and is converted before it reaches the
// selection. The bracket closes before node_clicked runs, so the tree's handler sees the selection
// already updated.
bool expandable_tree_data_source::row_clicked(int32_t index, const px_mouse_button_event_t& event) {
    {
        update_scope bracket(*this);
        if (index >= 0 && index < tree_->row_count() && tree_->is_selectable(index)) {
            const int32_t row = row_of_item(index);
            if (row >= 0)
                selection_.click(row, event);
        }
    }
    return tree_->node_clicked(index, event);
}

void expandable_tree_data_source::show_current_row() {
    if (control_ && selection_.anchor() >= 0)
        control_->show_row(selection_.anchor(), false, true);
}

void expandable_tree_data_source::move_selection(int32_t delta, bool extend, bool show) {
    update_scope bracket(*this);
    const int32_t current = selection_.anchor();
    if (current < 0) {
        // Without a current row, a movement in either direction starts at the first row.
        if (visible_count_ > 0 && is_selectable(0))
            select_items(index_set({{item_of_row(0), item_of_row(0) + 1}}));
    } else if (visible_count_ > 0) {
        // Adds in 64 bits, so a very large delta is clamped to the first or last row instead of
        // overflowing.
        const int32_t target = int32_t(std::clamp<int64_t>(int64_t(current) + delta, 0, visible_count_ - 1));
        if (extend)
            selection_.extend_to(target, true, true);
        else
            select_only(target);
    }
    if (show)
        show_current_row();
}

void expandable_tree_data_source::select_first() {
    update_scope bracket(*this);
    if (visible_count_ > 0)
        select_only(0);
    show_current_row();
}

void expandable_tree_data_source::select_last() {
    update_scope bracket(*this);
    if (visible_count_ > 0)
        select_only(visible_count_ - 1);
    show_current_row();
}

// The row the arrow keys act on: the current one while it is in range, else the first row if it
// can be selected, else -1.
int32_t expandable_tree_data_source::keyboard_row() {
    const int32_t current = selection_.anchor();
    if (current >= 0 && current < visible_count_)
        return current;
    return visible_count_ > 0 && is_selectable(0) ? 0 : -1;
}

void expandable_tree_data_source::select_only(int32_t row) {
    // Through set, which also stores the current row when the row already is the whole selection.
    selection_.set(index_set({{row, row + 1}}), row);
}

void expandable_tree_data_source::move_left(bool recursive) {
    const int32_t row = keyboard_row();
    if (row < 0)
        return;
    update_scope bracket(*this);
    // An expanded node collapses and stays current; a leaf or collapsed node hands the selection
    // to its parent.
    if (row_has_children(row) && is_expanded(row)) {
        select_only(row);
        if (recursive)
            collapse_recursive(row);
        else
            collapse(row, ui_control_settings.tree_animation_enabled);
        return;
    }
    const int32_t parent_row = row_of_item(tree_->parent(item_of_row(row)));
    // A top-level item has no parent row, so it is selected itself.
    select_only(parent_row >= 0 ? parent_row : row);
}

void expandable_tree_data_source::move_right(bool recursive) {
    const int32_t row = keyboard_row();
    if (row < 0 || !row_has_children(row))
        return;
    update_scope bracket(*this);
    // On a node that is already expanded, selecting it is all a plain move does, as expand then
    // returns early.
    select_only(row);
    if (recursive)
        expand_recursive(row);
    else
        expand(row, ui_control_settings.tree_animation_enabled);
}
