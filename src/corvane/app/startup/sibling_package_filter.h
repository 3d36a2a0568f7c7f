// What the program takes from the sibling editor's packages: syntaxes, colour schemes and settings
// files, without the settings files that configure the editor itself.
#pragma once

#include "core/fs/file_pattern.h"

// Built anew on every call.
file_pattern_filter make_sibling_package_filter();
