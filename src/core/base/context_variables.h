// The named text values that the controls on a dispatch path expose to commands. Kept in the core
// so that models which ask for commands (a page opening the palette) need not know the controls.
#pragma once

#include <map>
#include <string>

using context_variable_map = std::map<std::string, std::string>;
