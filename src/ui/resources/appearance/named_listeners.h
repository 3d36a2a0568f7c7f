// Events announced by name to whoever registered for them, so that code which knows nothing of the
// application loader can still reach it. One process-wide table; main thread only.
#pragma once

#include "core/text/substring.h"

#include <functional>

class value;

// A std::function: each name has one notice, and the table keeps lambdas by name.
using named_listener = std::function<void(const value&)>;

// Appended to the name's list; listeners run in the order they were added.
void add_named_listener(substring name, named_listener listener);
// Calls every listener of the name with the argument. A listener added meanwhile waits for the
// next notification.
void notify_named_listeners(substring name, const value& argument);
