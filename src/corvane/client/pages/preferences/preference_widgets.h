// The two widgets of a preference row: radio boxes for a short list of choices, and a text field
// (with a "..." list or a browse button for paths) for everything else.
#pragma once

#include "core/memory/ref_counted.h"
#include "corvane/client/pages/preferences/preference_tables.h"
#include "ui/builders/protocol/control_builder.h"

#include <memory>
#include <string>
#include <vector>

class settings;
class text_control_environment;

// The row's settings object is held by the widgets' actions for as long as their controls live.
std::unique_ptr<control_builder> render_radio_boxes(const pref_type_data& pref, const value& current,
                                                    const std::vector<std::string>& options,
                                                    const SP<settings>& values, const settings* preferences);
std::unique_ptr<control_builder> render_text_input(const pref_type_data& pref, const value& current,
                                                   const std::vector<std::string>& options,
                                                   const SP<settings>& values, const settings* preferences,
                                                   text_control_environment* environment);

// The first option equal to the current value's caption, else to the default's; options.size() when
// neither is there.
uint64_t selected_preference_option(const pref_type_data& pref, const value& current,
                                    const std::vector<std::string>& options, const settings& values,
                                    const settings* preferences);
// The field's text: the value's readable form (strings unquoted, arrays as "a, b") as captioned;
// empty for null.
std::string preference_field_text(const pref_type_data& pref, const value& current);
