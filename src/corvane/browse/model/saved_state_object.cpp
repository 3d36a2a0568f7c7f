/*
 * Looks up members of a JSON object by key and checks their kind before handing them out. The
 * readers go through one lookup helper and write the out value last, so a caller can preset a
 * default and ignore the answer. The writers index the map, which inserts or replaces.
 */
#include "corvane/browse/model/saved_state_object.h"

namespace {

const value* member(const value::object& state, std::string_view key) {
    // find adds nothing for a missing key, which the index operator would do.
    const auto found = state.find(std::string(key));
    return found == state.end() ? nullptr : &found->second;
}

} // namespace

bool object_find_bool(const value::object& state, std::string_view key, bool& out) {
    const value* v = member(state, key);
    if (!v || !v->is_boolean())
        return false;
    out = v->boolean_value();
    return true;
}

bool object_find_string(const value::object& state, std::string_view key, std::string& out) {
    const value* v = member(state, key);
    if (!v || !v->is_string())
        return false;
    out = v->string_value();
    return true;
}

bool object_find_object(const value::object& state, std::string_view key, const value::object*& out) {
    const value* v = member(state, key);
    if (!v || !v->is_object())
        return false;
    // No copy is made: the pointer holds only while that member stays in state unreplaced.
    out = &v->members();
    return true;
}

bool object_find_value(const value::object& state, std::string_view key, value& out) {
    const value* v = member(state, key);
    if (!v)
        return false;
    out = *v;
    return true;
}

void object_set_bool(value::object& state, std::string_view key, bool flag) {
    state[std::string(key)] = value(flag);
}

void object_set_string(value::object& state, std::string_view key, std::string text) {
    state[std::string(key)] = value(std::move(text));
}
