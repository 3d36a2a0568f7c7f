// Reading and writing members of a saved page state object. A reader leaves its out value alone
// and answers false when the member is absent or of another kind.
#pragma once

#include "core/json/json_value.h"

#include <string>
#include <string_view>

bool object_find_bool(const value::object& state, std::string_view key, bool& out);
bool object_find_string(const value::object& state, std::string_view key, std::string& out);
// Out points at the member inside state.
bool object_find_object(const value::object& state, std::string_view key, const value::object*& out);
// Any kind: a copy of the member.
bool object_find_value(const value::object& state, std::string_view key, value& out);

// Insert the member, or replace it.
void object_set_bool(value::object& state, std::string_view key, bool flag);
void object_set_string(value::object& state, std::string_view key, std::string text);
