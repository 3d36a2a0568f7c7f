// One ordered record of everything a tab's effects reached, shared by the recording fakes.
#pragma once

#include <string>
#include <vector>

using event_log = std::vector<std::string>;
