// A settings object's values as one object: every layer merged the way lookups see them.
#pragma once

#include "core/json/json_value.h"

class settings;

// Parents from the first added to the last, each overriding the ones before, then the own values.
value effective_settings(const settings& s);
