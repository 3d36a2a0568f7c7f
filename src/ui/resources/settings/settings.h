// One layer of named settings values. A lookup that misses the layer's own values falls through to
// its parents, last added first, so a chain of layers answers as one view without copying values.
// Changes are announced only by notify_changed, which runs this layer's callbacks and then those of
// every layer built on it. Main thread only; always held through SP<settings>.
#pragma once

#include "core/containers/tracked_vector.h"
#include "core/json/json_value.h"
#include "core/memory/ref_counted.h"
#include "core/text/substring.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class settings : public ref_counted {
public:
    settings() = default;

    // The stored value, own values first, then each parent from the last added; null when no layer
    // has the key. The pointer lives until that entry is erased or cleared or its layer dies.
    const value* get(substring key) const;
    // Replaces the own value of the key (adding the key when it is new).
    void set(substring key, const value& v);
    void set(substring key, value&& v);
    // Removes the own value only; a parent's value may then show through. False when absent.
    bool erase(substring key);
    void clear();
    // clear, then set every member of the object in member order.
    void assign(const value& object);
    // The own values as an object, in key order; parents contribute nothing.
    value to_value() const;
    // Nothing when the parent is one already. The parent is kept alive by this layer.
    void add_parent(const SP<settings>& parent);
    bool has_parent(const SP<settings>& parent) const;
    void detach_parents();
    const std::vector<SP<settings>>& parents() const { return parents_; }

    // The owner only identifies the entries for clear_on_change; it is never dereferenced.
    // A std::function: one notice per change, held by the owner's lambda.
    void add_on_change(const void* owner, std::function<void()> callback);
    void clear_on_change(const void* owner);
    // Runs this layer's callbacks, then notifies every layer that has it as a parent, depth first.
    // Callbacks may add or remove callbacks and parents while it runs: a removed entry that has not
    // run does not run, and an added one waits for the next notification.
    void notify_changed();

    // Typed reads: false, with the output untouched, when the key is absent or of another kind.
    bool find(substring key, const value*& out) const;
    bool get_bool(substring key, bool& out) const;
    bool get_string(substring key, std::string& out) const;
    // A view of the stored text, valid as long as the stored value.
    bool get_substring(substring key, substring& out) const;
    // Integers and doubles, converted (doubles truncated toward zero).
    bool get_int(substring key, std::int32_t& out) const;
    // Integers and doubles, converted.
    bool get_float(substring key, float& out) const;
    bool get_double(substring key, double& out) const;
    // An array of strings. Past an absent key or a non-array the output is untouched; otherwise it
    // is refilled, and at the first element that is not a string it ends with one empty string and
    // the answer is false.
    bool get_string_array(substring key, std::vector<std::string>& out) const;
    // As get_string_array, with views of the stored strings.
    bool get_string_list(substring key, std::vector<substring>& out) const;
    void set_bool(substring key, bool b);

protected:
    ~settings() override;

private:
    struct change_callback {
        const void* owner;
        std::uint64_t serial; // tells apart entries of one owner
        std::function<void()> callback;
        bool operator==(const change_callback& other) const { return serial == other.serial; }
    };

    const value* find_own(substring key) const;

    std::map<std::string, value, std::less<>> values_;
    tracked_vector<change_callback> callbacks_;
    std::uint64_t next_serial_ = 0;
    std::vector<SP<settings>> parents_;
    // The layers that have this one among their parents; not owned.
    tracked_vector<settings*> observers_;
};
