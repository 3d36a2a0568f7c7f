// One property of a theme rule, compiled by the form of its value: keyframes, an animation, a live
// palette colour, colour text (constant or live), a texture path, a colour modifier, or the value
// as it stands.
#pragma once

#include "ui/resources/theme/compile/theme_compile_state.h"
#include "ui/resources/theme/theme_rule.h"

#include <string>

// Properties whose string values are texture paths: "….texture" and "deleted_line_texture".
bool names_theme_texture(const std::string& name);

// The value has been through variable substitution; errors are placed in `path`. A property that
// cannot be compiled is reported (or, for a colour modifier, silently) dropped.
void compile_theme_property(theme_compile_state& state, theme_rule& rule, const std::string& name,
                            const value& v, const std::string& path);
