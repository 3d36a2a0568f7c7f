// The texts a user entered in a field, most recent first, at most 128, with optional unsaved edits
// of the draft and of older entries while the user walks through them. Saved as a JSON array.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/circular_buffer.h"
#include "core/json/json_value.h"

// A listener interface: the history keeps a list of the fields sharing it, which join and leave.
class history_listener {
public:
    virtual ~history_listener() = default;
    virtual void history_changed(bool notify) = 0;
};

// Main thread.
class text_history {
public:
    static constexpr size_t capacity = 128;
    // Bits of the flags.
    static constexpr int32_t quiet_listeners = 1;
    static constexpr int32_t no_duplicates = 2;
    static constexpr int32_t allow_empty = 4;
    static constexpr int32_t keep_edits = 8;

    explicit text_history(int32_t flags);

    int32_t flags() const { return flags_; }
    size_t size() const { return entries_.size(); }
    // -1 is the draft (empty without keep_edits); other indexes are below size(). An entry's unsaved
    // edit, when there is one, stands in for it.
    const std::string& get(int32_t index) const;
    // Ignored without keep_edits.
    void set_edit(int32_t index, std::string text);
    // Stores the text in front (a URL's password left out), drops the edits and tells the listeners.
    void add(std::string text);
    // The entries, most recent first; entries longer than 65535 bytes are left out.
    value to_value() const;
    // Replaces the entries with the array's strings; false for anything but an array, which leaves
    // the history empty.
    bool from_value(const value& v);

    // Not owned; a listener removes itself before it goes.
    void add_listener(history_listener* l);
    void remove_listener(history_listener* l);

private:
    void reset_edits();
    void tell_listeners();

    std::vector<std::string> edits_;
    circular_buffer entries_{capacity};
    int32_t flags_;
    std::vector<history_listener*> listeners_;
};
