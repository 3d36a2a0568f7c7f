// The recent-choice ring, the saved state of a quick panel and its width.
#include "ui/widgets/filter/quick_panel_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/pixel_snap.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/widgets/filter/filter_label_control.h"

// Keeps a ring of recent choices, turns a panel's state into a JSON value and computes panel
// widths. In the ring, head_ and tail_ are running positions, reduced modulo the capacity at slot
// access; the live pairs lie in [head_, tail_), newest at head_. Both start at the capacity, which
// is at least 1, so head_ can be lowered without wrapping and the modulo has no zero divisor.
recent_entry_list::recent_entry_list(uint64_t capacity)
    : slots_(std::max<uint64_t>(capacity, 1)), capacity_(std::max<uint64_t>(capacity, 1)), head_(capacity_),
      tail_(capacity_) {}

void recent_entry_list::erase(uint64_t i) {
    slot(i) = {};
    // Closes the gap from the nearer end: with five pairs, erasing offset 1 shifts one newer pair
    // and raises head_, erasing offset 3 shifts one older pair and lowers tail_.
    if (i - head_ < size() / 2) {
        for (uint64_t k = i; k > head_; --k)
            slot(k) = std::move(slot(k - 1));
        ++head_;
    } else {
        for (uint64_t k = i; k + 1 < tail_; ++k)
            slot(k) = std::move(slot(k + 1));
        --tail_;
    }
}

void recent_entry_list::add(const std::string& key, const std::string& value) {
    for (uint64_t i = tail_; i > head_;) {
        --i;
        // Keys are unique, so there is at most one.
        if (slot(i).first == key) {
            erase(i);
            break;
        }
    }
    // Checked after the duplicate is gone, so choosing a known key again in a full list drops no
    // other pair.
    if (size() == capacity_) {
        slot(tail_ - 1) = {};
        --tail_;
    }
    --head_;
    slot(head_) = {key, value};
    // Adding the capacity to both leaves each slot index unchanged and lets head_ fall again: with
    // capacity 4, positions 0 and 3 become 4 and 7.
    if (head_ == 0) {
        head_ += capacity_;
        tail_ += capacity_;
    }
}

void recent_entry_list_add(recent_entry_list& list, const std::string& key, const std::string& value) {
    list.add(key, value);
}

value save_filter_window_state(const filter_window_state& state) {
    value::array items;
    for (uint64_t i = 0; i < state.recent.size(); ++i) {
        const auto& [key, chosen] = state.recent.at(i);
        items.emplace_back(value::array{value(key), value(chosen)});
    }
    value::object saved;
    saved["width"] = value(state.width);
    saved["height"] = value(state.height);
    saved["last_filter"] = value(state.last_filter);
    saved["selected_items"] = value(std::move(items));
    return value(std::move(saved));
}

double measure_filter_list_width(const std::vector<filter_entry>& entries, theme* t, bool monospace,
                                 const char* row_class, const char* label_class) {
    const SP<themed_control> row(new themed_control);
    row->set_class(row_class);
    const SP<filter_label_control> label(new filter_label_control(true, monospace));
    label->set_class(label_class);
    row->add_child(label.get());
    row->set_theme(t);
    const auto width_of = [&](substring text) {
        label->set_text(text);
        return label->measure({0, 0}).preferred.x;
    };
    const size_t n = std::min<size_t>(entries.size(), 10000);
    double result = 0;
    if (entries.size() >= 101) {
        size_t longest = 0;
        for (size_t i = 0; i < n; ++i) {
            const substring text = entries[i].display_text();
            const void* tab = std::memchr(text.begin, '\t', text.size());
            longest =
                std::max(longest, tab ? size_t(static_cast<const char*>(tab) - text.begin) : text.size());
        }
        // A longest text of 40 bytes and an "n" 7 wide give 280.
        result = double(longest) * width_of(substring("n"));
    } else {
        for (const filter_entry& e : entries)
            result = std::max(result, width_of(e.display_text()));
    }
    row->remove_child(label.get());
    return result;
}

double quick_panel_width(double available, double list_width, const rect& margins, double additional) {
    const double wanted = ui_scaled(8) + margins.x0 + margins.x1 + additional + list_width;
    // The cap beats the minimum: at scale 1, 700 available gives 560, not 600.
    return std::min(std::floor(available * 4 / 5), std::max(ui_scaled(600), wanted));
}
