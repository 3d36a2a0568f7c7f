// What a quick panel remembers between openings: which row was chosen for which filter text, its
// size and last filter text, their saved form, and the sizing of a panel from its rows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/json/json_value.h"
#include "platform/geometry.h"
#include "ui/controls/match/filter_entry.h"

class theme;

// A ring of (filter text, chosen display text) pairs with unique keys, newest first. Storage is
// fixed at construction.
class recent_entry_list {
public:
    explicit recent_entry_list(uint64_t capacity);

    uint64_t capacity() const { return capacity_; }
    uint64_t size() const { return tail_ - head_; }
    bool empty() const { return head_ == tail_; }
    // 0 is the newest pair.
    const std::pair<std::string, std::string>& at(uint64_t i) const {
        return slots_[(head_ + i) % capacity_];
    }

    // Records that value was chosen for key: any older pair of the key goes, the pair becomes the
    // newest, and a full list drops its oldest.
    void add(const std::string& key, const std::string& value);

private:
    void erase(uint64_t absolute);
    std::pair<std::string, std::string>& slot(uint64_t absolute) { return slots_[absolute % capacity_]; }

    std::vector<std::pair<std::string, std::string>> slots_;
    uint64_t capacity_;
    uint64_t head_;
    uint64_t tail_;
};

void recent_entry_list_add(recent_entry_list& list, const std::string& key, const std::string& value);

struct filter_window_state {
    recent_entry_list recent{128};
    double width = 0;
    double height = 0;
    std::string last_filter;
};

// {"width", "height", "last_filter", "selected_items": [[key, value], ...] newest first}.
value save_filter_window_state(const filter_window_state& state);

// The width of the widest entry as a title-style filter label shows it. From 101 entries on it is
// estimated from byte lengths (up to a tab) and the width of "n", over at most 10,000 entries.
double measure_filter_list_width(const std::vector<filter_entry>& entries, theme* t, bool monospace,
                                 const char* row_class, const char* label_class);

// At least 600 scaled units, wide enough for the list and its margins, at most four fifths of
// the available width.
double quick_panel_width(double available, double list_width, const rect& margins, double additional);
