/*
 * Keeps a layer's own values in a map and answers misses by recursing into the parents. Links
 * between layers run both ways: a child holds its parents by counted reference, while each parent
 * lists the child by plain pointer, so add_parent and detach_parents change both sides together.
 * Editing values or parents announces nothing; a caller finishes its edits and then calls
 * notify_changed, which follows the plain pointers down to the children.
 */
#include "ui/resources/settings/settings.h"

#include "core/concurrency/thread.h"

#include <utility>

// Parents list this layer by plain pointer and would go on notifying it after its death, so it
// must detach. Its own observers need no such care: a child keeps its parents alive until it
// detaches.
settings::~settings() {
    detach_parents();
    clear();
}

const value* settings::find_own(substring key) const {
    const auto found = values_.find(key.view());
    return found == values_.end() ? nullptr : &found->second;
}

const value* settings::get(substring key) const {
    if (const value* own = find_own(key))
        return own;
    // Each parent answers through its own get, so its whole ancestry is searched before the next
    // parent. With A added before B, the order is own values, B, B's parents, then A.
    for (auto parent = parents_.rbegin(); parent != parents_.rend(); ++parent)
        if (const value* inherited = (*parent)->get(key))
            return inherited;
    return nullptr;
}

void settings::set(substring key, const value& v) {
    set(key, value(v));
}

// An existing entry is assigned in place, so a pointer obtained earlier from get stays valid and
// shows the new value. The key is copied into a string only for a new entry.
void settings::set(substring key, value&& v) {
    const auto found = values_.find(key.view());
    if (found != values_.end()) {
        found->second = std::move(v);
        return;
    }
    values_.emplace(key.to_string(), std::move(v));
}

bool settings::erase(substring key) {
    const auto found = values_.find(key.view());
    if (found == values_.end())
        return false;
    values_.erase(found);
    return true;
}

void settings::clear() {
    values_.clear();
}

// Anything but an object leaves the layer empty. The object must not be stored in this layer
// itself, since the values are cleared before it is read.
void settings::assign(const value& object) {
    clear();
    if (!object.is_object())
        return;
    for (const auto& [key, member] : object.members())
        set(substring(key), member);
}

value settings::to_value() const {
    value out = value::make_object();
    value::object& members = out.members();
    for (const auto& [key, member] : values_)
        members.emplace(key, member);
    return out;
}

void settings::add_parent(const SP<settings>& parent) {
    assert_main_thread();
    // A second link to the same parent would run this layer's callbacks twice for one change
    // there.
    if (!parent || has_parent(parent))
        return;
    parents_.push_back(parent);
    parent->observers_.push_back(this);
}

bool settings::has_parent(const SP<settings>& parent) const {
    for (const SP<settings>& p : parents_)
        if (p == parent)
            return true;
    return false;
}

void settings::detach_parents() {
    assert_main_thread();
    for (const SP<settings>& parent : parents_)
        parent->observers_.erase_value(this);
    // Moved out first: releasing a parent may run code that looks at this list.
    std::vector<SP<settings>> released = std::move(parents_);
    parents_.clear();
}

void settings::add_on_change(const void* owner, std::function<void()> callback) {
    assert_main_thread();
    callbacks_.push_back({owner, next_serial_++, std::move(callback)});
}

void settings::clear_on_change(const void* owner) {
    assert_main_thread();
    // Going from the back keeps the indexes still to be visited unchanged by a removal. Entries
    // compare by serial, so other entries of the same owner do not match the one being erased.
    for (size_t i = callbacks_.size(); i-- > 0;) {
        if (callbacks_[i].owner == owner)
            callbacks_.erase_value(callbacks_[i]);
    }
}

void settings::notify_changed() {
    assert_main_thread();
    // A callback may drop the last outside reference to this layer.
    const SP<settings> keep(this);
    auto end = callbacks_.end();
    for (auto entry = callbacks_.begin(); !(entry == end); ++entry) {
        // A copy: the callback may append entries, which moves the stored ones.
        const std::function<void()> callback = entry->callback;
        callback();
    }
    // Taken after the callbacks have run, so a layer that one of them attached is still notified
    // in this pass. A layer reached through two parents is notified once for each path.
    auto observers_end = observers_.end();
    for (auto observer = observers_.begin(); !(observer == observers_end); ++observer)
        (*observer)->notify_changed();
}

bool settings::find(substring key, const value*& out) const {
    const value* found = get(key);
    if (!found)
        return false;
    out = found;
    return true;
}

// The kind is checked only on the value that get finds: an own string under the key hides a
// parent's boolean, and the read fails instead of looking further up.
bool settings::get_bool(substring key, bool& out) const {
    const value* found = get(key);
    if (!found || !found->is_boolean())
        return false;
    out = found->boolean_value();
    return true;
}

bool settings::get_string(substring key, std::string& out) const {
    const value* found = get(key);
    if (!found || !found->is_string())
        return false;
    out = found->string_value();
    return true;
}

bool settings::get_substring(substring key, substring& out) const {
    const value* found = get(key);
    if (!found || !found->is_string())
        return false;
    out = substring(found->string_value());
    return true;
}

bool settings::get_int(substring key, std::int32_t& out) const {
    const value* found = get(key);
    return found && found->get_int(out);
}

bool settings::get_float(substring key, float& out) const {
    const value* found = get(key);
    return found && found->get_float(out);
}

bool settings::get_double(substring key, double& out) const {
    const value* found = get(key);
    return found && found->get_double(out);
}

namespace {

// The shared walk of the two string-array reads: make turns a stored string into an element.
template <class T, class Make>
bool read_string_elements(const value* found, std::vector<T>& out, Make make) {
    if (!found || !found->is_array())
        return false;
    out.clear();
    // An array of "a", 3, "b" leaves "a" and an empty string in the output; "b" is not reached.
    for (const value& element : found->elements()) {
        if (!element.is_string()) {
            out.emplace_back();
            return false;
        }
        out.push_back(make(element.string_value()));
    }
    return true;
}

} // namespace

bool settings::get_string_array(substring key, std::vector<std::string>& out) const {
    return read_string_elements(get(key), out, [](const std::string& s) { return s; });
}

// The lambda takes the stored string by reference, so the view points into the layer's value and
// not into a temporary copy.
bool settings::get_string_list(substring key, std::vector<substring>& out) const {
    return read_string_elements(get(key), out, [](const std::string& s) { return substring(s); });
}

void settings::set_bool(substring key, bool b) {
    set(key, value(b));
}
